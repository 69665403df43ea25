#!/usr/bin/env python3
"""The HTTP server of the HTTP tests: loopback only, on a free port that it prints as
"PORT <n>" on its first output line. With --cert and --key it speaks HTTPS. It stops when its
standard input closes, so that a test process that dies takes it along.

Paths (any method):
  /echo               the request line, the headers (LF-separated), a blank line and the body
  /nolength?n=N       N bytes without Content-Length (the connection closes at the end)
  /chunked?n=N        N bytes in chunks of 1000
  /big?n=N            N bytes with Content-Length, written in large pieces
  /slow?n=N&key=K     N bytes announced; half is sent, the rest once /release?key=K was asked
  /release?key=K      lets the slow and stalled responses of key K go on
  /redirect?to=PATH   302 to PATH (which may be a whole URL)
  /missing            404 with the body "not here"
  /repeat             the header X-Twice twice ("first", then "second")
  /truncated          announces 100 bytes, sends 10 and closes
  /hugelength         announces 10^12 bytes, sends 10 and closes
  /stall?key=K        announces 100 bytes, sends 10 and then sends nothing until released
  /manyheaders?n=N    N extra header lines X-Header-<i>: <i>
  /setcookie          sets the cookie "flavour=oat"
  /file?path=P        the bytes of the file at P (404 when it cannot be read)
The body bytes of n-sized answers are the letters a..z repeated.
"""
import argparse
import http.server
import os
import socketserver
import ssl
import sys
import threading
import urllib.parse

releases = {}
releases_lock = threading.Lock()


def release_event(key):
    with releases_lock:
        return releases.setdefault(key, threading.Event())


def pattern(n):
    block = bytes(range(ord("a"), ord("z") + 1)) * 2521  # 65546 bytes
    whole, rest = divmod(n, len(block))
    for _ in range(whole):
        yield block
    if rest:
        yield block[:rest]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body leave in separate writes: without this the body waits for the client's
    # delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)

    def read_body(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def send(self, code, body, headers=(), length=True):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        n = int(query.get("n", "0"))
        body = self.read_body()
        path = url.path
        if path == "/echo":
            text = self.requestline.encode() + b"\r\n" + bytes(self.headers) + body
            self.send(200, text)
        elif path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            for piece in pattern(n):
                self.wfile.write(piece)
            self.close_connection = True
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            data = b"".join(pattern(n))
            for i in range(0, len(data), 1000):
                piece = data[i:i + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/big":
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            for piece in pattern(n):
                self.wfile.write(piece)
        elif path == "/slow":
            data = b"".join(pattern(n))
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.write(data[: n // 2])
            self.wfile.flush()
            release_event(query.get("key", "")).wait()
            self.wfile.write(data[n // 2:])
        elif path == "/release":
            release_event(query.get("key", "")).set()
            self.send(200, b"released")
        elif path == "/redirect":
            self.send(302, b"", [("Location", query.get("to", "/echo"))])
        elif path == "/missing":
            self.send(404, b"not here")
        elif path == "/repeat":
            self.send(200, b"twice", [("X-Twice", "first"), ("X-Twice", "second")])
        elif path in ("/truncated", "/hugelength", "/stall"):
            self.send_response(200)
            self.send_header("Content-Length", "1000000000000" if path == "/hugelength" else "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            if path == "/stall":
                release_event(query.get("key", "")).wait()
            self.close_connection = True
        elif path == "/manyheaders":
            self.send(200, b"many", [("X-Header-%d" % i, str(i)) for i in range(n)])
        elif path == "/setcookie":
            self.send(200, b"set", [("Set-Cookie", "flavour=oat; Path=/")])
        elif path == "/file":
            try:
                with open(query.get("path", ""), "rb") as f:
                    self.send(200, f.read())
            except OSError:
                self.send(404, b"not here")
        else:
            self.send(400, b"unknown path")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()  # until the test process closes the pipe or ends
    os._exit(0)


if __name__ == "__main__":
    main()
