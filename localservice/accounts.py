"""Accounts: sign-up, sign-in, passwords (kept as salted scrypt hashes), the institution search, the
instructor's profile and picture, web-launch sign-in and user settings.
"""

import asyncio
import base64
import hashlib
import hmac
import json
import os
import re
import struct
import uuid
import zlib

from aiohttp import web

from service_core import ServiceError, export_text, local_page, need_text, new_id, now_ms


# Passwords are kept as salted scrypt hashes, "scrypt$<n>$<r>$<p>$<salt>$<hash>" (salt and hash in base64): the
# store holds every student's data and may be read by more than its owner ever meant, so it never holds a password
# anyone could use. The cost is stored with each hash, so that a later one can be raised without losing the old.
PASSWORD_SCHEME = "scrypt"
PASSWORD_COST = (2 ** 14, 8, 1)


def hash_password(password, salt=None, cost=PASSWORD_COST):
    n, r, p = cost
    salt = os.urandom(16) if salt is None else salt
    digest = hashlib.scrypt(password.encode("utf-8", "surrogatepass"), salt=salt, n=n, r=r, p=p,
                            maxmem=256 * 1024 * 1024, dklen=32)
    return "$".join([PASSWORD_SCHEME, str(n), str(r), str(p), base64.b64encode(salt).decode(),
                     base64.b64encode(digest).decode()])


def parsed_password_hash(stored):
    """((n, r, p), salt, digest) of a stored password hash, or None when the text is no such hash (a password
    from before passwords were hashed)."""
    parts = stored.split("$") if isinstance(stored, str) else []
    if len(parts) != 6 or parts[0] != PASSWORD_SCHEME:
        return None
    try:
        cost = tuple(int(x) for x in parts[1:4])
        salt, digest = base64.b64decode(parts[4], validate=True), base64.b64decode(parts[5], validate=True)
    except ValueError:
        return None
    if len(digest) != 32 or not salt or cost[0] < 2 or cost[0] & (cost[0] - 1) or min(cost) < 1:
        return None
    return cost, salt, digest


def password_matches(stored, password):
    """Whether the password is the one whose hash the store holds. A stored value that is no hash matches
    nothing: the store's clear-text passwords are hashed when it is opened."""
    parsed = parsed_password_hash(stored)
    if parsed is None or not isinstance(password, str):
        return False
    cost, salt, digest = parsed
    try:
        candidate = hash_password(password, salt, cost).rsplit("$", 1)[1]
    except (ValueError, MemoryError):
        return False
    return hmac.compare_digest(candidate, base64.b64encode(digest).decode())


async def password_matches_async(stored, password):
    """password_matches on a worker thread: a hash takes long enough to hold up the sessions' sockets."""
    return await asyncio.get_running_loop().run_in_executor(None, password_matches, stored, password)


async def hash_password_async(password):
    return await asyncio.get_running_loop().run_in_executor(None, hash_password, password)


def user_row(service, user):
    return service.store.one("SELECT * FROM users WHERE id = ?", user)


def login_reply(row):
    return {"userid": row["id"], "seckey": row["seckey"], "firstName": row["first_name"],
            "lastName": row["last_name"], "email": row["email"], "instructorRemote": row["instructor_remote"] or "",
            "firstTimeUser": False}


EMAIL_PATTERN = re.compile(r"[^@\s]+@[^@\s]+\.[^@\s]+")


def remote_id_valid(remote):
    """Eight hexadecimal digits whose fourth byte is the exclusive-or of the first three."""
    if not re.fullmatch(r"[0-9A-Fa-f]{8}", remote):
        return False
    b = [int(remote[i:i + 2], 16) for i in range(0, 8, 2)]
    return b[0] ^ b[1] ^ b[2] == b[3]


async def account_create(service, request, user, body):
    email = need_text(body, "email").strip().lower()
    password = need_text(body, "password")
    remote = str(body.get("instructorRemote", "")).upper()
    institution = str(body.get("institutionId", ""))
    # The service's own texts, which the account window shows at their fields.
    if not EMAIL_PATTERN.fullmatch(email):
        raise ServiceError(400, "Not a valid email address.")
    if len(password) < 8:
        raise ServiceError(400, "Password must be at least 8 characters.")
    if remote and not remote_id_valid(remote):
        raise ServiceError(400, "Not a valid remote ID")
    if institution and institution.upper() not in INSTITUTIONS_BY_ID:
        raise ServiceError(400, "Unknown institution")
    if service.store.one("SELECT id FROM users WHERE email = ?", email):
        raise ServiceError(400, "Email address already in use. Please try a different email.")
    uid, key = new_id(), new_id()
    hashed = await hash_password_async(password)
    # Another sign-up for the address may have come in while the password was hashed.
    if service.store.one("SELECT id FROM users WHERE email = ?", email):
        raise ServiceError(400, "Email address already in use. Please try a different email.")
    service.store.run("INSERT INTO users (id, seckey, email, password, first_name, last_name, instructor_remote, "
                      "institution_id, date_added) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", uid, key, email, hashed,
                      str(body.get("firstName", "")), str(body.get("lastName", "")), remote,
                      institution.upper(), now_ms())
    return login_reply(user_row(service, uid))


async def login(service, request, user, body):
    email = need_text(body, "email").strip().lower()
    row = service.store.one("SELECT * FROM users WHERE email = ?", email)
    if row is None or not await password_matches_async(row["password"], body.get("password")):
        # 400 is how the service says "no such account"; the application shows it as such.
        raise ServiceError(400, "Account not found")
    return login_reply(row)


async def password_reset(service, request, user, body):
    """Records the request and prints it, in place of the e-mail the online service sends."""
    email = need_text(body, "email").strip()
    if not EMAIL_PATTERN.fullmatch(email.lower()):
        raise ServiceError(400, "Not a valid email address.")
    service.store.run("INSERT INTO password_resets (email, date_requested) VALUES (?, ?)", email, now_ms())
    known = service.store.one("SELECT id FROM users WHERE email = ?", email.lower()) is not None
    print(f"local service: password reset requested for {email}" + ("" if known else " (no such account)"),
          flush=True)
    return {}


def seeded_institutions():
    """A few hundred made-up institutions with ids that stay the same from run to run."""
    places = ["Aberdale", "Ashford", "Bayview", "Bergen", "Brookfield", "Cedar Falls", "Clearwater", "Coimbra",
              "Dunmore", "Eastwick", "Elmhurst", "Fairhaven", "Glenwood", "Granite Bay", "Harbor City",
              "Highland", "Ironbridge", "Juniper", "Kingsbury", "Lakeside", "Maple Ridge", "Meadowbrook",
              "Northgate", "Oakland Hills", "Pinecrest", "Portsmouth", "Queensbury", "Riverside", "Rockport",
              "Silver Lake", "Springfield", "Stonebridge", "Summit", "Thornbury", "Valley Forge", "Westbrook",
              "Willow Creek", "Windermere", "Yorktown", "Zenith"]
    kinds = ["University of {}", "{} College", "{} Community College", "{} Institute of Technology",
             "{} State University", "{} School of Medicine", "{} Academy of Music"]
    names = [kind.format(place) for place in places for kind in kinds] + ["Local Institution"]
    return [{"name": name, "id": str(uuid.uuid5(uuid.NAMESPACE_URL, "kelo-institution:" + name)).upper()}
            for name in sorted(names)]


INSTITUTIONS = seeded_institutions()
INSTITUTIONS_BY_ID = {i["id"]: i for i in INSTITUTIONS}


async def search(service, request, user, body):
    if body.get("type") != "institute":
        raise ServiceError(400, "Only institutions can be searched")
    text = str(body.get("value", "")).strip().lower()
    try:
        limit = max(0, min(int(body.get("limit", 25)), 100))
    except (TypeError, ValueError):
        raise ServiceError(400, "\"limit\" is not a number")
    found = []
    if text:
        # Names that begin with the text first, then those that hold it elsewhere.
        starts = [i for i in INSTITUTIONS if i["name"].lower().startswith(text)]
        within = [i for i in INSTITUTIONS if text in i["name"].lower() and i not in starts]
        found = (starts + within)[:limit]
    # The account forms read the list as "institutions", the course window as "autoCompletions".
    return {"institutions": found, "autoCompletions": found}


def institution_name(institution_id):
    found = INSTITUTIONS_BY_ID.get(str(institution_id or "").upper())
    return found["name"] if found else "Local Institution"


async def profile(service, request, user, body):
    row = user_row(service, user)
    courses = service.store.one("SELECT COUNT(*) AS n FROM courses WHERE user_id = ?", user)["n"]
    return {"userid": row["id"], "dateAdded": row["date_added"], "firstName": row["first_name"],
            "lastName": row["last_name"], "email": row["email"], "institutionName": institution_name(row["institution_id"]),
            "institutionId": row["institution_id"] or "", "instructorRemote": row["instructor_remote"] or "",
            "seckey": row["seckey"], "courseCount": courses, "registeredClickers": []}


def profile_refusals(service, user, body):
    """The fields a profile edit may not take, each with the message the editor shows at it."""
    refused = {}
    email = str(body.get("email", "")).strip().lower()
    if "email" in body:
        if not EMAIL_PATTERN.fullmatch(email):
            refused["email"] = "Not a valid email address."
        elif service.store.one("SELECT id FROM users WHERE email = ? AND id != ?", email, user):
            refused["email"] = "Email address already in use. Please try a different email."
    remote = str(body.get("instructorRemote", ""))
    if remote and not remote_id_valid(remote):
        refused["instructorRemote"] = "Not a valid remote ID"
    institution = str(body.get("institutionId", ""))
    if institution and institution.upper() not in INSTITUTIONS_BY_ID:
        refused["institutionId"] = "This institution cannot be chosen."
    return refused


async def profile_update(service, request, user, body):
    refused = profile_refusals(service, user, body)
    if refused:
        raise ServiceError(422, "The profile was refused", refused)
    if "email" in body:
        body = dict(body, email=str(body["email"]).strip().lower())
    if "instructorRemote" in body:
        body = dict(body, instructorRemote=str(body["instructorRemote"]).upper())
    columns = {"firstName": "first_name", "lastName": "last_name", "email": "email",
               "instructorRemote": "instructor_remote", "institutionId": "institution_id"}
    for key, column in columns.items():
        if key in body:
            service.store.run(f"UPDATE users SET {column} = ? WHERE id = ?", str(body[key]), user)
    return await profile(service, request, user, body)


def avatar_png(digest):
    """A 5 x 5 pattern in a colour of the hash, mirrored left to right, as a 200 x 200 PNG."""
    colour = bytes.fromhex(digest[:6])
    cells = [[int(digest[6 + row * 3 + min(col, 4 - col)], 16) % 2 for col in range(5)] for row in range(5)]
    rows = []
    for y in range(200):
        line = bytearray(b"\0")
        for x in range(200):
            line += colour if cells[y // 40][x // 40] else b"\xf0\xf0\xf0"
        rows.append(bytes(line))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)

    header = struct.pack(">IIBBBBB", 200, 200, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


async def handle_avatar(request):
    """The avatar service: a picture for the hash of an instructor's e-mail address, 404 for any other."""
    digest = request.match_info["hash"].lower()
    for row in request.app["service"].store.all("SELECT email FROM users"):
        if hashlib.md5(export_text(row["email"]).strip().lower().encode()).hexdigest() == digest:
            return web.Response(body=avatar_png(digest), content_type="image/png")
    return web.Response(status=404, text="No picture for this address")


async def password_update(service, request, user, body):
    row = user_row(service, user)
    # The refusals name the field at fault, as the password window shows them there. The secret key stays, so a
    # signed-in client and its remembered credentials keep working with the new password.
    if not await password_matches_async(row["password"], body.get("old")):
        raise ServiceError(422, "The current password is wrong", {"old": "The current password is wrong."})
    new = body.get("new")
    if not isinstance(new, str) or len(new) < 8:
        raise ServiceError(422, "The new password is too short", {"new": "Password must be at least 8 characters."})
    if new != body.get("confirm"):
        raise ServiceError(422, "The new passwords differ", {"new": "Passwords do not match."})
    service.store.run("UPDATE users SET password = ? WHERE id = ?", await hash_password_async(new), user)
    return {}


async def autologin_token(service, request, user, body):
    token = new_id()
    service.launch_tokens[token.upper()] = user
    return {"token": token}


def need_lti_key(request):
    if not request.headers.get("Authorization", "").startswith("ApiKey "):
        raise ServiceError(401, "The LTI server needs its API key")


async def lti_token_lookup(service, request, user, body):
    need_lti_key(request)
    owner = service.launch_tokens.pop(request.match_info["token"].upper(), None)
    # Said in the output, so that a run shows how often a one-time link was sent.
    print(f"local service: web-launch token looked up: {'taken' if owner else 'unknown or used'}", flush=True)
    if owner is None:
        raise ServiceError(404, "Unknown or used sign-in token")
    service.pending_launches.add(owner)
    return {"userId": owner}


async def lti_autologin(service, request, user, body):
    need_lti_key(request)
    owner = str(body.get("userId", "")).upper() if isinstance(body, dict) else ""
    match = next((u for u in service.pending_launches if u.upper() == owner), None)
    if match is None:
        raise ServiceError(401, "No sign-in token was looked up for this user")
    service.pending_launches.discard(match)
    return login_reply(user_row(service, match))


async def user_settings(service, request, user, body):
    return {"allUserSettings": json.loads(user_row(service, user)["settings"])}


async def user_settings_update(service, request, user, body):
    settings = body.get("allUserSettings")
    if not isinstance(settings, dict):
        raise ServiceError(400, "\"allUserSettings\" is not an object")
    service.store.run("UPDATE users SET settings = ? WHERE id = ?", json.dumps(settings), user)
    return {}


async def handle_avatar_site(request):
    """The avatar service's public site (KELO_AVATAR_URL), where an instructor would change the picture."""
    return local_page("Pictures (local service)", "The local service draws each instructor's picture from the "
                      "e-mail address; it cannot be changed here.")
