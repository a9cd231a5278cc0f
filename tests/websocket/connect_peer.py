#!/usr/bin/python3
"""A scripted HTTP proxy for the client's CONNECT tests.

Prints "PORT <n>" once it listens on 127.0.0.1, then one JSON line per connection with the
request it received: {"request": "<the CONNECT head>"}.
  --status N   answer the CONNECT with this status (default 200), or with the target port when
               that is below 1000 ("CONNECT host:407" is answered 407); after a 200 the peer plays
               the WebSocket server at the end of the tunnel: it accepts the handshake, sends the
               text "tunnel" and a close frame (1000), and waits for the client's close
  --silent     never answer
"""
import argparse
import asyncio
import base64
import hashlib
import json
import sys

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


async def handle(reader, writer, args):
    report = {"request": None}
    try:
        head = await reader.readuntil(b"\r\n\r\n")
        report["request"] = head.decode("latin-1")
        print(json.dumps(report), flush=True)
        if args.silent:
            await reader.read()
            return
        target_port = int(report["request"].split(" ")[1].rsplit(":", 1)[1])
        status = target_port if target_port < 1000 else args.status
        reason = "Connection established" if status == 200 else "Refused"
        writer.write(f"HTTP/1.1 {status} {reason}\r\n\r\n".encode())
        await writer.drain()
        if status != 200:
            await reader.read()
            return
        handshake = (await reader.readuntil(b"\r\n\r\n")).decode("latin-1")
        key = ""
        for line in handshake.split("\r\n"):
            if line.lower().startswith("sec-websocket-key:"):
                key = line.split(":", 1)[1].strip()
        accept = base64.b64encode(hashlib.sha1(key.encode() + GUID).digest()).decode()
        writer.write(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      f"Sec-WebSocket-Accept: {accept}\r\n\r\n").encode())
        writer.write(bytes([0x81, 6]) + b"tunnel" + bytes([0x88, 2, 0x03, 0xE8]))
        await writer.drain()
        await asyncio.wait_for(reader.read(), 10)
    except (asyncio.IncompleteReadError, ConnectionError, asyncio.TimeoutError):
        # A connection that ended before its whole head came is reported too, with what came of it.
        if report["request"] is None:
            print(json.dumps(report), flush=True)
    finally:
        writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    server = await asyncio.start_server(lambda r, w: handle(r, w, args), "127.0.0.1", 0)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


if __name__ == "__main__":
    asyncio.run(main())
