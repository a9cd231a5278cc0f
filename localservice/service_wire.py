"""What the local service and the test's fake service share: the check of a request's
"Authorization: VNRY ..." signature, the session socket's handshake rules and its message framing, and
the tar archives that an offered update downloads.

Both run with /usr/bin/python3 (Debian's python3-aiohttp); this module uses the standard library
only, so that it can be imported before aiohttp is known to be there.
"""

import base64
import hashlib
import hmac
import io
import json
import tarfile
import uuid

SOCKET_SUBPROTOCOL = "com.talwerk.vantry"


def header(request, name):
    return request.headers.get(name, "")


def vnry_user(request):
    """The user id text (upper case) a request names in its VNRY authorization, or None."""
    vnry = [v for v in request.headers.getall("Authorization", []) if v.startswith("VNRY ")]
    if len(vnry) != 1:
        return None
    user_text, sep, _ = vnry[0][len("VNRY "):].partition(":")
    try:
        return str(uuid.UUID(bytes=base64.b64decode(user_text, validate=True))).upper() if sep else None
    except ValueError:
        return None


def signature_verdict(secret_key_for, request, body):
    """Checks "Authorization: VNRY ..." independently of the client's own code.

    secret_key_for(user id text in upper case) gives the user's 16 secret-key bytes, or None for
    an unknown user. The verdict is "unsigned", "valid" or "invalid: <reason>".
    """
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
    key = secret_key_for(user_id)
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


def socket_refusal(verdict, request):
    """Why a session socket upgrade is refused, as (HTTP status, reason), or None."""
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


def socket_message(header_object, body):
    """The bytes of one socket message: the JSON header, then "\\n\\n" and the body when there is one."""
    data = json.dumps(header_object).encode()
    return data if body is None else data + b"\n\n" + body


def parse_socket_message(data):
    """A received message: (header, body or None), or raises ValueError naming the fault."""
    if not data.startswith(b"{"):
        raise ValueError("the message does not begin with the JSON header")
    text = data.decode("utf-8", errors="surrogateescape")
    header_object, end = json.JSONDecoder().raw_decode(text)
    if not isinstance(header_object, dict):
        raise ValueError("the header is not a JSON object")
    end = len(text[:end].encode("utf-8", errors="surrogateescape"))
    rest = data[end:]
    if not rest:
        return header_object, None
    if not rest.startswith(b"\n\n"):
        raise ValueError("the header is followed by something other than a blank line")
    return header_object, rest[2:]


def update_archive(entries):
    """A tar archive (pax format) of the entries, as bytes.

    An entry: {"name": path in the archive, "type": "file" (default), "dir", "symlink" or "hardlink",
    "content": text of a file, "mode": permission bits (default 0o644, 0o755 for folders),
    "target": what a link points at}. Names go in as given, ".." and absolute ones included.
    """
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as archive:
        for entry in entries:
            info = tarfile.TarInfo(entry["name"])
            kind = entry.get("type", "file")
            info.mode = entry.get("mode", 0o755 if kind == "dir" else 0o644)
            info.mtime = 1_700_000_000
            data = None
            if kind == "dir":
                info.type = tarfile.DIRTYPE
            elif kind in ("symlink", "hardlink"):
                info.type = tarfile.SYMTYPE if kind == "symlink" else tarfile.LNKTYPE
                info.linkname = entry["target"]
            else:
                data = entry.get("content", "").encode("utf-8")
                info.size = len(data)
            archive.addfile(info, io.BytesIO(data) if data is not None else None)
    return buffer.getvalue()
