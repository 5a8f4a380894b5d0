#!/usr/bin/python3
"""A local SMTP server for the mail tests: prints its port, stores each message it accepts
as <out>/<n>.eml, and can require STARTTLS and a login or refuse one recipient."""
import argparse, pathlib, socket, ssl, sys, warnings
warnings.filterwarnings("ignore")
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

parser = argparse.ArgumentParser()
parser.add_argument("--out", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
parser.add_argument("--login", help="user:password that the server accepts")
parser.add_argument("--refuse", help="recipient answered with 550")
args = parser.parse_args()
out = pathlib.Path(args.out)

class Handler:
    count = 0
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse and address == args.refuse:
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"
    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        (out / f"{Handler.count}.rcpt").write_text("\n".join(envelope.rcpt_tos))
        (out / f"{Handler.count}.eml").write_bytes(envelope.original_content)
        return "250 Message accepted"

def authenticator(server, session, envelope, mechanism, auth_data):
    user, password = args.login.split(":", 1)
    ok = auth_data.login == user.encode() and auth_data.password == password.encode()
    return AuthResult(success=ok, handled=False)

with socket.socket() as probe:
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
kwargs = {}
if args.cert:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    kwargs.update(tls_context=context, require_starttls=True)
if args.login:
    kwargs.update(authenticator=authenticator, auth_required=True,
                  auth_require_tls=bool(args.cert))
controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
controller.start()
print(port, flush=True)
try:
    sys.stdin.read()  # runs until the test closes our input
finally:
    controller.stop()
