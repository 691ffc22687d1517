"""The stand-in lab's file server: pyftpdlib with file and folder names in code page 949.

Started by `quillaro-lab serve` (lab/ftp/FtpServer.cpp), never by hand:
  - file descriptor 3 is the listening socket the lab bound (so the lab knows the port);
  - the first line of standard input is the password of the account quillaro_client;
  - "ready" on standard output tells the lab the server is accepting; nothing else goes there;
  - the end of standard input means the lab is gone: the server stops.

Names are stored on disk in UTF-8 (the lab's web pages serve the same tree) and travel in
code page 949 on the control and listing channels, as the lab's Windows clients send them.
"""

import argparse
import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import BufferedIteratorProducer, FTPHandler
from pyftpdlib.servers import FTPServer

WIRE_ENCODING = "cp949"
ACCOUNT = "quillaro_client"
LISTEN_FD = 3


def to_wire(line):
    """A listing line as pyftpdlib makes it (UTF-8 bytes) in the wire encoding."""
    return line.decode("utf8", "replace").encode(WIRE_ENCODING, "replace")


class Cp949Handler(FTPHandler):
    """FTPHandler whose commands, replies and listings are in code page 949."""

    banner = "quillaro-lab file server ready."
    # A name that is not valid code page 949 is refused ("501 Can't decode command."),
    # never stored under a guessed name.
    unicode_errors = "strict"
    _hiding_utf8 = False

    def decode(self, data):
        return data.decode(WIRE_ENCODING, self.unicode_errors)

    def push(self, s):
        if self._hiding_utf8:
            s = s.replace(" UTF8\r\n", "")
        super(FTPHandler, self).push(s.encode(WIRE_ENCODING, "replace"))

    def push_with_producer(self, producer):
        # STAT with a path sends a listing over the control channel
        if isinstance(producer, BufferedIteratorProducer):
            producer = BufferedIteratorProducer(to_wire(x) for x in producer.iterator)
        super().push_with_producer(producer)

    def push_dtp_data(self, data, isproducer=False, file=None, cmd=None):
        if cmd in ("LIST", "MLSD") and isproducer:
            data = BufferedIteratorProducer(to_wire(x) for x in data.iterator)
        elif cmd == "NLST" and not isproducer:
            data = to_wire(data)
        return super().push_dtp_data(data, isproducer, file, cmd)

    def ftp_FEAT(self, line):
        # names are not UTF-8 here; do not announce it
        self._hiding_utf8 = True
        try:
            return super().ftp_FEAT(line)
        finally:
            self._hiding_utf8 = False

    def ftp_OPTS(self, line):
        if line.strip().upper().startswith("UTF8"):
            self.respond("501 Names are in code page 949.")
            return
        return super().ftp_OPTS(line)


def watch_parent():
    """Stops the process when the lab closes our standard input (it ended or was killed)."""
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True)
    args = parser.parse_args()

    password = sys.stdin.buffer.readline().rstrip(b"\r\n").decode("utf8")
    if not password:
        print("lab_ftp_server: no password on standard input", file=sys.stderr)
        return 2
    root = os.path.realpath(args.root)
    os.makedirs(root, exist_ok=True)

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr,
                        format="lab_ftp_server: %(message)s")

    authorizer = DummyAuthorizer()
    authorizer.add_user(ACCOUNT, password, root, perm="elradfmwMT")
    Cp949Handler.authorizer = authorizer
    # Passive data connections listen on the address the client reached us on (the lab's
    # host); active connections go only to the client's own address (pyftpdlib's default).

    listener = socket.socket(fileno=LISTEN_FD)
    server = FTPServer(listener, Cp949Handler)

    threading.Thread(target=watch_parent, daemon=True).start()
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    os.close(devnull)

    server.serve_forever(handle_exit=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
