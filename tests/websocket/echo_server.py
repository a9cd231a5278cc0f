#!/usr/bin/python3
"""An independent WebSocket peer (Debian's python3-websockets) for the client's tests.

Prints "PORT <n>" once it listens on 127.0.0.1. Routes:
  /echo                      sends every message back
  /dribble?text=...          sends the text as one frame written one byte per TCP write, then echoes
  /ping                      pings the client, answers "pong received" once the pong is in, then echoes
  /close?code=N&reason=...   closes with that code and reason
  /drive                     sends messages, expects each back unchanged, then closes 4000 "done"
                             (4001 "mismatch" when one comes back changed)
  /protocol                  echoes; the negotiated subprotocol is the one the server prefers
"""
import argparse
import asyncio
import socket
import ssl
import sys
import urllib.parse

import websockets
from websockets.frames import Frame, Opcode

DRIVE_MESSAGES = ["hello", "ünïcødé €𝄞", b"\x00\x01\x02\xff", b"", "x" * 70000]


async def echo(ws):
    async for message in ws:
        await ws.send(message)


async def handler(ws, path=None):
    url = urllib.parse.urlsplit(ws.path)
    query = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
    route = url.path
    if route in ("/echo", "/protocol"):
        await echo(ws)
    elif route == "/dribble":
        data = Frame(Opcode.TEXT, query["text"].encode("utf-8")).serialize(mask=False)
        ws.transport.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for byte in data:
            ws.transport.write(bytes([byte]))
            await asyncio.sleep(0.003)
        await echo(ws)
    elif route == "/ping":
        waiter = await ws.ping(b"kelo-ping")
        await asyncio.wait_for(waiter, 5)
        await ws.send("pong received")
        await echo(ws)
    elif route == "/close":
        await ws.close(code=int(query["code"]), reason=query.get("reason", ""))
    elif route == "/drive":
        for message in DRIVE_MESSAGES:
            await ws.send(message)
            back = await ws.recv()
            if back != message:
                await ws.close(4001, "mismatch")
                return
        await ws.close(4000, "done")
    else:
        await ws.close(4004, "no such route")


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    async with websockets.serve(handler, "127.0.0.1", 0, ssl=context, max_size=None,
                                subprotocols=["com.talwerk.vantry", "chat"]) as server:
        port = server.sockets[0].getsockname()[1]
        print(f"PORT {port}", flush=True)
        # Ends when the test closes our standard input (or kills us).
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


if __name__ == "__main__":
    asyncio.run(main())
