#!/usr/bin/env python3
"""Stands in for the service's clicker vote endpoint in the gateway's tests.

Records every request in --dir, in arrival order: NNNNNN.meta (method, path, content
type), NNNNNN.id (its Kelo-Batch-Id header, empty without one) then NNNNNN.body (the
exact body bytes; written last, so its presence means the request is complete). Answers each request as --replies scripts it, one word per request
in order, 200 after the script ends:
  200, 500, ...  that status; a 3xx status names /moved + the request's path on this
                 receiver as its Location (so /moved/moved/... after two redirects)
  307:dead       a 307 whose Location is a port of this machine where nothing listens
  429:after=N    a 429 (or another status) whose Retry-After header is N (%2C stands for a comma)
  drop           close the connection without any reply
  hold           wait until the file release-NNNNNN (or release-all) appears in --dir, then
                 200 (without the file, a reply that comes after the client's time-out)
With --tls-cert and --tls-key it speaks HTTPS, and a client that gives up during the
handshake (refusing the certificate) leaves the file tls-refused.
Prints "PORT <n>" once it listens on --host (127.0.0.1 by default; on --port, else on a free port).
"""
import argparse
import http.server
import os
import socket
import ssl
import threading
import time


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.rename(tmp, path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--replies", default="")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()
    replies = [word for word in args.replies.split(",") if word]
    # A port that was free a moment ago and that nothing here listens on: a connection to it is refused.
    with socket.socket() as probe:
        probe.bind((args.host, 0))
        dead_port = probe.getsockname()[1]
    lock = threading.Lock()
    count = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            with lock:
                count[0] += 1
                n = count[0]
            name = os.path.join(args.dir, "%06d" % n)
            meta = "%s %s\n%s\n" % (self.command, self.path, self.headers.get("Content-Type", ""))
            write_atomically(name + ".meta", meta.encode())
            write_atomically(name + ".id", self.headers.get("Kelo-Batch-Id", "").encode())
            write_atomically(name + ".body", body)

            reply = replies[n - 1] if n <= len(replies) else "200"
            if reply == "drop":
                self.close_connection = True
                return
            if reply == "hold":
                while not any(os.path.exists(os.path.join(args.dir, name))
                              for name in ("release-%06d" % n, "release-all")):
                    time.sleep(0.005)
                reply = "200"
            status, _, where = reply.partition(":")
            status = int(status)
            port = dead_port if where == "dead" else self.server.server_address[1]
            self.send_response(status)
            if 300 <= status < 400:
                self.send_header("Location", "http://%s:%d/moved%s" % (args.host, port, self.path))
            if where.startswith("after="):
                self.send_header("Retry-After", where[len("after="):].replace("%2C", ","))
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"{}")

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True
        tls = None

        def get_request(self):
            sock, address = self.socket.accept()
            if self.tls is None:
                return sock, address
            try:
                return self.tls.wrap_socket(sock, server_side=True), address
            except OSError as error:
                write_atomically(os.path.join(args.dir, "tls-refused"), str(error).encode())
                sock.close()
                raise

    server = Server((args.host, args.port), Handler)
    if args.tls_cert:
        server.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server.tls.load_cert_chain(args.tls_cert, args.tls_key)
    # Ends with the test that started it, however that ended.
    parent = os.getppid()

    def watch_parent():
        while os.getppid() == parent:
            time.sleep(0.2)
        os._exit(0)

    threading.Thread(target=watch_parent, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
