"""Shared by every part of the local service: identifiers, refusals, the JSON of requests and replies, the
values the store holds, and the service's look-ups of what a signed-in instructor owns.
"""

import decimal
import json
import math
import os
import re
import time
import uuid

from aiohttp import web

import service_wire


MULTIPLE_CHOICE = 1
NUMERIC = 2
TARGET = 5


DEFAULT_SCORES = {"participantEarnPoints": 1.0, "participantDropSelection": 0,
                  "pointsCorrectResponse": 1, "pointsResponding": 1}


def now_ms():
    return int(time.time() * 1000)


def new_id():
    return str(uuid.uuid4()).upper()


def canonical(text):
    """The identifier's canonical text (upper case), or None when the text is no identifier."""
    try:
        return str(uuid.UUID(str(text))).upper()
    except (ValueError, TypeError, AttributeError):
        return None


class ServiceError(Exception):
    """A request the service refuses: becomes {"error": {"desc": ...}} with the status, or the reply body given
    (the password change names the field it refuses: {"old": text} or {"new": text})."""

    def __init__(self, status, desc, body=None):
        super().__init__(desc)
        self.status = status
        self.desc = desc
        self.body = body

    def reply(self):
        return self.body if self.body is not None else error_body(self.desc)


def error_body(desc):
    return {"error": {"desc": desc}}


def private_file(path):
    """Creates the file for its owner alone (0600), or takes an existing one back to that whatever the umask or an
    earlier version left: the store and the class record hold the students' names, e-mails and answers. A record
    sent elsewhere than to a file (/dev/null, a terminal, a pipe) is the system's and keeps its mode."""
    if os.path.exists(path) and not os.path.isfile(path):
        return
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    try:
        os.fchmod(fd, 0o600)
    finally:
        os.close(fd)


def export_text(value):
    """A stored value as an export's text: NULL is empty, bytes a store was handed are read as UTF-8, any other
    kind is its text. A column holds whatever was put into it, so an export reads no kind for granted."""
    if value is None:
        return ""
    if isinstance(value, bytes):
        return value.decode("utf-8", errors="replace")
    return str(value)


def json_number(points):
    """Decimal points as the JSON number that writes them shortest and exact: 2.6, 0.3, 5 (not
    0.30000000000000004, as binary addition would make it); None for one beyond what a number holds."""
    if points == points.to_integral_value() and abs(points) < 2 ** 53:
        return int(points)
    value = float(points)
    return value if math.isfinite(value) else None


def decimal_text(points):
    """Decimal points as the JSON number text that holds every digit: what a gradebook cell writes (5, 2.6,
    1000000123456789.32345679; never 5.0, never rounded to the 17 digits of a binary float). A whole number
    beyond a 64-bit integer is written with an exponent, which a reader of integers takes as a real rather
    than refusing it; None for points beyond what a binary float holds, which a reader could not take."""
    if not math.isfinite(float(points)):
        return None
    points = points.normalize()
    if points == points.to_integral_value():
        return str(int(points)) if abs(points) < 2 ** 63 else str(points)
    return format(points, "f")


def finite_values(value, numbers):
    """The value with every number that is not finite (a store of an earlier version may hold one) as null, and
    each decimal as a mark for its number text, which is kept in numbers."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, decimal.Decimal):
        text = decimal_text(value) if value.is_finite() else None
        if text is None:
            return None
        numbers.append(text)
        return numbers.mark(len(numbers) - 1)
    if isinstance(value, dict):
        return {k: finite_values(v, numbers) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [finite_values(v, numbers) for v in value]
    return value


class NumberTexts(list):
    """Decimal number texts awaiting their place in a JSON text. Each stands there as a string mark that no value
    can hold (it carries a fresh random token), so that the encoder, which writes every real through a binary
    float, writes the mark and the mark is then replaced by the text."""

    def __init__(self):
        super().__init__()
        self.token = uuid.uuid4().hex

    def mark(self, index):
        return f"{self.token}:{index}"

    def fill(self, text):
        return re.sub(f'"{self.token}:([0-9]+)"', lambda m: self[int(m.group(1))], text)


def reply_json(value, **options):
    """A reply's or an export's JSON: a value the store held as bytes goes out as its text, not as a fault, and a
    number that is not finite as null, since JSON has no such number."""
    numbers = NumberTexts()
    text = json.dumps(finite_values(value, numbers), default=export_text, allow_nan=False, **options)
    return numbers.fill(text) if numbers else text


def stored_json(text, fallback):
    """A JSON column's value, or the fallback when it holds nothing or no JSON of that kind."""
    try:
        value = json.loads(text) if text else fallback
    except (TypeError, ValueError):
        return fallback
    return value if isinstance(value, type(fallback)) else fallback


class ServiceCore:
    """The service's store and live state, and the look-ups every operation makes: who signed the request, and
    what that instructor owns."""

    def __init__(self, store, class_rate, offer_update=False):
        self.store = store
        self.offer_update = offer_update
        # One-time web-launch tokens -> user id; a look-up turns a token into a pending sign-in.
        self.launch_tokens = {}
        self.pending_launches = set()
        self.class_rate = class_rate
        self.live = {}             # session id -> LiveSession
        self.class_record = None   # the file each answer from the class's devices is appended to, if any

    def secret_key(self, user_id):
        row = self.store.one("SELECT seckey FROM users WHERE id = ?", user_id)
        return uuid.UUID(row["seckey"]).bytes if row else None

    def signed_user(self, request, body):
        verdict = service_wire.signature_verdict(self.secret_key, request, body)
        if verdict != "valid":
            raise ServiceError(401, "Not signed in" if verdict == "unsigned" else f"Refused: {verdict}")
        return service_wire.vnry_user(request)

    def owned(self, kind, sql, user, ident):
        """The row of the instructor's own course, session or question of that id; 404 for any other id, the
        instructor's or not, so that another instructor's data is not even named."""
        key = canonical(ident)
        row = key and self.store.one(sql, key, user)
        if not row:
            raise ServiceError(404, f"Unknown {kind} {ident}")
        return row

    def owned_course(self, user, course_id):
        return self.owned("course", "SELECT * FROM courses WHERE id = ? AND user_id = ?", user, course_id)

    def owned_session(self, user, session_id):
        return self.owned("session", "SELECT * FROM sessions WHERE id = ? AND user_id = ?", user, session_id)

    def owned_question(self, user, question_id):
        return self.owned("question", "SELECT q.* FROM questions q JOIN sessions s ON s.id = q.session_id "
                          "WHERE q.id = ? AND s.user_id = ?", user, question_id)


def refuse_non_finite(text):
    raise ServiceError(400, f"The request body holds {text}, which is no number")


def finite_float(text):
    value = float(text)
    if not math.isfinite(value):
        refuse_non_finite(text)
    return value


def finite_int(text):
    value = int(text)
    try:
        float(value)
    except OverflowError:
        refuse_non_finite("a number too large for points")
    return value


def json_body(body):
    """A request's JSON object. Numbers are finite: NaN, Infinity and a literal beyond double range (1e999) are
    refused, as JSON has no such numbers, so that nothing stored makes an export that is no JSON or a gradebook
    cell that is no number."""
    if not body:
        return {}
    try:
        value = json.loads(body, parse_constant=refuse_non_finite, parse_float=finite_float, parse_int=finite_int)
    except ValueError:
        raise ServiceError(400, "The request body is not valid JSON")
    if not isinstance(value, dict):
        raise ServiceError(400, "The request body is not a JSON object")
    return value


def need_text(body, key):
    value = body.get(key)
    if not isinstance(value, str) or not value:
        raise ServiceError(400, f"\"{key}\" is missing")
    return value


def query(request, key):
    value = request.query.get(key)
    if value is None:
        raise ServiceError(400, f"The query has no \"{key}\"")
    return value


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def local_page(title, text):
    return web.Response(text=f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{title}</title></head>"
                             f"<body><h1>{title}</h1><p>{text}</p></body></html>", content_type="text/html")
