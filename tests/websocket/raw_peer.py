#!/usr/bin/python3
"""A raw WebSocket test peer: completes (or spoils) the opening handshake by hand, writes
hand-made bytes, and reports what the client did as one JSON line per connection.

Prints "PORT <n>" once it listens on 127.0.0.1. The request's query drives each connection:
  status=N        answer with this status (default 101)
  accept=bad|none a wrong Sec-WebSocket-Accept, or none
  protocol=P      answer Sec-WebSocket-Protocol: P
  hang=1          never answer; wait until the client goes away
  pieces=1        write the response head and the frames in three pieces, with pauses
  drip=1          write the frames one byte at a time, with pauses, after the response head
  big=N           first a non-final binary frame of N zero bytes
  send=HEX        bytes to write after the response head
  after=N&then=HEX  write these bytes once the client has sent N frames (close frames not counted)
  eof=1           end the stream right after writing, without a close handshake
  stream=MS       from the response on, a text frame "r<n>" and a ping every MS milliseconds until the client
                  goes away
A close frame from the client is answered with a close frame carrying its code.
Report: {"path", "headers": [[name, value]...], "frames": [{"opcode", "payload"}...],
         "close": {"code", "reason"} or null, "client_eof": bool}
"""
import asyncio
import base64
import hashlib
import json
import sys
import urllib.parse

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


async def read_frame(reader):
    head = await reader.readexactly(2)
    opcode = head[0] & 0x0F
    masked = head[1] & 0x80
    length = head[1] & 0x7F
    if length == 126:
        length = int.from_bytes(await reader.readexactly(2), "big")
    elif length == 127:
        length = int.from_bytes(await reader.readexactly(8), "big")
    key = await reader.readexactly(4) if masked else b"\0\0\0\0"
    payload = bytearray(await reader.readexactly(length))
    for i in range(length):
        payload[i] ^= key[i % 4]
    return {"opcode": opcode, "masked": bool(masked), "payload": bytes(payload)}


def server_frame(opcode, payload):
    n = len(payload)
    if n < 126:
        head = bytes([0x80 | opcode, n])
    elif n <= 0xFFFF:
        head = bytes([0x80 | opcode, 126]) + n.to_bytes(2, "big")
    else:
        head = bytes([0x80 | opcode, 127]) + n.to_bytes(8, "big")
    return head + payload


def large_messages(i):
    """The i-th group of the "large" script: a binary message of 20000 + i bytes (byte j is
    (7 j + i) mod 256), a text of 8500 + i two-byte characters, and the text "s<i>"."""
    binary = bytes((7 * j + i) % 256 for j in range(20000 + i))
    text = ("\u00e9" * (8500 + i)).encode()
    return server_frame(2, binary) + server_frame(1, text) + server_frame(1, f"s{i}".encode())


async def stream_replies(writer, pause):
    n = 0
    while not writer.is_closing():
        writer.write(server_frame(1, f"r{n}".encode()) + server_frame(9, f"p{n}".encode()))
        n += 1
        try:
            await writer.drain()
        except ConnectionError:
            return
        await asyncio.sleep(pause)


async def handle(reader, writer):
    report = {"path": None, "headers": [], "frames": [], "close": None, "client_eof": False}
    streaming = None
    try:
        head = await reader.readuntil(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        report["path"] = lines[0].split(" ")[1]
        headers = {}
        for line in lines[1:]:
            if ":" in line:
                name, value = line.split(":", 1)
                report["headers"].append([name, value.strip()])
                headers[name.lower()] = value.strip()
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(report["path"]).query))

        if query.get("hang"):
            await reader.read()
            report["client_eof"] = True
            return

        status = int(query.get("status", "101"))
        accept = base64.b64encode(hashlib.sha1(headers.get("sec-websocket-key", "").encode() + GUID).digest())
        response = f"HTTP/1.1 {status} {'Switching Protocols' if status == 101 else 'Refused'}\r\n"
        response += "Upgrade: websocket\r\nConnection: Upgrade\r\n"
        if query.get("accept") == "bad":
            response += "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"
        elif query.get("accept") != "none":
            response += f"Sec-WebSocket-Accept: {accept.decode()}\r\n"
        if "protocol" in query:
            response += f"Sec-WebSocket-Protocol: {query['protocol']}\r\n"
        response += "\r\n"

        data = response.encode()
        if "big" in query:
            n = int(query["big"])
            data += bytes([0x02, 127]) + n.to_bytes(8, "big") + bytes(n)
        for i in range(int(query.get("large", "0"))):
            data += large_messages(i)
        data += bytes.fromhex(query.get("send", ""))
        if query.get("chunk"):
            # Cut at fixed sizes after the response, so that reads end inside headers and payloads.
            size = int(query["chunk"])
            writer.write(data[: len(response)])
            for at in range(len(response), len(data), size):
                await writer.drain()
                await asyncio.sleep(0.001)
                writer.write(data[at : at + size])
            await writer.drain()
        elif query.get("drip"):
            writer.write(data[: len(response)])
            for i in range(len(response), len(data)):
                await writer.drain()
                await asyncio.sleep(0.002)
                writer.write(data[i : i + 1])
            await writer.drain()
        elif query.get("pieces"):
            cut1, cut2 = len(response) // 3, len(response) // 3 * 2
            for piece in (data[:cut1], data[cut1:cut2], data[cut2:]):
                writer.write(piece)
                await writer.drain()
                await asyncio.sleep(0.05)
        else:
            writer.write(data)
            await writer.drain()
        if query.get("eof"):
            writer.close()
            return
        if query.get("stream"):
            streaming = asyncio.ensure_future(stream_replies(writer, float(query["stream"]) / 1000))

        after = int(query["after"]) if "after" in query else None
        while True:
            frame = await asyncio.wait_for(read_frame(reader), 10)
            if frame["opcode"] == 8:
                payload = frame["payload"]
                report["close"] = {
                    "code": int.from_bytes(payload[:2], "big") if len(payload) >= 2 else None,
                    "reason": payload[2:].decode("utf-8", "replace"),
                    "masked": frame["masked"],
                }
                # Answer like a server completing the closing handshake (RFC 6455 section 5.5.1).
                writer.write(bytes([0x88, len(payload[:2])]) + payload[:2])
                await writer.drain()
                break
            report["frames"].append({"opcode": frame["opcode"], "payload": frame["payload"].hex(),
                                     "masked": frame["masked"]})
            if after is not None and len(report["frames"]) == after:
                writer.write(bytes.fromhex(query.get("then", "")))
                await writer.drain()
        # The client closes its side once its close frame is out.
        rest = await asyncio.wait_for(reader.read(), 10)
        report["client_eof"] = rest == b""
    except (asyncio.IncompleteReadError, ConnectionError):
        report["client_eof"] = True
    except asyncio.TimeoutError:
        report["timeout"] = True
    finally:
        if streaming:
            streaming.cancel()
        print(json.dumps(report), flush=True)
        writer.close()


async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", 0, limit=1 << 20)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)


if __name__ == "__main__":
    asyncio.run(main())
