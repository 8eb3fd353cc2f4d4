#!/usr/bin/env python3
"""The skirmish sample's server on 127.0.0.1: the published update folders
under /updates/ and a small leaderboard at /leaderboard.

    server.py --updates SERVER_DIR [--port N] [--scores FILE]

GET /leaderboard?top=N answers {"scores": [{"name", "level", "score"}...]},
best first; POST /leaderboard with name=...&level=...&score=... adds one.
Scores start from FILE (the same JSON) when given and are kept in memory.
The first line on standard output is "SKIRMISH_SERVER=http://127.0.0.1:PORT/",
so a caller can start it with port 0 and read the port it got.
"""
import argparse
import http.server
import json
import os
import sys
import threading
import urllib.parse

MAX_BODY = 4096
MAX_SCORES = 1000


class Board:
    def __init__(self, scores):
        self.lock = threading.Lock()
        self.scores = scores

    def top(self, n):
        with self.lock:
            return sorted(self.scores, key=lambda s: -s["score"])[:n]

    def add(self, entry):
        with self.lock:
            self.scores.append(entry)
            self.scores.sort(key=lambda s: -s["score"])
            del self.scores[MAX_SCORES:]


def handler(updates, board):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, code, body, kind="application/json"):
            self.send_response(code)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/leaderboard":
                query = urllib.parse.parse_qs(url.query)
                try:
                    n = max(1, min(50, int(query.get("top", ["10"])[0])))
                except ValueError:
                    n = 10
                return self.answer(200, json.dumps({"scores": board.top(n)}).encode())
            if url.path.startswith("/updates/"):
                relative = urllib.parse.unquote(url.path[len("/updates/"):])
                path = os.path.realpath(os.path.join(updates, relative))
                # Only files inside the published folder.
                if path.startswith(os.path.realpath(updates) + os.sep) and os.path.isfile(path):
                    with open(path, "rb") as f:
                        return self.answer(200, f.read(), "application/octet-stream")
            self.answer(404, b"not found", "text/plain")

        def do_POST(self):
            if urllib.parse.urlsplit(self.path).path != "/leaderboard":
                return self.answer(404, b"not found", "text/plain")
            try:
                length = int(self.headers.get("Content-Length", "0"))
            except ValueError:
                length = -1
            if not 0 <= length <= MAX_BODY:
                return self.answer(413, b"too large", "text/plain")
            form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8", "replace"))
            try:
                entry = {"name": form["name"][0][:16], "level": int(form["level"][0]), "score": int(form["score"][0])}
            except (KeyError, ValueError):
                return self.answer(400, b"name, level and score needed", "text/plain")
            board.add(entry)
            self.answer(200, b"{}")
    return Handler


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--updates", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--scores")
    a = p.parse_args()
    scores = []
    if a.scores:
        with open(a.scores) as f:
            scores = json.load(f)["scores"]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), handler(a.updates, Board(scores)))
    print("SKIRMISH_SERVER=http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
