#!/usr/bin/python3
"""An independent far end of a network link, for the tests: a Minitel seen
through Python's socket module or the websockets package.

It connects (--connect URL) or listens (--listen URL, where port 0 takes any
free port), records every byte it receives into --record, and answers the
status probe (ESC 0x39 0x70) with ESC 0x3A 0x71 and a status byte unless
--silent. On --listen it prints "port N" on its first line once it listens.
With --cut-after N it drops the connection once N bytes have come. It ends
when the other side closes, after --seconds, or once cut.

Its journal (standard output, one line each): "port N", "subprotocol X",
"frame text|binary N" for every WebSocket message, "closed CODE" for a
WebSocket close, "ping" when a WebSocket ping came, "pong" when its own ping
was answered (--ping), "end N" with the bytes received.
"""
import argparse
import asyncio
import logging
import socket
import ssl
import sys
import time
import urllib.parse

PROBE = b"\x1b\x39\x70"
REPLY = b"\x1b\x3a\x71\x44"


def say(line):
    print(line, flush=True)


class Terminal:
    def __init__(self, args):
        self.args = args
        self.received = bytearray()
        self.record = open(args.record, "wb") if args.record else None
        self.answered = 0

    def take(self, data):
        """Keeps the bytes; returns the replies due and whether to cut."""
        start = max(0, len(self.received) - len(PROBE) + 1)
        self.received += data
        if self.record:
            self.record.write(data)
            self.record.flush()
        replies = b""
        if not self.args.silent:
            while True:
                at = self.received.find(PROBE, start)
                if at < 0:
                    break
                replies += REPLY
                start = at + len(PROBE)
        cut = self.args.cut_after and len(self.received) >= self.args.cut_after
        return replies, cut

    def end(self):
        say("end %d" % len(self.received))


def retry(connect, seconds):
    """The program under test may not listen yet: tries again for a while."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return connect()
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


async def retry_async(connect, seconds):
    deadline = time.monotonic() + seconds
    while True:
        try:
            return await connect()
        except (ConnectionRefusedError, OSError):
            if time.monotonic() > deadline:
                raise
            await asyncio.sleep(0.05)


def tcp_peer(args, terminal, url):
    if args.listen:
        server = socket.create_server((url.hostname or "127.0.0.1", url.port))
        say("port %d" % server.getsockname()[1])
        server.settimeout(args.seconds)
        connection, _ = server.accept()
        server.close()
    else:
        connection = retry(lambda: socket.create_connection((url.hostname, url.port), timeout=args.seconds),
                           args.seconds)
    connection.settimeout(args.seconds)
    try:
        while True:
            data = connection.recv(65536)
            if not data:
                break
            replies, cut = terminal.take(data)
            if replies:
                connection.sendall(replies)
            if cut:
                break
    except socket.timeout:
        pass
    connection.close()
    terminal.end()


async def ws_session(args, terminal, websocket):
    import websockets

    say("subprotocol %s" % websocket.subprotocol)
    binary_replies = args.binary_replies
    if args.ping:
        pong = await websocket.ping()
        await asyncio.wait_for(pong, 5)
        say("pong")
    try:
        while True:
            message = await asyncio.wait_for(websocket.recv(), args.seconds)
            data = message.encode("utf-8") if isinstance(message, str) else message
            say("frame %s %d" % ("text" if isinstance(message, str) else "binary", len(data)))
            replies, cut = terminal.take(data)
            if replies:
                await websocket.send(replies if binary_replies else replies.decode("ascii"))
            if cut:
                websocket.transport.abort() if hasattr(websocket, "transport") else None
                break
    except websockets.ConnectionClosed as closed:
        say("closed %s %s" % (closed.code, closed.reason))
    except asyncio.TimeoutError:
        pass
    terminal.end()


class PingLog(logging.Handler):
    def emit(self, record):
        if "< PING" in record.getMessage():
            say("ping")


async def ws_peer(args, terminal, url):
    import websockets

    logging.getLogger("websockets").addHandler(PingLog())
    logging.getLogger("websockets").setLevel(logging.DEBUG)
    protocols = ["tty"] if args.tty else None
    context = None
    if url.scheme == "wss":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    if args.listen:
        done = asyncio.get_running_loop().create_future()

        async def handler(websocket, path=None):
            await ws_session(args, terminal, websocket)
            if not done.done():
                done.set_result(True)

        async with websockets.serve(handler, url.hostname or "127.0.0.1", url.port, subprotocols=protocols,
                                    ssl=context, ping_interval=None) as server:
            say("port %d" % server.sockets[0].getsockname()[1])
            await asyncio.wait_for(done, args.seconds)
    else:
        websocket = await retry_async(
            lambda: websockets.connect(args.connect, subprotocols=protocols, ping_interval=None), args.seconds)
        try:
            await ws_session(args, terminal, websocket)
        finally:
            await websocket.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen")
    parser.add_argument("--connect")
    parser.add_argument("--record")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--cut-after", type=int, default=0)
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--tty", action="store_true", help="a WebSocket server that asks for the tty subprotocol")
    parser.add_argument("--ping", action="store_true", help="ping the other side first")
    parser.add_argument("--binary-replies", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    url = urllib.parse.urlsplit(args.listen or args.connect)
    terminal = Terminal(args)
    try:
        if url.scheme == "tcp":
            tcp_peer(args, terminal, url)
        else:
            asyncio.run(ws_peer(args, terminal, url))
    except (asyncio.TimeoutError, socket.timeout, ConnectionError, OSError) as error:
        say("error %s" % error)
        terminal.end()
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
