"""A static file server on 127.0.0.1 that can be told to misbehave.

Faults are queued per request path (the query is ignored): each request of
that path takes the next fault from its queue, and an empty queue serves the
file as it is. Faults: ("status", N) answers N; "stall" reads the request and
answers nothing until the server stops; "stall-body" sends the headers and
half the file, then nothing; "corrupt" serves the file with its
bytes changed; "truncate" serves half the file with an honest length; "drop"
promises the whole length, sends half and closes; "endless" answers 200
without a length and sends bytes for as long as the client reads; "trickle"
promises the file's length and sends one byte every 0.2 s. Every request is
logged, and so is its Range header. Files are served with "Range: bytes=N-"
honoured (206) unless `ranges` is False.
"""
import http.server
import os
import shutil
import threading
import urllib.parse


class FaultServer:
    def __init__(self, root):
        self.root = root
        self.faults = {}
        self.requests = []
        self.always = {}
        self.ranges = True
        self.asked_ranges = []
        self._lock = threading.Lock()
        self._stopping = threading.Event()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                with server._lock:
                    server.requests.append(self.path)
                    server.asked_ranges.append(self.headers.get("Range", ""))
                    queue = server.faults.get(path)
                    fault = queue.pop(0) if queue else server.always.get(path)
                if fault == "stall":
                    server._stopping.wait(60)
                    self.close_connection = True
                    return
                if fault in ("endless", "trickle"):
                    self.send_response(200)
                    if fault == "trickle":
                        self.send_header("Content-Length", "1000000")
                    self.send_header("Connection", "close")
                    self.end_headers()
                    block = b"e" * (1 << 16) if fault == "endless" else b"t"
                    try:
                        while not server._stopping.is_set():
                            self.wfile.write(block)
                            self.wfile.flush()
                            if fault == "trickle":
                                server._stopping.wait(0.2)
                    except OSError:
                        pass
                    self.close_connection = True
                    return
                if isinstance(fault, tuple) and fault[0] == "status":
                    self._answer(fault[1], b"fault")
                    return
                local = os.path.join(server.root, urllib.parse.unquote(path).lstrip("/"))
                if not os.path.isfile(local):
                    self._answer(404, b"not found")
                    return
                if fault is None:
                    self._send_file(local)
                    return
                with open(local, "rb") as f:
                    body = f.read()
                if fault == "corrupt":
                    body = bytes(b ^ 0x5A for b in body) or b"x"
                elif fault == "truncate":
                    body = body[: len(body) // 2]
                elif fault in ("drop", "stall-body"):
                    self.send_response(200)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body[: len(body) // 2])
                    self.wfile.flush()
                    if fault == "stall-body":
                        server._stopping.wait(60)
                    self.close_connection = True
                    return
                self._answer(200, body)

            def _send_file(self, local):
                # Streamed, so large files cost the server no memory.
                size = os.path.getsize(local)
                asked = self.headers.get("Range", "")
                start = int(asked[6:-1]) if server.ranges and asked.startswith("bytes=") and asked.endswith("-") \
                    and asked[6:-1].isdigit() else 0
                if start >= size > 0:
                    self._answer(416, b"")
                    return
                if start:
                    self.send_response(206)
                    self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
                else:
                    self.send_response(200)
                self.send_header("Content-Length", str(size - start))
                self.send_header("Connection", "close")
                self.end_headers()
                with open(local, "rb") as f:
                    f.seek(start)
                    try:
                        shutil.copyfileobj(f, self.wfile, 1 << 20)
                    except OSError:
                        pass
                self.close_connection = True

            def _answer(self, status, body):
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body)
                self.close_connection = True

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._httpd.daemon_threads = True
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    def url(self):
        return "http://127.0.0.1:%d/" % self.port

    def reset(self):
        with self._lock:
            self.faults = {}
            self.always = {}
            self.requests = []
            self.asked_ranges = []
            self.ranges = True

    def fail(self, path, *faults):
        with self._lock:
            self.faults.setdefault(path, []).extend(faults)

    def fail_always(self, path, fault):
        with self._lock:
            self.always[path] = fault

    def logged(self):
        with self._lock:
            return list(self.requests)

    def stop(self):
        self._stopping.set()
        self._httpd.shutdown()
        self._httpd.server_close()
