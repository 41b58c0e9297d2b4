"""A local FTP server for the tests, on 127.0.0.1 and a free port.

One user whose root is the folder given; after login the user starts in the
sub-folder "login" of it, so relative and absolute remote names differ. The
record file notes each password and each choice of data connection received. Prints
"PORT <n>" once it listens and stops when its standard input closes.
"""

import argparse
import logging
import os
import subprocess
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def handler_class(base, record):
    class LoginFolderHandler(base):
        auth_failed_timeout = 0  # answer a wrong password at once
        # A name's bytes that are not UTF-8 reach the disk unchanged.
        unicode_errors = "surrogateescape"

        def pre_process_command(self, line, cmd, arg):
            if cmd in ("PASS", "PORT", "EPRT", "PASV", "EPSV"):
                with open(record, "a", encoding="utf-8") as seen:
                    seen.write(cmd + "\n")
            return super().pre_process_command(line, cmd, arg)

        def on_login(self, username):
            self.fs.cwd = "/login"

    return LoginFolderHandler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--record", required=True, help="file that notes each PASS, PORT, EPRT, PASV and EPSV received")
    parser.add_argument("--tls", action="store_true",
                        help="offer AUTH TLS with a fresh self-signed certificate")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    os.makedirs(os.path.join(args.root, "login"), exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = handler_class(TLS_FTPHandler if args.tls else FTPHandler, args.record)
    handler.authorizer = authorizer
    if args.tls:
        handler.certfile = args.record + ".cert.pem"
        handler.keyfile = args.record + ".key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=localhost", "-keyout", handler.keyfile,
                        "-out", handler.certfile], check=True, capture_output=True)
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    def stop_when_orphaned():
        sys.stdin.buffer.read()
        server.close_all()
        os._exit(0)

    threading.Thread(target=stop_when_orphaned, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
