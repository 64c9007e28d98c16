"""FTP server for the delivery tests, on 127.0.0.1 at a free port.

One user with a home folder. Every command received is appended to a log
file (the password masked), so a test can see what the client sent. An
upload into a folder named "cut" loses its data connection after 64 KiB; one
into a folder named "stall" is no longer read after 64 KiB, and the data
connection stays open without a reply.

--refuse-login TEXT refuses every login with the reply "530 TEXT" (its
first letter capitalised, the others made lower case, as pyftpdlib does),
control characters included, as a hostile server could.

--passive-elsewhere ADDR answers PASV with ADDR instead of its own address
and refuses EPSV (which names no address), as a hostile server that wants
the client to connect to another host could.

--read-limit N stands in for a slow line: uploads are read at N bytes a
second, and each data connection keeps a small receive buffer, so the bytes
not yet taken wait on the client's side, as they do behind a slow line.
--bursts N stands in for a server that reads unevenly: pyftpdlib's own
throttle at N bytes a second, which reads a second's worth at once and then
pauses for up to two seconds, with the system's receive buffer, so the
client sees its bytes taken in steps, seconds apart.
--certfile PEM makes it an FTPS server (pyftpdlib's TLS handler, which
needs python3-openssl) with that certificate and key: "AUTH TLS" is
offered, not forced, on the control connection, so a test sees what the
client sends before it; data connections must be protected ("PROT P").
Each command then also goes to a second log, the log's name + ".tls",
prefixed with "tls " or "clear ": whether the control connection was
encrypted when it arrived.
Prints "READY <port>" once it accepts connections.
"""
import argparse
import logging
import os
import socket
import sys
import time

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, FTPHandler, PassiveDTP, ThrottledDTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

CUT_FOLDER = "cut"
STALL_FOLDER = "stall"
CUT_AFTER = 64 * 1024
SLOW_LINE_RCVBUF = 8 * 1024


class TestDTPHandler(ThrottledDTPHandler):
    """Without read_limit it reads at full speed, as the plain handler. With
    it, it reads small chunks at an even pace: the stock throttle reads a
    second's worth at once and then pauses for up to two seconds, which
    only `bursts` asks for."""

    bursts = False

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self._paced_start = None
        self._paced_bytes = 0
        if self.read_limit and not self.bursts:
            self.ac_in_buffer_size = max(1024, self.read_limit // 16)

    def _throttle_bandwidth(self, len_chunk, max_speed):
        if self.bursts:
            return super()._throttle_bandwidth(len_chunk, max_speed)
        now = time.monotonic()
        if self._paced_start is None:
            self._paced_start = now
        self._paced_bytes += len_chunk
        pause = self._paced_start + self._paced_bytes / max_speed - now
        if pause > 0:
            self.del_channel()
            self._cancel_throttler()
            self._throttler = self.ioloop.call_later(pause, self._resume, _errback=self.handle_error)

    def _resume(self):
        if not self._closed:
            self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

    def _folder(self):
        return os.path.basename(os.path.dirname(self.file_obj.name)) if self.file_obj is not None else None

    def handle_read(self):
        super().handle_read()
        if not self.receive or self._closed or self.tot_bytes_received < CUT_AFTER:
            return
        if self._folder() == CUT_FOLDER:
            self._resp = ("426 Data connection cut by the server; transfer aborted.", logging.info)
            self.close()
        elif self._folder() == STALL_FOLDER:
            self.del_channel()  # never read again

    handle_read_event = handle_read


class EarlyHandshakeTLSDTPHandler(TLS_DTPHandler):
    """curl starts TLS on a data connection as soon as it is open, before it
    sends STOR; the stock handler takes bytes that arrive before the command
    for a disconnection and closes. This one completes the handshake, then
    waits for the command."""

    def readable(self):
        if self._ssl_accepting:
            return True
        if not self.receive and not self._initialized:
            return False
        return super().readable()


class SmallReceiveBuffer:
    """Set before connecting, or on the listening socket, whose accepted
    connections inherit it."""

    def create_socket(self, family, type):
        super().create_socket(family, type)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SLOW_LINE_RCVBUF)


class SlowLinePassiveDTP(SmallReceiveBuffer, PassiveDTP):
    pass


class SlowLineActiveDTP(SmallReceiveBuffer, ActiveDTP):
    pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--read-limit", type=int, default=0)
    parser.add_argument("--bursts", type=int, default=0)
    parser.add_argument("--certfile")
    parser.add_argument("--refuse-login")
    parser.add_argument("--passive-elsewhere")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)

    class LoggingHandler(TLS_FTPHandler if args.certfile else FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            shown = "PASS ****" if cmd == "PASS" else line
            with open(args.log, "a") as log:
                log.write(shown + "\n")
            if args.certfile:
                with open(args.log + ".tls", "a") as log:
                    log.write(("tls " if self._ssl_established else "clear ") + shown + "\n")
            super().pre_process_command(line, cmd, arg)

    class RefusingAuthorizer(DummyAuthorizer):
        def validate_authentication(self, username, password, handler):
            if args.refuse_login is not None:
                raise AuthenticationFailed(args.refuse_login)
            super().validate_authentication(username, password, handler)

    if args.passive_elsewhere:
        LoggingHandler.masquerade_address = args.passive_elsewhere
        LoggingHandler.ftp_EPSV = lambda self, line: self.respond("502 EPSV not offered.")

    authorizer = RefusingAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")
    LoggingHandler.authorizer = authorizer
    TestDTPHandler.read_limit = args.read_limit or args.bursts
    TestDTPHandler.bursts = bool(args.bursts)
    LoggingHandler.dtp_handler = TestDTPHandler
    if args.read_limit:
        LoggingHandler.passive_dtp = SlowLinePassiveDTP
        LoggingHandler.active_dtp = SlowLineActiveDTP
    LoggingHandler.auth_failed_timeout = 0
    if args.certfile:
        LoggingHandler.certfile = args.certfile
        LoggingHandler.tls_data_required = True
        LoggingHandler.dtp_handler = EarlyHandshakeTLSDTPHandler

    server = FTPServer(("127.0.0.1", 0), LoggingHandler)
    print("READY %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
