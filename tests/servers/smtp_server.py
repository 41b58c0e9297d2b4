"""A local SMTP server for the tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" once it listens. Every message it accepts is stored in the
folder given as N.eml (the data as received) and N.json: envelope sender and
recipients, the mechanism and user name of the login, the headers, the text
body decoded and each attachment's file name with its bytes decoded into
N-<i>.bin by Python's own MIME parser. It stops when its
standard input closes, so it never outlives the test that started it.
"""

import argparse
import asyncio
import email
import email.policy
import json
import logging
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Store:
    def __init__(self, folder, drop_data):
        self.folder = folder
        self.drop_data = drop_data
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.drop_data:
            server.transport.close()
            return "421 closing"
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        message = email.message_from_bytes(envelope.original_content,
                                           policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        attachments = []
        for index, part in enumerate(message.iter_attachments()):
            with open("%s-%d.bin" % (base, index), "wb") as out:
                out.write(part.get_payload(decode=True))
            attachments.append({"name": part.get_filename(),
                                "type": part.get_content_type(),
                                "encoding": part.get("Content-Transfer-Encoding")})
        with open(base + ".json", "w", encoding="utf-8") as record:
            json.dump({"mail_from": envelope.mail_from,
                       "rcpt_tos": envelope.rcpt_tos,
                       "auth": session.auth_data,
                       "headers": {key: str(value) for key, value in message.items()},
                       "body": body.get_content() if body is not None else None,
                       "attachments": attachments}, record)
        # Written last and renamed, so a reader never sees half a message.
        with open(base + ".part", "wb") as data:
            data.write(envelope.original_content)
        os.rename(base + ".part", base + ".eml")
        return "250 OK"


def make_tls_context(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=localhost", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    return context


def main():
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--store", required=True)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--drop-data", action="store_true")
    parser.add_argument("--starttls", action="store_true",
                        help="offer STARTTLS with a fresh self-signed certificate")
    args = parser.parse_args()
    tls = make_tls_context(args.store) if args.starttls else None

    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(os.path.join(args.store, "auth-attempts"), "a", encoding="utf-8") as seen:
            seen.write(mechanism + "\n")
        good = (isinstance(auth_data, LoginPassword)
                and auth_data.login == args.user.encode()
                and auth_data.password == args.password.encode())
        record = {"mechanism": mechanism, "login": auth_data.login.decode()} if good else None
        return AuthResult(success=good, handled=False, auth_data=record)

    async def serve():
        loop = asyncio.get_running_loop()
        handler = Store(args.store, args.drop_data)
        server = await loop.create_server(
            lambda: SMTP(handler, hostname="localhost", auth_require_tls=False, tls_context=tls,
                         authenticator=authenticator if args.user else None),
            "127.0.0.1", 0)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        await loop.run_in_executor(None, sys.stdin.buffer.read)

    asyncio.run(serve())


if __name__ == "__main__":
    main()
