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
import uuid

from aiohttp import web


class Service:
    """What the tests script and what the service has seen."""

    def __init__(self):
        self.scripts = {}   # (method, path) -> list of replies
        self.users = {}     # user id text (upper case) -> 16 secret-key bytes
        self.records = []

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
