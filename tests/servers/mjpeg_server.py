"""A network camera for the tests: Motion-JPEG over HTTP on 127.0.0.1.

Every GET is answered with a multipart/x-mixed-replace stream of the JPEG
files in the folder given, in name order, each one shown for --hold seconds
at --fps pictures a second, round and round; /snapshot.jpg answers with the
picture of the moment alone, as a camera's snapshot address does, and
/page.html with a web page. With --label TYPE every answer says TYPE as its
Content-Type instead of its own (application/octet-stream, as some cameras
label their pictures), and the stream's header names no boundary. With
--user and --password every request needs them (Basic authentication); with
--tls it speaks HTTPS with a certificate of its own making. Listens on --port
(0 for a free one), prints
"PORT <n>" once it listens and stops when its standard input closes,
dropping its clients as a camera that loses power does.
"""

import argparse
import base64
import os
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BOUNDARY = "vigilorframe"


def make_handler(pictures, fps, hold, login, label):
    started = time.monotonic()

    class CameraHandler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def send_body(self, content_type, body):
            self.send_response(200)
            self.send_header("Content-Type", label or content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if login and self.headers.get("Authorization") != login:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="camera"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if self.path == "/snapshot.jpg":
                shown = int((time.monotonic() - started) / hold) % len(pictures)
                self.send_body("image/jpeg", pictures[shown])
                return
            if self.path == "/page.html":
                self.send_body("text/html; charset=utf-8",
                               b"<html><body>Camera settings</body></html>")
                return
            self.send_response(200)
            self.send_header("Content-Type",
                             label or "multipart/x-mixed-replace; boundary=" + BOUNDARY)
            self.end_headers()
            start = time.monotonic()
            try:
                while not self.server.stopping:
                    shown = int((time.monotonic() - start) / hold) % len(pictures)
                    data = pictures[shown]
                    self.wfile.write(("--%s\r\nContent-Type: image/jpeg\r\n"
                                      "Content-Length: %d\r\n\r\n" % (BOUNDARY, len(data))
                                      ).encode("ascii"))
                    self.wfile.write(data)
                    self.wfile.write(b"\r\n")
                    self.wfile.flush()
                    time.sleep(1.0 / fps)
            except (BrokenPipeError, ConnectionResetError):
                pass

    return CameraHandler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--frames", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--fps", type=float, default=10.0)
    parser.add_argument("--hold", type=float, default=1.0)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--label")
    parser.add_argument("--tls", metavar="FOLDER",
                        help="speak HTTPS with a fresh self-signed certificate, "
                             "written to FOLDER/cert.pem")
    args = parser.parse_args()
    login = None
    if args.user:
        token = ("%s:%s" % (args.user, args.password)).encode("utf-8")
        login = "Basic " + base64.b64encode(token).decode("ascii")

    names = sorted(n for n in os.listdir(args.frames) if n.lower().endswith(".jpg"))
    pictures = []
    for name in names:
        with open(os.path.join(args.frames, name), "rb") as picture:
            pictures.append(picture.read())
    if not pictures:
        sys.exit("no .jpg files in " + args.frames)

    ThreadingHTTPServer.allow_reuse_address = True
    ThreadingHTTPServer.daemon_threads = True
    server = ThreadingHTTPServer(("127.0.0.1", args.port),
                                 make_handler(pictures, args.fps, args.hold, login,
                                              args.label))
    server.stopping = False
    if args.tls:
        cert = os.path.join(args.tls, "cert.pem")
        key = os.path.join(args.tls, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=camera.invalid", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.stopping = True
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    main()
