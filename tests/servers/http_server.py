"""A local HTTP server for the tests, on 127.0.0.1 and a free port.

It stands in for ntfy, the Telegram Bot API and a web hook alike: every
request is recorded in the store folder as <n>.json (request line, headers,
and for a multipart/form-data body its fields) and <n>.body (the body's exact
bytes), with <n>-<field>.bin for each form field. It answers every request
with the status given (200 by default) and a small JSON body. With --tls it
speaks HTTPS with a fresh self-signed certificate that no client trusts. Prints
"PORT <n>" once it listens and stops when its standard input closes.
"""

import argparse
import email.parser
import email.policy
import json
import os
import ssl
import subprocess
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def form_fields(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    fields = []
    for part in message.iter_parts():
        fields.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "contentType": part.get_content_type() if part.get("Content-Type") else None,
            "data": part.get_payload(decode=True),
        })
    return fields


def handler_class(store, status):
    counter = {"n": 0}
    lock = threading.Lock()

    class RecordingHandler(BaseHTTPRequestHandler):
        def record(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            with lock:
                counter["n"] += 1
                n = counter["n"]
            entry = {
                "requestLine": self.requestline,
                "method": self.command,
                "path": self.path,
                "headers": [[name, value] for name, value in self.headers.items()],
                "fields": [],
            }
            content_type = self.headers.get("Content-Type", "")
            if content_type.startswith("multipart/form-data"):
                for field in form_fields(content_type, body):
                    data = field.pop("data")
                    field["size"] = len(data)
                    entry["fields"].append(field)
                    with open(os.path.join(store, "%d-%s.bin" % (n, field["name"])), "wb") as out:
                        out.write(data)
            with open(os.path.join(store, "%d.body" % n), "wb") as out:
                out.write(body)
            # Written last and renamed, so a test that sees it sees all.
            path = os.path.join(store, "%d.json" % n)
            with open(path + ".part", "w", encoding="utf-8") as out:
                json.dump(entry, out)
            os.replace(path + ".part", path)
            answer = json.dumps({"ok": 200 <= status < 300}).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        do_PUT = record
        do_POST = record

        def log_message(self, *args):
            pass

    return RecordingHandler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--store", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--tls", action="store_true")
    args = parser.parse_args()

    os.makedirs(args.store, exist_ok=True)
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler_class(args.store, args.status))
    if args.tls:
        cert = os.path.join(args.store, "cert.pem")
        key = os.path.join(args.store, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)

    def stop_when_orphaned():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=stop_when_orphaned, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
