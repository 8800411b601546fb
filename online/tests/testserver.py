#!/usr/bin/env python3
"""The online tests' own web server on 127.0.0.1: fixed answers by path, and a report server
whose answers the test writes into answers.json in the state folder. Every request is logged to
requests.jsonl there; an upload's nonce is checked with hashlib. Prints "PORT n" when ready."""
import hashlib
import http.server
import json
import os
import ssl
import sys
import threading
import time

state = sys.argv[1]
cert = sys.argv[2] if len(sys.argv) > 2 else ""
key = sys.argv[3] if len(sys.argv) > 3 else ""
lock = threading.Lock()


def zero_bits(digest):
    n = 0
    for b in digest:
        if b == 0:
            n += 8
            continue
        while not b & 0x80:
            n += 1
            b <<= 1
        break
    return n


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def record(self, body):
        entry = {"method": self.command, "path": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()], "length": len(body)}
        token = self.headers.get("X-VORN-Token")
        nonce = self.headers.get("X-VORN-Nonce")
        if token is not None and nonce is not None:
            entry["nonceBits"] = zero_bits(hashlib.sha256((token + ":" + nonce).encode("latin-1")).digest())
        with lock:
            with open(os.path.join(state, "requests.jsonl"), "a") as f:
                f.write(json.dumps(entry) + "\n")
            if body:
                with open(os.path.join(state, "upload.bin"), "wb") as f:
                    f.write(body)

    def report(self, which):
        with open(os.path.join(state, "answers.json")) as f:
            a = json.load(f)[which]
        self.answer(a["status"], a["body"].encode("utf-8"))

    def do_GET(self):
        self.record(b"")
        p = self.path
        if p.startswith("/status/"):
            code = int(p.split("/")[2])
            self.answer(code, ("answer %d" % code).encode())
        elif p == "/redirect":
            self.answer(301, b"moved", [("Location", "/status/200")])
        elif p == "/big":
            self.answer(200, b"x" * 5000)
        elif p.startswith("/stall"):
            time.sleep(20)
        elif p.startswith("/slow/files/"):
            # The same files, sent in small pieces with pauses, so that a test can stop a download.
            name = os.path.normpath(p[len("/slow/files/"):])
            path = os.path.join(state, "files", name)
            if name.startswith("..") or os.path.isabs(name) or not os.path.isfile(path):
                self.answer(404, b"no such file")
                return
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for at in range(0, len(body), 16384):
                    self.wfile.write(body[at:at + 16384])
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
        elif p.startswith("/files/"):
            # Files the test wrote into the state folder's "files", by their path below it.
            name = os.path.normpath(p[len("/files/"):])
            path = os.path.join(state, "files", name)
            if name.startswith("..") or os.path.isabs(name) or not os.path.isfile(path):
                self.answer(404, b"no such file")
            else:
                with open(path, "rb") as f:
                    self.answer(200, f.read())
        elif p == "/dl/ok":
            self.answer(200, bytes(i % 251 for i in range(200000)))
        elif p == "/dl/declared-big":
            self.answer(200, b"y" * 3000)
        elif p == "/dl/grow":
            self.send_response(200)
            self.end_headers()
            for _ in range(10):
                self.wfile.write(b"z" * 30000)
        elif p == "/dl/short":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"s" * 1000)
            self.wfile.flush()
        elif "challenge" in p:
            self.report("challenge")
        else:
            self.answer(404, b"no such page")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.record(body)
        self.report("upload")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if cert:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
