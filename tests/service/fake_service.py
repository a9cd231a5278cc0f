#!/usr/bin/python3
"""The fake online service that the client tests talk to.

Run with /usr/bin/python3 (Debian's python3-aiohttp). It listens on 127.0.0.1 and a free port,
prints one line {"port": N} on stdout, then reads commands from stdin, one JSON object a line,
and answers each with one JSON line on stdout ({"ok": true, ...} or {"ok": false, "error": ...}).
It stops on the command "stop" or when stdin closes, so it never outlives the test that started
it. Diagnostics go to stderr; stdout carries only the answers to commands.

Commands
  {"cmd": "script", "method": "GET", "path": "/vantry/v1/x", "replies": [reply, ...]}
      The replies for one method and path, used in order; the last one keeps answering.
      "method" may be "*" (any method); a path ending in "*" matches every path it begins.
      Scripting a method and path again replaces what was there.
  {"cmd": "user", "userid": "<identifier>", "seckey": "<identifier>"}
      Makes a user known, so that its signatures can be checked.
  {"cmd": "requests"}      -> {"ok": true, "requests": [record, ...]} in arrival order
  {"cmd": "clear"}         forgets the recorded requests
  {"cmd": "reset"}         forgets the scripts, the users and the recorded requests
  {"cmd": "stop"}

A reply: {"status": 200, "contentType": "application/json", "body": "text",
          "bodyBase64": "...", "headers": {"Name": "value"}, "delay": 0.5, "drop": false,
          "chunks": 1, "chunkDelay": 0}
  "contentType": absent or null sends no Content-Type at all.
  "delay" is in seconds and is waited before answering (or before dropping).
  "drop": true closes the connection instead of answering.
  "chunks" > 1 sends the body in that many pieces, "chunkDelay" seconds apart (a slow transfer).
Without a script a request gets 404 with a JSON "error" object.

A record: {"method", "path", "query", "headers": [[name, value], ...] as received,
           "bodyBase64", "signature"}
  "signature" is the verdict on "Authorization: VNRY <user id>:<signature>", computed here from
  the received headers and body: "unsigned" (no VNRY authorization), "valid", or
  "invalid: <reason>". The signed text is method, Content-MD5, Content-Type, Content-Length and
  Date joined by commas (a missing header is an empty field), keyed by the user's 16 secret-key
  bytes with HMAC-SHA1; Content-MD5 must be the Base64 MD5 of the body as received.

Session socket (see "Session socket endpoint" below): a WebSocket upgrade on any path is the
session socket. The upgrade is accepted only with a valid VNRY signature, "KELO-WS-ACK: false",
"KELO-WS-VER: 3", a "Client-Tag" and the subprotocol "com.talwerk.vantry"; every message is read
as a JSON header, then "\n\n" and the body when there is one.
  {"cmd": "socketOpen", "replies": [open, ...]}
      How the next upgrades are answered, in order; the last one keeps answering. Default: accept.
      An open: {} accepts; {"hang": true} never answers; {"status": 503} refuses; "delay" seconds.
  {"cmd": "socketScript", "method": "PUT", "resource": "question/*", "replies": [reply, ...]}
      The replies for one method ("*" for any) and resource (its segments joined by "/"; a
      trailing "*" matches every resource it begins), used like HTTP scripts. Without a script a
      request gets a 404 reply with a JSON "error" object.
      A reply: {"status": 200, "body": "text" | "bodyBase64": "..." | "json": value, "delay": s,
                "noReply": true, "drop": true, "close": 4000, "push": [event, ...]}
      "drop" ends the connection without a close frame, "close" closes it with that code; "push"
      events follow the reply in the same write.
  {"cmd": "socketPush", "events": [event, ...], "oneWrite": true}
      Pushes to every open connection; "oneWrite" puts all the messages into one transport write.
      An event: {"resource": [...], "method": "PUSH", "body" | "bodyBase64" | "json", "noBody",
                 "requestId", "text": true (a text frame), "raw": base64 (the whole message)}
  {"cmd": "socketDrop"}                 ends every open connection without a close frame
  {"cmd": "socketClose", "code": 4000}  closes every open connection with the code
  {"cmd": "socket"} -> {"ok": true, "opens": [...], "messages": [...], "pings": [...], "open": n}
      opens: {"path", "query", "headers", "signature", "accepted", "reason", "connection"};
      messages: {"connection", "header", "bodyBase64" (absent without a body)} or
                {"connection", "error", "rawBase64"} for a message not in the format;
      pings: {"connection"} per ping received.
  {"cmd": "socketClear"}    forgets what the socket endpoint recorded

Growing it: a new HTTP behaviour is a new reply field handled in answer(); a new endpoint (the
session socket's WebSocket route, for example) is a route added in make_app() before the
catch-all route; a new command is a function in COMMANDS.
"""

import asyncio
import base64
import hashlib
import hmac
import json
import sys
import time
import uuid

from aiohttp import WSMsgType, web


class Service:
    """What the tests script and what the service has seen."""

    def __init__(self):
        self.scripts = {}   # (method, path) -> list of replies
        self.users = {}     # user id text (upper case) -> 16 secret-key bytes
        self.records = []
        self.socket = SocketEndpoint()

    def replies_for(self, method, path):
        for key in ((method, path), ("*", path)):
            if key in self.scripts:
                return self.scripts[key]
        # The longest matching prefix pattern wins.
        best = None
        for (m, p), replies in self.scripts.items():
            if p.endswith("*") and m in (method, "*") and path.startswith(p[:-1]):
                if best is None or len(p) > len(best[0]):
                    best = (p, replies)
        return best[1] if best else None

    def next_reply(self, method, path):
        replies = self.replies_for(method, path)
        if not replies:
            return {"status": 404, "contentType": "application/json",
                    "body": json.dumps({"error": {"desc": f"No scripted reply for {method} {path}"}})}
        return replies.pop(0) if len(replies) > 1 else replies[0]


def header(request, name):
    return request.headers.get(name, "")


def signature_verdict(service, request, body):
    """Checks "Authorization: VNRY ..." independently of the client's own code."""
    vnry = [v for v in request.headers.getall("Authorization", []) if v.startswith("VNRY ")]
    if not vnry:
        return "unsigned"
    if len(vnry) > 1 or "," in vnry[0]:
        return "invalid: more than one VNRY authorization"
    user_text, sep, signature = vnry[0][len("VNRY "):].partition(":")
    if not sep:
        return "invalid: no ':' in the authorization"
    try:
        user_bytes = base64.b64decode(user_text, validate=True)
        user_id = str(uuid.UUID(bytes=user_bytes)).upper()
    except ValueError:
        return "invalid: the user id is not 16 bytes in Base64"
    key = service.users.get(user_id)
    if key is None:
        return f"invalid: unknown user {user_id}"

    content_md5 = header(request, "Content-MD5")
    if content_md5:
        if content_md5 != base64.b64encode(hashlib.md5(body).digest()).decode():
            return "invalid: Content-MD5 does not match the body"
    elif body:
        return "invalid: a body without Content-MD5"
    content_length = header(request, "Content-Length")
    if content_length and content_length != str(len(body)):
        return "invalid: Content-Length does not match the body"

    text = ",".join([request.method, content_md5, header(request, "Content-Type"),
                     content_length, header(request, "Date")])
    expected = base64.b64encode(hmac.new(key, text.encode(), hashlib.sha1).digest()).decode()
    if not hmac.compare_digest(expected, signature):
        return f"invalid: the signature does not match the text {text!r}"
    return "valid"


async def answer(request, reply):
    """Turns one scripted reply into the HTTP answer."""
    if reply.get("delay"):
        await asyncio.sleep(float(reply["delay"]))
    if reply.get("drop"):
        request.transport.close()
        raise asyncio.CancelledError()

    if "bodyBase64" in reply:
        body = base64.b64decode(reply["bodyBase64"])
    else:
        body = reply.get("body", "").encode()
    response = web.StreamResponse(status=int(reply.get("status", 200)))
    for name, value in reply.get("headers", {}).items():
        response.headers[name] = value
    content_type = reply.get("contentType")
    if content_type:
        response.headers["Content-Type"] = content_type
    else:
        request["no_content_type"] = True
    response.content_length = len(body)
    await response.prepare(request)
    chunks = max(1, int(reply.get("chunks", 1)))
    size = -(-len(body) // chunks)
    for i in range(chunks):
        if i > 0:
            await asyncio.sleep(float(reply.get("chunkDelay", 0)))
        await response.write(body[i * size:(i + 1) * size])
    await response.write_eof()
    return response


async def handle_http(request):
    service = request.app["service"]
    if request.headers.get("Upgrade", "").lower() == "websocket":
        return await handle_socket(request)
    body = await request.read()
    service.records.append({
        "method": request.method,
        "path": request.path,
        "query": request.query_string,
        "headers": [[k.decode("latin-1"), v.decode("latin-1")] for k, v in request.raw_headers],
        "bodyBase64": base64.b64encode(body).decode(),
        "signature": signature_verdict(service, request, body),
    })
    return await answer(request, service.next_reply(request.method, request.path))


async def on_response_prepare(request, response):
    # aiohttp adds "application/octet-stream" to a reply without a Content-Type; a script without
    # a content type means none is sent, so it is taken out again before the headers go out.
    if request.get("no_content_type"):
        response.headers.popall("Content-Type", None)


# ---------------------------------------------------------------------------------------------
# Session socket endpoint
# ---------------------------------------------------------------------------------------------

SOCKET_SUBPROTOCOL = "com.talwerk.vantry"


def pick(scripts, key_method, key_path):
    """The replies scripted for a method and path, as Service.replies_for matches them."""
    for key in ((key_method, key_path), ("*", key_path)):
        if key in scripts:
            return scripts[key]
    best = None
    for (m, p), replies in scripts.items():
        if p.endswith("*") and m in (key_method, "*") and key_path.startswith(p[:-1]):
            if best is None or len(p) > len(best[0]):
                best = (p, replies)
    return best[1] if best else None


def take(replies, default):
    if not replies:
        return default
    return replies.pop(0) if len(replies) > 1 else replies[0]


def server_frame(payload, text=False):
    """One unmasked, final frame (RFC 6455 section 5.2) as a server sends it."""
    n = len(payload)
    head = bytes([0x81 if text else 0x82])
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + n.to_bytes(2, "big")
    else:
        head += bytes([127]) + n.to_bytes(8, "big")
    return head + payload


def body_of(spec):
    """The body bytes a reply or event names, or None for no body."""
    if spec.get("noBody"):
        return None
    if "bodyBase64" in spec:
        return base64.b64decode(spec["bodyBase64"])
    if "json" in spec:
        return json.dumps(spec["json"]).encode()
    if "body" in spec:
        return spec["body"].encode()
    return None


def socket_message(header, body):
    data = json.dumps(header).encode()
    return data if body is None else data + b"\n\n" + body


def parse_socket_message(data):
    """A received message: (header, body or None), or raises ValueError naming the fault."""
    if not data.startswith(b"{"):
        raise ValueError("the message does not begin with the JSON header")
    text = data.decode("utf-8", errors="surrogateescape")
    header, end = json.JSONDecoder().raw_decode(text)
    if not isinstance(header, dict):
        raise ValueError("the header is not a JSON object")
    end = len(text[:end].encode("utf-8", errors="surrogateescape"))
    rest = data[end:]
    if not rest:
        return header, None
    if not rest.startswith(b"\n\n"):
        raise ValueError("the header is followed by something other than a blank line")
    return header, rest[2:]


class SocketConnection:
    def __init__(self, index, request, ws):
        self.index = index
        self.request = request
        self.ws = ws

    def write_messages(self, messages, one_write):
        """messages: list of (bytes, is_text)."""
        frames = [server_frame(data, text) for data, text in messages]
        if one_write:
            self.request.transport.write(b"".join(frames))
        else:
            for frame in frames:
                self.request.transport.write(frame)

    def drop(self):
        self.request.transport.close()


class SocketEndpoint:
    """What the tests script for the session socket, and what it has seen."""

    def __init__(self):
        self.open_replies = []
        self.scripts = {}        # (method, resource path) -> list of replies
        self.opens = []
        self.messages = []
        self.pings = []
        self.connections = {}    # index -> SocketConnection
        self.next_index = 0

    def refusal(self, service, request):
        """Why the upgrade is refused, or None."""
        verdict = signature_verdict(service, request, b"")
        if verdict != "valid":
            return 401, f"signature {verdict}"
        if request.headers.get("KELO-WS-ACK") != "false":
            return 400, "KELO-WS-ACK is not \"false\""
        if request.headers.get("KELO-WS-VER") != "3":
            return 400, "KELO-WS-VER is not \"3\""
        if not request.headers.get("Client-Tag"):
            return 400, "no Client-Tag"
        offered = [p.strip() for p in request.headers.get("Sec-WebSocket-Protocol", "").split(",")]
        if SOCKET_SUBPROTOCOL not in offered:
            return 400, f"the subprotocol {SOCKET_SUBPROTOCOL} is not offered"
        return None

    def event_message(self, event):
        if "raw" in event:
            return base64.b64decode(event["raw"]), bool(event.get("text"))
        header = {"method": event.get("method", "PUSH"), "resource": event.get("resource", []),
                  "datems": int(time.time() * 1000)}
        if "requestId" in event:
            header["request-id"] = event["requestId"]
        return socket_message(header, body_of(event)), bool(event.get("text"))

    async def answer(self, connection, header, body):
        method = header.get("method", "")
        resource = header.get("resource", [])
        path = "/".join(str(segment) for segment in resource) if isinstance(resource, list) else ""
        default = {"status": 404, "json": {"error": {"desc": f"No scripted reply for {method} {path}"}}}
        reply = take(pick(self.scripts, method, path), default)
        if reply.get("delay"):
            await asyncio.sleep(float(reply["delay"]))
        if reply.get("drop"):
            connection.drop()
            return
        if "close" in reply:
            await connection.ws.close(code=int(reply["close"]))
            return
        messages = []
        if not reply.get("noReply"):
            response = {"method": "RESP", "request-id": header.get("request-id"), "resource": resource,
                        "status": int(reply.get("status", 200)), "datems": int(time.time() * 1000)}
            messages.append((socket_message(response, body_of(reply)), False))
        messages += [self.event_message(event) for event in reply.get("push", [])]
        if messages and not connection.ws.closed:
            connection.write_messages(messages, True)

    def record(self, connection, data):
        try:
            header, body = parse_socket_message(data)
        except (ValueError, UnicodeDecodeError) as e:
            self.messages.append({"connection": connection.index, "error": str(e),
                                  "rawBase64": base64.b64encode(data).decode()})
            return None
        entry = {"connection": connection.index, "header": header}
        if body is not None:
            entry["bodyBase64"] = base64.b64encode(body).decode()
        self.messages.append(entry)
        return header, body


async def handle_socket(request):
    service = request.app["service"]
    endpoint = service.socket
    opened = {"path": request.path, "query": request.query_string,
              "headers": [[k.decode("latin-1"), v.decode("latin-1")] for k, v in request.raw_headers],
              "signature": signature_verdict(service, request, b""), "accepted": False}
    endpoint.opens.append(opened)
    plan = take(endpoint.open_replies, {})
    if plan.get("delay"):
        await asyncio.sleep(float(plan["delay"]))
    if plan.get("hang"):
        opened["reason"] = "scripted to never answer"
        await asyncio.Event().wait()
    refused = endpoint.refusal(service, request)
    if plan.get("status"):
        refused = (int(plan["status"]), "scripted refusal")
    if refused:
        opened["reason"] = refused[1]
        return web.json_response({"error": {"desc": refused[1]}}, status=refused[0])

    ws = web.WebSocketResponse(protocols=(SOCKET_SUBPROTOCOL,), autoping=False, max_msg_size=0)
    await ws.prepare(request)
    connection = SocketConnection(endpoint.next_index, request, ws)
    endpoint.next_index += 1
    endpoint.connections[connection.index] = connection
    opened["accepted"] = True
    opened["connection"] = connection.index
    pending = set()
    try:
        async for msg in ws:
            if msg.type == WSMsgType.PING:
                endpoint.pings.append({"connection": connection.index})
                await ws.pong(msg.data)
            elif msg.type in (WSMsgType.BINARY, WSMsgType.TEXT):
                data = msg.data if msg.type == WSMsgType.BINARY else msg.data.encode()
                parsed = endpoint.record(connection, data)
                if parsed:
                    # Replies may wait; later messages are read meanwhile.
                    task = asyncio.create_task(endpoint.answer(connection, *parsed))
                    pending.add(task)
                    task.add_done_callback(pending.discard)
            elif msg.type == WSMsgType.CLOSE:
                await ws.close()
    finally:
        endpoint.connections.pop(connection.index, None)
        for task in pending:
            task.cancel()
    return ws


def command_socket_open(service, cmd):
    service.socket.open_replies = list(cmd.get("replies") or [{}])
    return {}


def command_socket_script(service, cmd):
    replies = cmd.get("replies") or [cmd.get("reply", {})]
    service.socket.scripts[(cmd.get("method", "*").upper(), cmd["resource"])] = list(replies)
    return {}


def command_socket_push(service, cmd):
    endpoint = service.socket
    messages = [endpoint.event_message(event) for event in cmd.get("events", [])]
    live = [c for c in endpoint.connections.values() if not c.ws.closed]
    for connection in live:
        connection.write_messages(messages, bool(cmd.get("oneWrite", True)))
    return {"connections": len(live)}


def command_socket_drop(service, cmd):
    live = list(service.socket.connections.values())
    for connection in live:
        connection.drop()
    return {"connections": len(live)}


def command_socket_close(service, cmd):
    live = list(service.socket.connections.values())
    for connection in live:
        asyncio.get_running_loop().create_task(connection.ws.close(code=int(cmd.get("code", 1000))))
    return {"connections": len(live)}


def command_socket(service, cmd):
    endpoint = service.socket
    return {"opens": endpoint.opens, "messages": endpoint.messages, "pings": endpoint.pings,
            "open": sum(1 for c in endpoint.connections.values() if not c.ws.closed)}


def command_socket_clear(service, cmd):
    endpoint = service.socket
    endpoint.opens, endpoint.messages, endpoint.pings = [], [], []
    return {}


SOCKET_COMMANDS = {
    "socketOpen": command_socket_open,
    "socketScript": command_socket_script,
    "socketPush": command_socket_push,
    "socketDrop": command_socket_drop,
    "socketClose": command_socket_close,
    "socket": command_socket,
    "socketClear": command_socket_clear,
}


def command_script(service, cmd):
    replies = cmd.get("replies") or [cmd.get("reply", {})]
    service.scripts[(cmd.get("method", "*").upper(), cmd["path"])] = list(replies)
    return {}


def command_user(service, cmd):
    user_id = str(uuid.UUID(cmd["userid"])).upper()
    service.users[user_id] = uuid.UUID(cmd["seckey"]).bytes
    return {}


def command_requests(service, cmd):
    return {"requests": service.records}


def command_clear(service, cmd):
    service.records.clear()
    return {}


def command_reset(service, cmd):
    service.__init__()
    return {}


COMMANDS = {
    "script": command_script,
    "user": command_user,
    "requests": command_requests,
    "clear": command_clear,
    "reset": command_reset,
    **SOCKET_COMMANDS,
}


def make_app(service):
    app = web.Application(client_max_size=64 * 1024 * 1024)
    app["service"] = service
    app.on_response_prepare.append(on_response_prepare)
    # Routes of particular endpoints go here, before the catch-all.
    app.router.add_route("*", "/{tail:.*}", handle_http)
    return app


def say(obj):
    sys.stdout.write(json.dumps(obj) + "\n")
    sys.stdout.flush()


async def read_commands(service):
    loop = asyncio.get_running_loop()
    reader = asyncio.StreamReader(limit=64 * 1024 * 1024)
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            return
        if not line.strip():
            continue
        try:
            cmd = json.loads(line)
            if cmd.get("cmd") == "stop":
                say({"ok": True})
                return
            result = COMMANDS[cmd.get("cmd")](service, cmd)
            say({"ok": True, **result})
        except Exception as e:  # a bad command is the test's mistake; say so and go on
            say({"ok": False, "error": f"{type(e).__name__}: {e}"})


async def main():
    service = Service()
    runner = web.AppRunner(make_app(service), access_log=None, handle_signals=False)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", 0)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    say({"port": port})
    try:
        await read_commands(service)
    finally:
        await runner.cleanup()


if __name__ == "__main__":
    asyncio.run(main())
