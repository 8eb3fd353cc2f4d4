#!/usr/bin/env python3
"""Starts an HTTP server on 127.0.0.1 for a test game, then runs the game
through run_game.py with the remaining arguments.

The game finds the server's address in VANTOR_TEST_HTTP ("http://127.0.0.1:PORT")
and a port where nothing listens in VANTOR_TEST_REFUSED_PORT. Paths:
  /echo          200, "METHOD PATH" and a line feed, then the request body
  /status/N      status N, body "status N"
  /json          200, a JSON text, uncompressed
  /gzip, /zlib   200, the JSON text compressed with gzip or zlib
  /empty         200, no body
  /big           200, big_text() (50000 bytes) gzip-compressed
  /nul-plain     200, b"ab\\0cd" uncompressed
  /nul-gzip      200, b"before\\0after" gzip-compressed
  /one           200, "1"
  /slow          200, "slow", after half a second
  /endless       200 without a length, bytes for as long as the client reads
  /trickle       200 with a length of 1 MB, one byte every 0.2 s
  /empty-blocks  200, a zlib header and 3 MiB of empty stored deflate blocks
"""
import gzip
import http.server
import os
import socket
import subprocess
import sys
import threading
import time
import zlib

JSON = b'{"name": "vantor", "list": [1, 2, 3], "text": "a b\\u00e9"}'


def big_text():
    # The same text the game builds: "00000 00001 ..." cut to 50000 bytes.
    return "".join("%05d " % i for i in range(8334)).encode()[:50000]


BODIES = {
    "/json": JSON,
    "/gzip": gzip.compress(JSON),
    "/zlib": zlib.compress(JSON),
    "/empty": b"",
    "/big": gzip.compress(big_text()),
    "/nul-plain": b"ab\0cd",
    "/one": b"1",
    "/nul-gzip": gzip.compress(b"before\0after"),
    # Each non-final stored block of length 0 inflates to nothing.
    "/empty-blocks": b"\x78\x01" + b"\x00\x00\x00\xff\xff" * (3 * 1024 * 1024 // 5),
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path = self.path
        if path.split("?")[0] == "/echo":
            return self.answer(200, ("%s %s\n" % (self.command, path)).encode() + body)
        if path.startswith("/status/"):
            code = int(path[len("/status/"):].split("?")[0])
            return self.answer(code, ("status %d" % code).encode())
        key = path.split("?")[0]
        if key in ("/endless", "/trickle"):
            self.send_response(200)
            if key == "/trickle":
                self.send_header("Content-Length", "1000000")
            self.send_header("Connection", "close")
            self.end_headers()
            block = b"e" * 65536 if key == "/endless" else b"t"
            try:
                while True:
                    self.wfile.write(block)
                    self.wfile.flush()
                    if key == "/trickle":
                        time.sleep(0.2)
            except OSError:
                return
        if key == "/slow":
            time.sleep(0.5)
            return self.answer(200, b"slow")
        if key in BODIES:
            return self.answer(200, BODIES[key])
        self.answer(404, b"no such path")

    do_GET = handle_any
    do_POST = handle_any

    def log_message(self, fmt, *args):
        sys.stderr.write("server: " + (fmt % args) + "\n")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    env = dict(os.environ,
               VANTOR_TEST_HTTP="http://127.0.0.1:%d" % server.server_address[1],
               VANTOR_TEST_REFUSED_PORT=str(free_port()))
    run_game = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_game.py")
    status = subprocess.call([sys.executable, run_game] + sys.argv[1:], env=env)
    server.shutdown()
    return status


if __name__ == "__main__":
    sys.exit(main())
