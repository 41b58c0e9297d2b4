"""A local FTP server for the tests, on 127.0.0.1 and a free port.

One user whose root is the folder given; after login the user starts in the
sub-folder "login" of it, so relative and absolute remote names differ. Prints
"PORT <n>" once it listens and stops when its standard input closes.
"""

import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class LoginFolderHandler(FTPHandler):
    auth_failed_timeout = 0  # answer a wrong password at once

    def on_login(self, username):
        self.fs.cwd = "/login"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)
    os.makedirs(os.path.join(args.root, "login"), exist_ok=True)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    LoginFolderHandler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), LoginFolderHandler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)

    def stop_when_orphaned():
        sys.stdin.buffer.read()
        server.close_all()
        os._exit(0)

    threading.Thread(target=stop_when_orphaned, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
