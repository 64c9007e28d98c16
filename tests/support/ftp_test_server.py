"""FTP server for the delivery tests, on 127.0.0.1 at a free port.

One user with a home folder. Every command received is appended to a log
file (the password masked), so a test can see what the client sent. An
upload into a folder named "cut" loses its data connection after 64 KiB.
Prints "READY <port>" once it accepts connections.
"""
import argparse
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

CUT_FOLDER = "cut"
CUT_AFTER = 64 * 1024


class CuttingDTPHandler(DTPHandler):
    def handle_read(self):
        super().handle_read()
        if (self.receive and not self._closed and self.file_obj is not None
                and os.path.basename(os.path.dirname(self.file_obj.name)) == CUT_FOLDER
                and self.tot_bytes_received >= CUT_AFTER):
            self._resp = ("426 Data connection cut by the server; transfer aborted.", logging.info)
            self.close()

    handle_read_event = handle_read


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING)

    class LoggingHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            with open(args.log, "a") as log:
                log.write(("PASS ****" if cmd == "PASS" else line) + "\n")
            super().pre_process_command(line, cmd, arg)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")
    LoggingHandler.authorizer = authorizer
    LoggingHandler.dtp_handler = CuttingDTPHandler
    LoggingHandler.auth_failed_timeout = 0

    server = FTPServer(("127.0.0.1", 0), LoggingHandler)
    print("READY %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
