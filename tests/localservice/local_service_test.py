#!/usr/bin/python3
"""The local service on loopback, driven the way the client drives it: signed REST requests, the
session socket, the gateway's vote batches, exports, and the replies to bad input.

Run with /usr/bin/python3 (Debian's python3-aiohttp); ctest runs it.
"""

import asyncio
import base64
import contextlib
import csv
import decimal
import email.utils
import hashlib
import hmac
import io
import json
import math
import os
import signal
import sqlite3
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import unittest.mock
import uuid

import aiohttp

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SERVICE = os.path.join(ROOT, "localservice", "local_service.py")
sys.path.insert(0, os.path.join(ROOT, "localservice"))
sys.path.insert(0, os.path.join(ROOT, "moviraapi", "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import process_groups  # noqa: E402
from service_wire import parse_socket_message, socket_message  # noqa: E402
import accounts  # noqa: E402
import courses  # noqa: E402
import exports  # noqa: E402
import records  # noqa: E402
import service_core  # noqa: E402
import service_store  # noqa: E402
import updates  # noqa: E402


class LocalService:
    """One local service process over a database file; restartable."""

    def __init__(self, db, class_rate=0, options=()):
        self.db = db
        self.class_rate = class_rate
        self.options = list(options)
        self.process = None
        self.port = None

    def start(self):
        port_file = self.db + ".port"
        if os.path.exists(port_file):
            os.remove(port_file)
        self.process = process_groups.popen(["/usr/bin/python3", SERVICE, "--port", "0", "--db", self.db,
                                             "--class-rate", str(self.class_rate), "--port-file", port_file]
                                            + self.options,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 30
        while not os.path.exists(port_file):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the local service did not start: " + self.process.stderr.read())
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read())

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        out, err = self.process.communicate(timeout=30)
        return out, err

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"


def signed_headers(credentials, method, body=None, content_type=None):
    """The client's headers and VNRY signature for one request."""
    headers = {"Date": email.utils.formatdate(usegmt=True), "Client-Tag": "local-service-test"}
    md5 = ""
    if body is not None:
        md5 = base64.b64encode(hashlib.md5(body).digest()).decode()
        headers["Content-MD5"] = md5
    headers["Content-Length"] = str(len(body or b""))
    if content_type:
        headers["Content-Type"] = content_type
    text = ",".join([method, md5, content_type or "", headers["Content-Length"], headers["Date"]])
    key = uuid.UUID(credentials["seckey"]).bytes
    signature = base64.b64encode(hmac.new(key, text.encode(), hashlib.sha1).digest()).decode()
    user = base64.b64encode(uuid.UUID(credentials["userid"]).bytes).decode()
    headers["Authorization"] = f"VNRY {user}:{signature}"
    return headers


class SessionSocket:
    """A polling session's socket as the client opens it: requests with their replies, and the pushes that come
    meanwhile, in order."""

    def __init__(self, test, ws):
        self.test = test
        self.ws = ws
        self.pushes = []
        self.replies = {}

    async def read_one(self):
        header, payload = parse_socket_message((await self.ws.receive()).data)
        if header.get("method") == "RESP":
            self.replies[header.get("request-id")] = (header["status"], json.loads(payload))
        else:
            self.pushes.append((header["resource"][0], json.loads(payload)))

    async def request(self, method, resource, body=None):
        rid = str(uuid.uuid4()).upper()
        await self.ws.send_bytes(socket_message({"method": method, "resource": resource, "request-id": rid},
                                                None if body is None else json.dumps(body).encode()))
        while rid not in self.replies:
            await self.read_one()
        return self.replies.pop(rid)

    async def wait_for(self, what, condition, timeout=30):
        """Reads pushes until condition(pushes) holds."""
        async def go():
            while not condition(self.pushes):
                await self.read_one()
        try:
            await asyncio.wait_for(go(), timeout)
        except asyncio.TimeoutError:
            self.test.fail(f"timed out waiting for {what}")

    async def read_for(self, seconds):
        """Collects what comes within the given time."""
        try:
            await asyncio.wait_for(self._read_forever(), seconds)
        except asyncio.TimeoutError:
            pass

    async def _read_forever(self):
        while True:
            await self.read_one()

    def answers(self, question_id):
        return [body for resource, body in self.pushes if resource == "answer" and body["questionId"] == question_id]


class ServiceTestCase(unittest.TestCase):
    """A local service of its own for each test, signed in as the seeded instructor."""
    class_rate = 0
    options = ()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.service = LocalService(os.path.join(self.dir.name, "service.db"), self.class_rate, self.options)
        self.service.start()
        self.loop = asyncio.new_event_loop()
        self.http = self.loop.run_until_complete(self.make_session())
        self.credentials = self.call("PUT", "vantry/v2/account/login",
                                     {"email": "instructor@kelo.local", "password": "kelo-local"}, signed=False)[1]

    def tearDown(self):
        self.loop.run_until_complete(self.http.close())
        self.loop.close()
        if self.service.process.poll() is None:
            self.service.stop()
        self.dir.cleanup()

    async def make_session(self):
        return aiohttp.ClientSession()

    def call(self, method, path, body=None, **options):
        """(status, parsed JSON or bytes) of one request."""
        return self.loop.run_until_complete(self.call_async(method, path, body, **options))

    async def call_async(self, method, path, body=None, signed=True, raw=None, content_type="text/json",
                         headers=None):
        """call, from inside the test's event loop."""
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        all_headers = signed_headers(self.credentials, method, data, content_type if data is not None else None) \
            if signed else {"Content-Type": content_type}
        all_headers.update(headers or {})
        async with self.http.request(method, self.service.url(path), data=data, headers=all_headers) as r:
            payload = await r.read()
            if r.content_type in ("application/json", "text/json"):
                return r.status, json.loads(payload)
            return r.status, payload

    def first_course(self):
        status, reply = self.call("GET", "vantry/v7/account/course/")
        self.assertEqual(status, 200)
        return reply["courses"][0]

    def open_socket(self, course, session_id, work, reopen=False, quiz=False):
        """Opens (or reopens) a polling session's socket, or with quiz joins the course's open quiz as its
        instructor, and runs work(socket) (a coroutine function) with it."""
        async def go():
            path = f"vantry/v1/session/quizadmin/join/{course['id']}" if quiz else \
                f"vantry/v1/session/reopen/{session_id}" if reopen else \
                f"vantry/v2/session/course/create/{session_id}?courseId={course['id']}&utcOffset=00:00"
            headers = signed_headers(self.credentials, "GET")
            headers.update({"KELO-WS-ACK": "false", "KELO-WS-VER": "3"})
            async with self.http.ws_connect(self.service.url(path), headers=headers,
                                            protocols=("com.talwerk.vantry",)) as ws:
                return await work(SessionSocket(self, ws))
        return self.loop.run_until_complete(go())

    async def post_votes(self, session_id, course, question_id, votes, question_type="1", batch_id=None):
        """(status, reply) of a vote batch of the gateway: (remote id, text) each; with batch_id, the batch's
        identity header."""
        events = [{"eventType": "129", "eventTimestamp": "1", "eventDataMessages": [
            {"label": "student_vote_string.remote_id", "value": remote},
            {"label": "student_vote_string.vote_string", "value": text}]} for remote, text in votes]
        batch = {"sessionId": session_id, "sessionOther": course["id"], "sessionType": "2",
                 "authToken": "Q7mTx3RpLk9WcZe", "questionId": question_id, "questionTypeId": question_type,
                 "gatewayEvents": events}
        return await self.call_async("POST", "vantry/v1/clicker/session/process", batch, signed=False,
                                     content_type="application/json",
                                     headers={"Kelo-Batch-Id": batch_id} if batch_id else None)

    def create_quiz(self, course, questions):
        status, created = self.call("PUT", "vantry/v1/session/quiz/create",
                                    {"quiz": {"name": "Quiz", "courseId": course["id"], "numberOfQuestions": questions,
                                              "pointsPerQuestion": 1, "defaultQuestionType": 1}})
        self.assertEqual(status, 200, created)
        info = self.call("GET", f"vantry/v2/session/info/{created['id']}")[1]
        return created["id"], [q["id"] for q in sorted(info["questions"], key=lambda q: q["questionNumber"])]

    def stored_answers(self, question_id):
        """(user id, answer, date) of each stored answer of the question, straight from the service's store."""
        db = sqlite3.connect(f"file:{self.service.db}?mode=ro", uri=True)
        try:
            return db.execute("SELECT user_id, answer, date_added FROM answers WHERE question_id = ? ORDER BY id",
                              (question_id,)).fetchall()
        finally:
            db.close()

    def run_session(self, course, votes):
        """Opens a polling session over the socket, asks one question, posts the votes as the gateway
        does (remote id, text) and ends the session; returns (session id, question id, pushes)."""
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()

        async def go():
            path = f"vantry/v2/session/course/create/{session_id}?courseId={course['id']}&utcOffset=00:00"
            headers = signed_headers(self.credentials, "GET")
            headers.update({"KELO-WS-ACK": "false", "KELO-WS-VER": "3"})
            async with self.http.ws_connect(self.service.url(path), headers=headers,
                                            protocols=("com.talwerk.vantry",)) as ws:
                async def request(method, resource, body=None):
                    rid = str(uuid.uuid4()).upper()
                    await ws.send_bytes(socket_message({"method": method, "resource": resource, "request-id": rid},
                                                       None if body is None else json.dumps(body).encode()))
                    while True:
                        header, payload = parse_socket_message((await ws.receive()).data)
                        if header.get("method") == "RESP" and header.get("request-id") == rid:
                            return header["status"], json.loads(payload)
                        pushes.append((header["resource"][0], json.loads(payload)))

                pushes = []
                status, _ = await request("PUT", ["question", question_id],
                                          {"id": question_id, "sessionId": session_id, "questionType": 1,
                                           "answerLengthLimit": 0, "answerSignificant": 0})
                self.assertEqual(status, 200)
                events = [{"eventType": "129", "eventTimestamp": "1", "eventDataMessages": [
                    {"label": "student_vote_string.remote_id", "value": remote},
                    {"label": "student_vote_string.vote_string", "value": text}]} for remote, text in votes]
                batch = {"sessionId": session_id, "sessionOther": course["id"], "sessionType": "2",
                         "authToken": "Q7mTx3RpLk9WcZe", "questionId": question_id, "questionTypeId": "1",
                         "gatewayEvents": events}
                async with self.http.post(self.service.url("vantry/v1/clicker/session/process"),
                                          json=batch) as r:
                    self.assertEqual(r.status, 200)
                self.assertEqual((await request("PUT", ["endQuestion", question_id]))[0], 200)
                self.assertEqual((await request("PUT", ["session", "end", session_id]))[0], 200)
                return pushes
        return session_id, question_id, self.loop.run_until_complete(go())


class LocalServiceTest(ServiceTestCase):
    def test_bad_input_gets_error_replies_and_loses_nothing(self):
        course = self.first_course()
        roster_before = self.call("GET", f"vantry/v4/roster/course/{course['id']}")
        self.assertEqual(roster_before[0], 200)
        good = signed_headers(self.credentials, "GET")
        wrong_key = dict(self.credentials, seckey=str(uuid.uuid4()))
        cases = [
            ("unsigned", "GET", "vantry/v7/account/course/", dict(signed=False), 401),
            ("signed with another key", "GET", "vantry/v7/account/course/",
             dict(headers={"Authorization": signed_headers(wrong_key, "GET")["Authorization"]}), 401),
            ("signature of another method", "PUT", "vantry/v2/profile",
             dict(body={"firstName": "X"}, headers={"Authorization": good["Authorization"]}), 401),
            ("body changed after signing", "PUT", "vantry/v2/profile",
             dict(raw=b'{"firstName": "Y"}', headers={"Content-MD5": "AAAAAAAAAAAAAAAAAAAAAA=="}), 401),
            ("malformed JSON", "PUT", "vantry/v6/account/course/create", dict(raw=b'{"name": '), 400),
            ("JSON that is no object", "PUT", "vantry/v6/account/course/create", dict(raw=b'[1, 2]'), 400),
            ("course without a name", "PUT", "vantry/v6/account/course/create", dict(body={"term": "T"}), 400),
            ("unknown course", "GET", f"vantry/v4/roster/course/{uuid.uuid4()}", {}, 404),
            ("course id that is no identifier", "GET", "vantry/v4/course/info?id=not-an-id", {}, 404),
            ("query without its id", "GET", "vantry/v3/course/session/history", {}, 400),
            ("unknown session", "GET", f"vantry/v2/session/info/{uuid.uuid4()}", {}, 404),
            ("unknown operation", "GET", "vantry/v1/nothing/here", {}, 404),
            ("wrong password", "PUT", "vantry/v2/account/login",
             dict(body={"email": "instructor@kelo.local", "password": "x"}, signed=False), 400),
            ("unknown account", "PUT", "vantry/v2/account/login",
             dict(body={"email": "nobody@kelo.local", "password": "x"}, signed=False), 400),
            ("web-launch token without the LTI key", "GET", "kelo/lti/v1/account/autologintoken/ABC",
             dict(signed=False), 401),
            ("unknown web-launch token", "GET", "kelo/lti/v1/account/autologintoken/ABC",
             dict(signed=False, headers={"Authorization": "ApiKey k"}), 404),
            ("LTI sign-in without a looked-up token", "POST", "kelo/lti/v1/account/autologin",
             dict(body={"userId": str(uuid.uuid4())}, signed=False, headers={"Authorization": "ApiKey k"}), 401),
            ("vote batch without the gateway token", "POST", "vantry/v1/clicker/session/process",
             dict(body={"sessionId": course["id"]}, signed=False, content_type="application/json"), 401),
            ("vote batch for an unknown session", "POST", "vantry/v1/clicker/session/process",
             dict(body={"authToken": "Q7mTx3RpLk9WcZe", "sessionId": str(uuid.uuid4())}, signed=False,
                  content_type="application/json"), 404),
            ("gradebook of an unknown session", "GET", f"vantry/v1/session/gradebook/{uuid.uuid4()}?format=csv",
             {}, 404),
            ("sessions export in an unknown format", "POST", "vantry/v1/gradebook/export/sessions",
             dict(body={"format": "pdf", "course": course["id"], "sessions": []}), 400),
        ]
        for name, method, path, options, expected in cases:
            with self.subTest(name):
                status, reply = self.call(method, path, **options)
                self.assertEqual(status, expected, reply)
                self.assertIsInstance(reply["error"]["desc"], str)
                self.assertTrue(reply["error"]["desc"])
        self.assertIsNone(self.service.process.poll(), "the service stopped")
        self.assertEqual(self.call("GET", f"vantry/v4/roster/course/{course['id']}"), roster_before)
        self.assertEqual(self.call("GET", "vantry/v3/profile")[1]["firstName"], "Ada")

    def test_institutions_are_searched_and_a_new_account_signs_in_with_its_pick(self):
        status, reply = self.call("POST", "vantry/v1/search",
                                  {"type": "institute", "value": "berg", "limit": 25}, signed=False)
        self.assertEqual(status, 200, reply)
        names = [i["name"] for i in reply["institutions"]]
        self.assertTrue(names and len(names) <= 25, names)
        self.assertTrue(all("berg" in n.lower() for n in names), names)
        self.assertTrue(names[0].lower().startswith("berg"), names)
        self.assertEqual(len(self.call("POST", "vantry/v1/search", {"type": "institute", "value": "o", "limit": 25},
                                       signed=False)[1]["institutions"]), 25)
        self.assertEqual(reply["autoCompletions"], reply["institutions"])
        picked = reply["institutions"][0]

        account = {"email": "grace@kelo.local", "password": "compiler", "firstName": "Grace",
                   "lastName": "Hopper", "institutionId": picked["id"]}
        refusals = [
            ("invalid e-mail", {"email": "grace@"}, "Not a valid email address."),
            ("short password", {"password": "1234567"}, "Password must be at least 8 characters."),
            ("remote id off by one", {"instructorRemote": "A1B2C3D1"}, "Not a valid remote ID"),
            ("e-mail in use", {"email": "Instructor@kelo.local"},
             "Email address already in use. Please try a different email."),
        ]
        for name, change, desc in refusals:
            with self.subTest(name):
                status, reply = self.call("PUT", "vantry/v2/account/create/facilitator", dict(account, **change),
                                          signed=False)
                self.assertEqual(status, 400, reply)
                self.assertEqual(reply["error"]["desc"], desc)
        status, created = self.call("PUT", "vantry/v2/account/create/facilitator", account, signed=False)
        self.assertEqual(status, 200, created)
        self.credentials = created
        status, profile = self.call("GET", "vantry/v3/profile")
        self.assertEqual(status, 200, profile)
        self.assertEqual((profile["firstName"], profile["institutionName"]), ("Grace", picked["name"]))
        self.assertEqual(profile["instructorRemote"], "")
        status, login = self.call("PUT", "vantry/v2/account/login",
                                  {"email": "grace@kelo.local", "password": "compiler"}, signed=False)
        self.assertEqual((status, login["userid"]), (200, created["userid"]))

    def test_profile_edits_are_kept_or_refused_by_field_and_the_avatar_follows_the_email(self):
        status, before = self.call("GET", "vantry/v3/profile")
        self.assertEqual(status, 200, before)
        refusals = [
            ("bad e-mail", {"email": "nobody"}, "email"),
            ("bad remote id", {"instructorRemote": "ZZZZZZZZ"}, "instructorRemote"),
            ("unknown institution", {"institutionId": str(uuid.uuid4())}, "institutionId"),
        ]
        for name, body, field in refusals:
            with self.subTest(name):
                status, reply = self.call("PUT", "vantry/v2/profile", body)
                self.assertEqual(status, 422, reply)
                self.assertIn(field, reply)
        self.assertEqual(self.call("GET", "vantry/v3/profile")[1]["email"], before["email"])

        status, after = self.call("PUT", "vantry/v2/profile", {"firstName": "Ada", "email": " Ada@Kelo.Local "})
        self.assertEqual(status, 200, after)
        self.assertEqual((after["firstName"], after["email"]), ("Ada", "ada@kelo.local"))
        self.assertEqual(self.call("GET", "vantry/v3/profile")[1]["firstName"], "Ada")

        def avatar(email):
            digest = hashlib.md5(email.encode()).hexdigest()
            return self.call("GET", f"avatar/{digest}?s=200&d=404", signed=False)
        status, picture = avatar("ada@kelo.local")
        self.assertEqual(status, 200)
        self.assertTrue(picture.startswith(b"\x89PNG"))
        self.assertEqual(avatar(before["email"])[0], 404)

    def test_a_password_reset_is_recorded_and_printed(self):
        self.assertEqual(self.call("PUT", "vantry/v1/account/password/reset", {"email": "not-an-address"},
                                   signed=False), (400, {"error": {"desc": "Not a valid email address."}}))
        self.assertEqual(self.call("PUT", "vantry/v1/account/password/reset", {"email": "Instructor@Kelo.local"},
                                   signed=False), (200, {}))
        out, _ = self.service.stop()
        self.assertIn("password reset requested for Instructor@Kelo.local", out)
        with sqlite3.connect(self.service.db) as db:
            self.assertEqual(db.execute("SELECT email FROM password_resets").fetchall(), [("Instructor@Kelo.local",)])

    def test_a_changed_password_signs_in_and_the_old_one_no_longer_does(self):
        def change(old, new, confirm=None):
            return self.call("PUT", "vantry/v1/password",
                             {"old": old, "new": new, "confirm": new if confirm is None else confirm})
        refusals = [
            ("wrong old password", ("wrong", "new-secret"), {"old": "The current password is wrong."}),
            ("short new password", ("kelo-local", "short"), {"new": "Password must be at least 8 characters."}),
            ("differing confirmation", ("kelo-local", "new-secret", "other"), {"new": "Passwords do not match."}),
        ]
        for name, args, reply in refusals:
            with self.subTest(name):
                self.assertEqual(change(*args), (422, reply))
        self.assertEqual(change("kelo-local", "new-secret"), (200, {}))

        def login(password):
            return self.call("PUT", "vantry/v2/account/login", {"email": "instructor@kelo.local", "password": password},
                             signed=False)
        self.assertEqual(login("kelo-local")[0], 400)
        status, reply = login("new-secret")
        self.assertEqual(status, 200, reply)
        # The remembered credentials stay good: the key did not change.
        self.assertEqual((reply["userid"], reply["seckey"]), (self.credentials["userid"], self.credentials["seckey"]))
        self.assertEqual(self.call("GET", "vantry/v3/profile")[0], 200)

    def test_passwords_are_kept_as_salted_hashes_and_clear_ones_are_hashed_on_start(self):
        def stored():
            db = sqlite3.connect(f"file:{self.service.db}?mode=ro", uri=True)
            try:
                return dict(db.execute("SELECT email, password FROM users"))
            finally:
                db.close()

        def login(email, password):
            return self.call("PUT", "vantry/v2/account/login", {"email": email, "password": password},
                             signed=False)[0]
        for email in ("one@kelo.local", "two@kelo.local"):
            status, reply = self.call("PUT", "vantry/v2/account/create/facilitator",
                                      {"email": email, "password": "same-secret"}, signed=False)
            self.assertEqual(status, 200, reply)
        kept = stored()
        self.assertEqual(len(kept), 3)
        for email, value in kept.items():
            with self.subTest(email):
                self.assertTrue(value.startswith("scrypt$"), value)
                self.assertNotIn("secret", value)
                self.assertNotIn("kelo-local", value)
        self.assertNotEqual(kept["one@kelo.local"], kept["two@kelo.local"], "each hash has its own salt")
        self.assertEqual(self.call("PUT", "vantry/v1/password", {"old": "kelo-local", "new": "changed-secret",
                                                                 "confirm": "changed-secret"}), (200, {}))
        self.assertTrue(stored()["instructor@kelo.local"].startswith("scrypt$"))
        cases = [("instructor@kelo.local", "changed-secret", 200), ("instructor@kelo.local", "kelo-local", 400),
                 ("one@kelo.local", "same-secret", 200), ("two@kelo.local", "same-secret", 200),
                 ("one@kelo.local", kept["one@kelo.local"], 400), ("one@kelo.local", "", 400)]
        for email, password, status in cases:
            with self.subTest(email=email, password=password):
                self.assertEqual(login(email, password), status)

        # A store of an earlier version holds its passwords as they were typed: they are hashed when it opens,
        # and sign in as before.
        self.service.stop()
        with sqlite3.connect(self.service.db) as db:
            db.execute("UPDATE users SET password = 'kelo-local' WHERE email = 'instructor@kelo.local'")
            db.execute("UPDATE users SET password = ? WHERE email = 'one@kelo.local'", (b"clear-bytes",))
        self.service.start()
        migrated = stored()
        self.assertTrue(all(value.startswith("scrypt$") for value in migrated.values()), migrated)
        self.assertEqual(migrated["two@kelo.local"], kept["two@kelo.local"], "a hash is not hashed again")
        cases = [("instructor@kelo.local", "kelo-local", 200), ("instructor@kelo.local", "changed-secret", 400),
                 ("one@kelo.local", "clear-bytes", 200), ("two@kelo.local", "same-secret", 200)]
        for email, password, status in cases:
            with self.subTest("migrated", email=email, password=password):
                self.assertEqual(login(email, password), status)

    def test_the_store_and_the_class_record_are_for_their_owner_alone(self):
        import movira_station
        record = os.path.join(self.dir.name, "class.jsonl")
        self.service.stop()
        umask = os.umask(0o022)
        try:
            # Files an earlier version left readable by all.
            station_records = [os.path.join(self.dir.name, "station.jsonl"), os.path.join(self.dir.name, "old.jsonl")]
            for path in (self.service.db, self.service.db + "-wal", record, station_records[1]):
                with open(path, "a"):
                    pass
                os.chmod(path, 0o644)
            self.service = LocalService(self.service.db, options=("--class-record", record))
            self.service.start()
            fresh = LocalService(os.path.join(self.dir.name, "new", "service.db"),
                                 options=("--class-record", os.path.join(self.dir.name, "new.jsonl")))
            fresh.start()
            try:
                for path in station_records:
                    movira_station.Record(path).took("00014A4B", None, "a")
                files = [self.service.db, self.service.db + "-wal", self.service.db + "-shm", record, fresh.db,
                         fresh.db + "-wal", fresh.db + "-shm", os.path.join(self.dir.name, "new.jsonl")]
                for path in files + station_records:
                    with self.subTest(path=os.path.relpath(path, self.dir.name)):
                        self.assertEqual(oct(os.stat(path).st_mode & 0o777), oct(0o600))
                self.assertEqual(oct(os.stat(os.path.dirname(fresh.db)).st_mode & 0o777), oct(0o700))
            finally:
                fresh.stop()
            # A record sent elsewhere than to a file (here a pipe, read meanwhile; as much /dev/null or a terminal)
            # is the system's: its mode stays as it was.
            pipe = os.path.join(self.dir.name, "pipe")
            os.mkfifo(pipe, 0o644)
            reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
            piped = LocalService(os.path.join(self.dir.name, "piped.db"), options=("--class-record", pipe))
            try:
                piped.start()
                movira_station.Record(pipe).took("00014A4B", None, "a")
                self.assertEqual(oct(os.stat(pipe).st_mode & 0o777), oct(0o644))
            finally:
                piped.stop()
                os.close(reader)
        finally:
            os.umask(umask)

    def test_a_web_launch_token_signs_in_once(self):
        status, issued = self.call("POST", "vantry/v1/account/autologintoken", body={})
        self.assertEqual(status, 200, issued)
        token = issued["token"]
        lti = dict(signed=False, headers={"Authorization": "ApiKey k"}, content_type="application/json")
        status, looked_up = self.call("GET", f"kelo/lti/v1/account/autologintoken/{token}", **lti)
        self.assertEqual(status, 200, looked_up)
        status, reply = self.call("POST", "kelo/lti/v1/account/autologin", body=looked_up, **lti)
        self.assertEqual(status, 200, reply)
        self.assertEqual((reply["userid"], reply["seckey"]), (self.credentials["userid"], self.credentials["seckey"]))
        self.assertEqual(self.call("GET", f"kelo/lti/v1/account/autologintoken/{token}", **lti)[0], 404)
        self.assertEqual(self.call("POST", "kelo/lti/v1/account/autologin", body=looked_up, **lti)[0], 401)

    def test_the_archived_course_is_listed_and_unarchived(self):
        status, reply = self.call("GET", "vantry/v7/account/course/")
        self.assertEqual(status, 200)
        archived = [c for c in reply["courses"] if "dateArchived" in c]
        self.assertEqual([c["courseId"] for c in archived], ["AST-090"])
        course_id = archived[0]["id"]
        self.assertEqual(self.call("PUT", f"vantry/v7/account/course/unarchive/{course_id}", body={})[0], 200)
        # The client reads the course back as it stands after the change.
        status, record = self.call("GET", f"vantry/v4/course/info?id={course_id}")
        self.assertEqual(status, 200, record)
        self.assertNotIn("dateArchived", record)
        status, reply = self.call("GET", "vantry/v7/account/course/")
        self.assertFalse([c for c in reply["courses"] if "dateArchived" in c])
        # The local service's own switch archives it again, as the online service's web pages do.
        self.assertEqual(self.call("POST", "local/course/archive", {"id": course_id.lower()}, signed=False)[0], 200)
        status, record = self.call("GET", f"vantry/v4/course/info?id={course_id}")
        self.assertIn("dateArchived", record)
        for bad in ({}, {"id": "no id"}, {"id": "00000000-0000-0000-0000-000000000000"}):
            self.assertIn(self.call("POST", "local/course/archive", bad, signed=False)[0], (400, 404), bad)

    def test_a_past_poll_and_quiz_open_with_their_questions_and_a_deleted_course_stays_deleted(self):
        courses = self.call("GET", "vantry/v7/account/course/")[1]["courses"]
        biology = next(c for c in courses if c["courseId"] == "BIO-110")
        history = self.call("GET", f"vantry/v3/course/session/history?id={biology['id']}")[1]["sessions"]
        self.assertEqual(sorted((s["type"], s["questionCount"], "endDate" in s) for s in history),
                         [(2, 3, True), (3, 3, True)])
        poll = next(s for s in history if s["type"] == 2)
        quiz = next(s for s in history if s["type"] == 3)
        # What a past poll loads: its score settings and its questions with the class's answers.
        status, settings = self.call("GET", f"vantry/v1/scoring/settings/session?id={poll['id']}")
        self.assertEqual(status, 200, settings)
        self.assertIn("pointsResponding", settings)
        questions = self.call("GET", f"vantry/v4/question?sessionId={poll['id']}")[1]["questions"]
        self.assertEqual([q["questionNumber"] for q in sorted(questions, key=lambda q: q["questionNumber"])],
                         [1, 2, 3])
        self.assertEqual(sum(b["countValue"] for b in questions[0]["questionAnswerBuckets"].values()), 12)
        # What a past quiz loads: its session, questions and participants.
        info = self.call("GET", f"vantry/v2/session/info/{quiz['id']}")[1]
        self.assertEqual((info["session"]["sessionName"], len(info["questions"]), len(info["participants"])),
                         ("Week 1 quiz", 3, 12))

        self.assertEqual(self.call("DELETE", f"vantry/v1/account/course/delete/{biology['id'].lower()}")[0], 200)
        self.service.stop()
        self.service.start()
        left = self.call("GET", "vantry/v7/account/course/")[1]["courses"]
        self.assertNotIn(biology["id"], [c["id"] for c in left])
        self.assertEqual(len(left), len(courses) - 1)

    def test_the_course_window_creates_and_edits_a_course_and_a_map_it_would_not_send_is_refused(self):
        settings = {"screenshotVisibility": "SHOW_NEVER", "baseFrequencyCode1": "B", "baseFrequencyCode2": "C",
                    "resultsViewable": "SHOW_NEVER", "pollingTimerSecs": 90, "pollingTimerType": "DOWN"}
        score = {"participantEarnPoints": 1, "participantDropSelection": 2, "pointsCorrectResponse": 1,
                 "pointsResponding": 0}
        new_id = str(uuid.uuid4()).upper()
        course = {"settings": settings, "name": "Optics", "institutionName": "Northfield", "id": new_id,
                  "institutionId": "inst", "startDate": 1788238800000.0, "endDate": 1797573600000.0,
                  "meetingTimes": [1473089400000.0], "scoreSettings": score}
        for name, change in [("an unknown key", {"term2": "x"}), ("no settings", {"settings": None}),
                             ("a settings choice out of its set", {"settings": {**settings, "resultsViewable": "X"}}),
                             ("a timer of an hour", {"settings": {**settings, "pollingTimerSecs": 3600}}),
                             ("score settings with a fifth key", {"scoreSettings": {**score, "x": 1}}),
                             ("gateway data with another key", {"qdrGatewayData": {"lmsName": "M"}}),
                             ("quiz points of 0", {"quizSettings": {"defaultPointsPerQuestion": 0}}),
                             ("an id that is none", {"id": "new"})]:
            with self.subTest(name):
                body = {k: v for k, v in {**course, **change}.items() if v is not None}
                self.assertEqual(self.call("PUT", "vantry/v6/account/course/create", body=body)[0], 400)
        status, created = self.call("PUT", "vantry/v6/account/course/create", body=course)
        self.assertEqual(status, 200, created)
        self.assertEqual(created["id"], new_id)
        listed = [c for c in self.call("GET", "vantry/v7/account/course/")[1]["courses"] if c["id"] == new_id]
        self.assertEqual([c["name"] for c in listed], ["Optics"])
        # An edit keeps the record's other settings and drops what the form left empty.
        edited = {**course, "name": "Optics II", "settings": {**settings, "pollingTimerType": "UP"},
                  "term": "Fall", "quizSettings": {"defaultPointsPerQuestion": 2.0}}
        del edited["meetingTimes"]
        status, record = self.call("PUT", "vantry/v6/account/course/create", body=edited)
        self.assertEqual(status, 200, record)
        status, record = self.call("GET", f"vantry/v4/course/info?id={new_id}")
        self.assertEqual((record["name"], record["term"], record["settings"]["pollingTimerType"]),
                         ("Optics II", "Fall", "UP"))
        self.assertNotIn("meetingTimes", record)

    def test_each_course_has_its_own_lms_link_given_to_its_instructor_only(self):
        courses = self.call("GET", "vantry/v7/account/course/")[1]["courses"]
        me = self.credentials["userid"]

        def link(instructor, course_id):
            return self.call("GET", f"vantry/v1/qdrgatewaytoolurl/polling?instructorId={instructor}"
                                    f"&courseId={course_id}")

        urls = set()
        for course in courses[:2]:
            status, reply = link(me, course["id"])
            self.assertEqual(status, 200, reply)
            self.assertTrue(reply["url"].startswith("http"), reply)
            self.assertEqual(link(me.lower(), course["id"])[1], reply, "the same link each time, by any case")
            urls.add(reply["url"])
        self.assertEqual(len(urls), 2, urls)
        self.assertEqual(link(str(uuid.uuid4()).upper(), courses[0]["id"])[0], 403)
        self.assertEqual(link(me, str(uuid.uuid4()).upper())[0], 404)
        self.assertEqual(self.call("GET", f"vantry/v1/qdrgatewaytoolurl/polling?instructorId={me}")[0], 400)

    def test_the_first_course_runs_attendance_and_lists_its_students(self):
        status, reply = self.call("GET", "vantry/v7/account/course/")
        by_code = {c["courseId"]: c for c in reply["courses"]}
        course = by_code["PHY-101"]
        status, record = self.call("GET", f"vantry/v1/course/attendance/status/{course['id']}")
        self.assertEqual(status, 200, record)
        self.assertTrue(record["active"])
        status, info = self.call("GET", f"vantry/v1/course/attendance/info/{record['attendanceId'].lower()}")
        self.assertEqual(status, 200, info)
        self.assertEqual(info["id"], record["attendanceId"])
        self.assertEqual(len(info["participants"]), 24)
        # Nobody is in a live session of the course: all absent.
        self.assertEqual({p["attendanceStatus"] for p in info["participants"]}, {"ABSENT"})
        self.assertEqual(info["notAttendingCount"], 24)
        status, other = self.call("GET", f"vantry/v1/course/attendance/status/{by_code['CHE-201']['id']}")
        self.assertEqual((status, other["active"]), (200, False))
        self.assertNotIn("attendanceId", other)
        self.assertEqual(self.call("GET", f"vantry/v1/course/attendance/info/{uuid.uuid4()}")[0], 404)

    def test_the_second_course_roster_has_conflicts_dropped_students_and_blocks(self):
        status, reply = self.call("GET", "vantry/v7/account/course/")
        course = {c["courseId"]: c for c in reply["courses"]}["CHE-201"]
        path = f"vantry/v4/roster/course/{course['id']}"
        entries = self.call("GET", path)[1]["rosterEntries"]
        conflicted = [e for e in entries if e.get("clickerConflicts")]
        self.assertEqual(len(conflicted), 3, "the owner and two claimants")
        conflict = conflicted[0]["clickerConflicts"][0]
        owner = next(e for e in entries if e["id"] == conflict["curOwner"])
        self.assertEqual(owner["clickerIds"], [conflict["clickerId"]])
        self.assertEqual(sorted(conflict["conflictUsers"]), sorted(e["id"] for e in conflicted if e is not owner))
        for claimant in (e for e in conflicted if e is not owner):
            self.assertEqual(claimant["clickerIds"][1], conflict["clickerId"], "claimed beside its own clicker")
        dropped = [e for e in entries if e["selfRemoved"]]
        self.assertEqual(sorted(e["blockedUser"] for e in dropped), [0, 1])
        unregistered = [e for e in entries if e.get("nonRegisteredClickerId")]
        self.assertEqual([(e["firstName"], e["lastName"]) for e in unregistered], [("", "")])

        active = dropped[0] if not dropped[0]["blockedUser"] else dropped[1]
        status, reply = self.call("POST", f"vantry/v1/course/participant/block/{course['id']}",
                                  {"ids": [active["id"].lower()]}, content_type="application/json")
        self.assertEqual((status, reply["userList"]), (200, [{"userId": active["id"], "blocked": True}]))
        entries = {e["id"]: e for e in self.call("GET", path)[1]["rosterEntries"]}
        self.assertEqual(entries[active["id"]]["blockedUser"], 1)
        status, _ = self.call("POST", f"vantry/v1/course/participant/unblock/{course['id']}", {"ids": [active["id"]]},
                              content_type="application/json")
        self.assertEqual(status, 200)
        self.assertEqual({e["id"]: e for e in self.call("GET", path)[1]["rosterEntries"]}[active["id"]]["blockedUser"], 0)

    def test_telemetry_posts_are_accepted_and_dropped(self):
        status, _ = self.call("POST", "prod.event.osx", raw=b'{"session": {}}', signed=False,
                              content_type="application/json")
        self.assertEqual(status, 201)

    def test_socket_refuses_bad_handshakes(self):
        course = self.first_course()
        path = f"vantry/v2/session/course/create/{uuid.uuid4()}?courseId={course['id']}"
        unknown = f"vantry/v2/session/course/create/{uuid.uuid4()}?courseId={uuid.uuid4()}"
        socket_headers = {"KELO-WS-ACK": "false", "KELO-WS-VER": "3", "Client-Tag": "t"}
        cases = [("unsigned", path, {}, 401), ("unknown course", unknown, None, 404),
                 ("without the socket's headers", path, {"KELO-WS-VER": "2"}, 400)]
        for name, target, extra, expected in cases:
            with self.subTest(name):
                headers = dict(socket_headers)
                if extra is None or extra:
                    headers.update(signed_headers(self.credentials, "GET"))
                    headers.update(extra or {})

                async def go():
                    try:
                        async with self.http.ws_connect(self.service.url(target), headers=headers,
                                                        protocols=("com.talwerk.vantry",)):
                            return 101
                    except aiohttp.WSServerHandshakeError as e:
                        return e.status
                self.assertEqual(self.loop.run_until_complete(go()), expected)

    def test_votes_become_answers_that_survive_a_restart_and_export(self):
        course = self.first_course()
        roster = self.call("GET", f"vantry/v4/roster/course/{course['id']}")[1]["rosterEntries"]
        known = roster[0]["clickerIds"][0]
        session_id, question_id, pushes = self.run_session(course, [(known, "a"), ("DEADBEEF", "b"), (known, "c")])

        answers = [body for resource, body in pushes if resource == "answer"]
        self.assertEqual([a["questionId"] for a in answers], [question_id] * 3)
        # The known clicker changed its vote from a to c: the counts and buckets are of students, each by the
        # latest answer, as the gradebook scores them.
        self.assertEqual([a["count"] for a in answers], [1, 2, 2])
        self.assertEqual([{k: b["countValue"] for k, b in a["questionAnswerBuckets"].items()} for a in answers],
                         [{"A": 1}, {"A": 1, "B": 1}, {"B": 1, "C": 1}])
        self.assertEqual([a["userAnswers"][0]["answer"] for a in answers], ["a", "b", "c"])
        joins = [body for resource, body in pushes if resource == "sessionJoin"]
        self.assertEqual([len(j) for j in joins], [2], "one join push naming each clicker new to the session")

        status, _ = self.call("POST", f"vantry/v1/question/grade/update/{question_id}", {"correctAnswerData": ["c"]})
        self.assertEqual(status, 200)
        self.service.stop()
        self.service.start()

        history = self.call("GET", f"vantry/v3/course/session/history?id={course['id']}")[1]["sessions"]
        self.assertEqual([(s["id"], s["questionCount"], "endDate" in s) for s in history], [(session_id, 1, True)])
        info = self.call("GET", f"vantry/v2/session/info/{session_id}")[1]
        buckets = info["questions"][0]["questionAnswerBuckets"]
        self.assertEqual({k: b["countValue"] for k, b in buckets.items()}, {"B": 1, "C": 1})
        self.assertEqual(len(info["participants"]), 2)

        formats = self.call("GET", "vantry/v1/export/formats")[1]["formats"]
        self.assertEqual({f["category"] for f in formats}, {"gradebooks", "kelo", "lms"})
        status, data = self.call("GET", f"vantry/v1/session/gradebook/{session_id}?format=csv&utcOffset=0:00")
        self.assertEqual(status, 200)
        rows = list(csv.reader(io.StringIO(data.decode())))
        self.assertEqual(rows[0][:5], ["Last name", "First name", "E-mail", "Student id", "Clicker"])
        student = next(r for r in rows if r[4] == known)
        self.assertEqual(student[5], "2", "the latest answer counts: responding and correct")
        self.assertEqual(next(r for r in rows if r[0] == "Clicker DEADBEEF")[5], "1")
        self.assertEqual(len(rows), 1 + len(roster) + 1)

        for fmt, check in (("kelo", lambda d: json.loads(d)["sessions"][0]["questions"][0]["answers"]),
                           ("tsv", lambda d: d.decode().splitlines()[0].split("\t")[0] == "Last name"),
                           ("lms", lambda d: d.decode().startswith("Student id,E-mail,Total"))):
            with self.subTest(fmt):
                status, reply = self.call("POST", "vantry/v1/gradebook/export/sessions",
                                          {"format": fmt, "fileType": "x", "course": course["id"],
                                           "sessions": [session_id]}, content_type="application/json")
                self.assertEqual(status, 200, reply)
                self.assertTrue(reply["fileUrl"].startswith(self.service.url("")))
                status, data = self.call("GET", reply["fileUrl"][len(self.service.url("")):])
                self.assertEqual(status, 200)
                self.assertTrue(check(data if isinstance(data, bytes) else json.dumps(data).encode()))

    def test_a_nameless_student_is_exported_and_a_fault_is_told_in_words(self):
        course = self.first_course()
        roster = self.call("GET", f"vantry/v4/roster/course/{course['id']}")[1]["rosterEntries"]
        known = roster[0]["clickerIds"][0]
        session_id, _, _ = self.run_session(course, [(known, "a")])
        db = sqlite3.connect(self.service.db)
        try:
            db.execute("UPDATE students SET first_name = NULL, last_name = NULL WHERE clicker_id = ?", (known,))
            db.commit()
        finally:
            db.close()

        status, data = self.call("GET", f"vantry/v1/session/gradebook/{session_id}?format=csv")
        self.assertEqual(status, 200, data)
        rows = list(csv.reader(io.StringIO(data.decode())))[1:]
        self.assertEqual(len(rows), len(roster))
        self.assertEqual(rows[-1][0:2], ["'-- Not Registered --", ""])
        self.assertEqual(rows[-1][4:], [known, "1"])

        # A course record the service cannot read fails its request: the reply says what failed, not how.
        db = sqlite3.connect(self.service.db)
        try:
            db.execute("UPDATE courses SET record = '{' WHERE id = ?", (course["id"],))
            db.commit()
        finally:
            db.close()
        status, reply = self.call("GET", "vantry/v7/account/course/")
        self.assertEqual(status, 500)
        desc = reply["error"]["desc"]
        self.assertIn("could not carry out GET /vantry/v7/account/course/", desc)
        for word in ("Error", "Exception", "Internal", "Traceback"):
            self.assertNotIn(word, desc)
        # The fault lies in what the store holds: it comes back each time, and the reply says so rather than
        # ask for a second try.
        self.assertNotIn("try again", desc.lower())
        again = self.call("GET", "vantry/v7/account/course/")
        self.assertEqual(again[0], 500)
        self.assertIn("as it failed once before", again[1]["error"]["desc"])
        self.assertIn("trying again will not help", again[1]["error"]["desc"])
        self.assertIsNone(self.service.process.poll(), "the service stopped")

    def test_every_export_opens_with_answers_and_names_stored_in_odd_forms(self):
        course = self.first_course()
        roster = self.call("GET", f"vantry/v4/roster/course/{course['id']}")[1]["rosterEntries"]
        known, other = roster[0]["clickerIds"][0], roster[1]["clickerIds"][0]
        session_id, question_id, _ = self.run_session(course, [(known, "a"), (other, "b"), ("DEADBEEF", "c")])
        self.assertEqual(self.call("POST", f"vantry/v1/question/grade/update/{question_id}",
                                   {"correctAnswerData": ["7"]})[0], 200)
        db = sqlite3.connect(self.service.db)
        try:
            for sql, value, clicker in (
                    ("UPDATE answers SET answer = ? WHERE clicker_id = ?", b"\xffb", known),
                    ("UPDATE answers SET answer = ? WHERE clicker_id = ?", 7, "DEADBEEF"),
                    ("UPDATE participants SET name = ? WHERE name = 'Clicker ' || ?", b"\xffStranger", "DEADBEEF"),
                    ("UPDATE sessions SET name = ? WHERE 1 OR ?", b"Week \xff1", None),
                    ("UPDATE questions SET feedback = ?, answer_scoring = '5' WHERE 1 OR ?", b"\xff", None),
                    ("UPDATE students SET extra_clickers = ? WHERE clicker_id = ?", b"\xff1234", other),
                    ("UPDATE users SET email = ? WHERE email = ?", b"instructor@kelo.local", "instructor@kelo.local")):
                db.execute(sql, (value, clicker))
            db.commit()
        finally:
            db.close()

        def gradebook(data, delimiter=","):
            return {r[4] or r[0]: r for r in csv.reader(io.StringIO(data.decode()), delimiter=delimiter)}
        for fmt in ("csv", "tsv"):
            with self.subTest("gradebook", format=fmt):
                status, data = self.call("GET", f"vantry/v1/session/gradebook/{session_id}?format={fmt}")
                self.assertEqual(status, 200, data)
                rows = gradebook(data, "\t" if fmt == "tsv" else ",")
                self.assertEqual(rows["Clicker"][5], "Week \ufffd1 (%s)" % time.strftime("%Y-%m-%d", time.gmtime()))
                # An answer stored as a number counts as its text, which grading marked correct.
                self.assertEqual(rows["\ufffdStranger"][5], "2")
                self.assertEqual(rows[known][5], "1")
                self.assertEqual(rows[other][5], "1")
        for fmt in ("csv", "tsv", "lms", "kelo"):
            with self.subTest("sessions export", format=fmt):
                status, reply = self.call("POST", "vantry/v1/gradebook/export/sessions",
                                          {"format": fmt, "course": course["id"], "sessions": [session_id]})
                self.assertEqual(status, 200, reply)
                status, data = self.call("GET", reply["fileUrl"][len(self.service.url("")):])
                self.assertEqual(status, 200, data)
                if fmt == "kelo":
                    question = data["sessions"][0]["questions"][0]
                    self.assertEqual(sorted(a["answer"] for a in question["answers"]), ["7", "b", "\ufffdb"])
        # A prepared export the store holds in a form that cannot be read is refused in words that say what to do.
        status, reply = self.call("POST", "vantry/v1/gradebook/export/sessions",
                                  {"format": "csv", "course": course["id"], "sessions": [session_id]})
        with sqlite3.connect(self.service.db) as db:
            db.execute("UPDATE exports SET request = ?", (b'{"sessions": 5}',))
        status, reply = self.call("GET", reply["fileUrl"][len(self.service.url("")):])
        self.assertEqual((status, reply["error"]["desc"]),
                         (404, "This export cannot be made from what was prepared; export the sessions again."))
        # The windows read the same records: the past session, its questions with their buckets, the history.
        info = self.call("GET", f"vantry/v2/session/info/{session_id}")
        self.assertEqual(info[0], 200, info[1])
        self.assertEqual({k: b["countValue"] for k, b in info[1]["questions"][0]["questionAnswerBuckets"].items()},
                         {"7": 1, "B": 1, "\ufffdB": 1})
        for path in (f"vantry/v4/question?sessionId={session_id}",
                     f"vantry/v3/course/session/history?id={course['id']}", f"vantry/v4/roster/course/{course['id']}",
                     "avatars/avatar/" + hashlib.md5(b"instructor@kelo.local").hexdigest()):
            with self.subTest(path):
                self.assertEqual(self.call("GET", path)[0], 200)
        _, err = self.service.stop()
        self.assertIn("is stored as bytes; it counts as '\ufffdb'", err)

    def test_quiz_answers_reach_the_questions_they_name(self):
        course = self.first_course()
        status, created = self.call("PUT", "vantry/v1/session/quiz/create",
                                    {"quiz": {"name": "Quiz", "courseId": course["id"], "numberOfQuestions": 2,
                                              "pointsPerQuestion": 1, "defaultQuestionType": 1,
                                              "utcOffset": "00:00"}, "createQuestions": True})
        self.assertEqual(status, 200, created)

        def answer(number, text):
            return {"eventType": "131", "eventTimestamp": "1", "eventDataMessages": [
                {"label": "student_quiz_answer_string.remote_id", "value": "00014A4B"},
                {"label": "student_quiz_answer_string.quiz_id", "value": "7"},
                {"label": "student_quiz_answer_string.quiz_question_num", "value": str(number)},
                {"label": "student_quiz_answer_string.quiz_answer_string", "value": text}]}
        batch = {"sessionId": created["id"], "sessionOther": course["id"], "sessionType": "3",
                 "authToken": "Q7mTx3RpLk9WcZe", "gatewayEvents": [answer(1, "a"), answer(2, "d"), answer(9, "x")]}
        status, reply = self.call("POST", "vantry/v1/clicker/session/process", batch, signed=False,
                                  content_type="application/json")
        self.assertEqual((status, reply), (200, {"accepted": 2}), "a question number the quiz lacks is left out")
        questions = self.call("GET", f"vantry/v2/session/info/{created['id']}")[1]["questions"]
        self.assertEqual([list(q["questionAnswerBuckets"]) for q in questions], [["A"], ["D"]])

    def test_a_quiz_keeps_its_grades_points_and_feedback(self):
        course = self.first_course()
        status, created = self.call("PUT", "vantry/v1/session/quiz/create",
                                    {"quiz": {"name": "Quiz", "courseId": course["id"], "numberOfQuestions": 2,
                                              "pointsPerQuestion": 2, "defaultQuestionType": 1,
                                              "utcOffset": "00:00"}, "createQuestions": True})
        self.assertEqual(status, 200, created)
        first, second = self.call("GET", f"vantry/v2/session/info/{created['id']}")[1]["questions"]
        scoring = [{"answerKey": "b", "answerScore": 2}, {"answerKey": "c", "answerScore": 0.5}]
        status, _ = self.call("POST", f"vantry/v1/question/grade/update/{first['id']}",
                              {"correctAnswerData": ["b"], "correctAnswerOther": False, "answerScoring": scoring})
        self.assertEqual(status, 200)
        status, _ = self.call("POST", f"vantry/v1/question/grade/update/{first['id']}", {"correctAnswerData": ["b"]})
        self.assertEqual(status, 200)
        status, _ = self.call("POST", f"vantry/v1/question/feedback/{second['id']}",
                              {"instructorFeedback": "Mind the units"})
        self.assertEqual(status, 200)
        self.service.stop()
        self.service.start()

        first, second = self.call("GET", f"vantry/v2/session/info/{created['id']}")[1]["questions"]
        self.assertEqual(first["correctAnswerData"], ["b"])
        self.assertEqual(first["answerScoring"], scoring, "a grade without points keeps the earlier ones")
        self.assertNotIn("instructorFeedback", first)
        self.assertEqual(second["instructorFeedback"], "Mind the units")
        self.assertNotIn("answerScoring", second)

    def past_poll(self):
        """The seeded past poll of the third course: (course, session id, its questions by number)."""
        biology = next(c for c in self.call("GET", "vantry/v7/account/course/")[1]["courses"]
                       if c["courseId"] == "BIO-110")
        history = self.call("GET", f"vantry/v3/course/session/history?id={biology['id']}")[1]["sessions"]
        poll = next(s for s in history if s["type"] == 2)
        questions = self.call("GET", f"vantry/v4/question?sessionId={poll['id']}")[1]["questions"]
        return biology, poll["id"], sorted(questions, key=lambda q: q["questionNumber"])

    def test_score_settings_come_back_of_the_kinds_the_client_sent(self):
        course, poll, _ = self.past_poll()

        def kinds(settings):
            # 1.0 == True in Python: the kind tells a number from a truth value.
            return {k: (type(v), v) for k, v in settings.items()}
        # What the client writes: reals with their point, the drop selection an integer.
        sent = {"participantEarnPoints": 1.0, "participantDropSelection": 2, "pointsCorrectResponse": 1.5,
                "pointsResponding": 0.0}
        # A store of an earlier version holds the default participation points as true.
        with sqlite3.connect(os.path.join(self.dir.name, "service.db")) as db:
            db.execute("UPDATE sessions SET score_settings = ? WHERE id = ?",
                       (json.dumps({"participantEarnPoints": True}), poll))
        for path, raw_extra in ((f"vantry/v2/scoring/settings/session?id={poll}", ', "updateExistingScores": false'),
                                (f"vantry/v1/scoring/settings/course?id={course['id']}", "")):
            get = path.replace("v2/", "v1/")
            with self.subTest(path):
                # Before anything was saved, the participation points are a number as well.
                status, before = self.call("GET", get)
                self.assertEqual(status, 200, before)
                self.assertIs(type(before["participantEarnPoints"]), float)
                raw = ("{" + ", ".join(f'"{k}": {json.dumps(v)}' for k, v in sent.items()) + raw_extra + "}").encode()
                status, saved = self.call("POST", path, raw=raw)
                self.assertEqual(status, 200, saved)
                self.assertEqual(kinds(saved), kinds(sent))
                self.assertEqual(kinds(self.call("GET", get)[1]), kinds(sent))

    def test_new_score_settings_reach_the_questions_graded_with_the_defaults(self):
        course, poll, (first, second, third) = self.past_poll()

        def scoring(**points):
            return [{"answerKey": k, "answerScore": v} for k, v in points.items()]

        def grade(question, points):
            status, reply = self.call("POST", f"vantry/v1/question/grade/update/{question['id']}",
                                      {"correctAnswerData": ["B"], "correctAnswerOther": False,
                                       "answerScoring": points})
            self.assertEqual(status, 200, reply)

        def save(correct, responding, update_existing):
            status, reply = self.call("POST", f"vantry/v2/scoring/settings/session?id={poll}",
                                      {"participantEarnPoints": 1, "participantDropSelection": 2,
                                       "pointsCorrectResponse": correct, "pointsResponding": responding,
                                       "updateExistingScores": update_existing})
            self.assertEqual(status, 200, reply)

        def stored_points():
            questions = self.call("GET", f"vantry/v4/question?sessionId={poll}")[1]["questions"]
            return {q["questionNumber"]: {e["answerKey"]: e["answerScore"] for e in q.get("answerScoring", [])}
                    for q in questions}

        def gradebook():
            data = self.call("GET", f"vantry/v1/session/gradebook/{poll}?format=csv")[1].decode()
            return {r[3]: float(r[5]) for r in list(csv.reader(io.StringIO(data)))[1:]}

        def expected_gradebook(points):
            """Each student's total from the answers stored and the points each question pays for each."""
            db = sqlite3.connect(f"file:{self.service.db}?mode=ro", uri=True)
            try:
                students = dict(db.execute("SELECT id, student_id FROM students WHERE course_id = ?", (course["id"],)))
            finally:
                db.close()
            totals = {}
            for number, question in enumerate((first, second, third), 1):
                for user, answer, _ in self.stored_answers(question["id"]):
                    totals[students[user]] = totals.get(students[user], 0) + points[number][answer.lower()]
            return totals

        # The answers window grades with every answer's points: the defaults (1 for responding, 1 more when
        # correct) on the first question, points set by hand on the second; the third carries none.
        grade(first, scoring(a=1, b=2, c=1, d=1))
        grade(second, scoring(a=1, b=5, c=1, d=1))
        defaults = {"a": 1, "b": 2, "c": 1, "d": 1}
        hand = {"a": 1, "b": 5, "c": 1, "d": 1}
        steps = [
            # No to the question about hand-adjusted points: the defaults move, the hand-set points stay.
            ("No", (3, 1, False), {1: {"a": 1, "b": 4, "c": 1, "d": 1}, 2: hand, 3: {}}),
            # Decimals add as written: 0.1 + 0.2 is 0.3, and 0.3 is then recognised as the defaults.
            ("No, decimals", (0.2, 0.1, False), {1: {"a": 0.1, "b": 0.3, "c": 0.1, "d": 0.1}, 2: hand, 3: {}}),
            ("No, again", (2.5, 0.5, False), {1: {"a": 0.5, "b": 3, "c": 0.5, "d": 0.5}, 2: hand, 3: {}}),
            # Yes: the hand-set points take the defaults too.
            ("Yes", (3, 1, True), {1: {"a": 1, "b": 4, "c": 1, "d": 1}, 2: {"a": 1, "b": 4, "c": 1, "d": 1}, 3: {}}),
        ]
        self.assertEqual(stored_points(), {1: defaults, 2: hand, 3: {}})
        for name, (correct, responding, update_existing), expected in steps:
            with self.subTest(name):
                save(correct, responding, update_existing)
                self.assertEqual(stored_points(), expected)
                paid = {n: expected[n] or {"a": responding, "b": correct + responding, "c": responding,
                                           "d": responding} for n in expected}
                totals = gradebook()
                for student, total in expected_gradebook(paid).items():
                    self.assertAlmostEqual(totals[student], total, places=9, msg=student)
        status, reply = self.call("POST", f"vantry/v2/scoring/settings/session?id={poll}",
                                  {"pointsCorrectResponse": "3", "pointsResponding": 1})
        self.assertEqual(status, 400, reply)
        self.assertEqual(stored_points()[1]["b"], 4, "a refused change changes nothing")

    def test_numbers_that_are_not_finite_are_refused_and_nothing_stored(self):
        course, poll, (first, _, _) = self.past_poll()
        quiz_id, (quiz_question, _) = self.create_quiz(course, 2)
        grade = f"vantry/v1/question/grade/update/{first['id']}"
        routes = [
            ("grade", "POST", grade, '{"correctAnswerData": ["B"], "answerScoring": [{"answerKey": "b", '
                                     '"answerScore": %s}]}'),
            ("session score settings", "POST", f"vantry/v2/scoring/settings/session?id={poll}",
             '{"pointsCorrectResponse": %s, "pointsResponding": 1, "updateExistingScores": true}'),
            ("course score settings", "POST", f"vantry/v1/scoring/settings/course?id={course['id']}",
             '{"pointsCorrectResponse": 1, "pointsResponding": %s}'),
            ("quiz settings", "POST", f"vantry/v1/session/quiz/update/{quiz_id}",
             '{"sessionName": "Q", "numberOfQuestions": 2, "pointsPerQuestion": %s}'),
            ("quiz grade", "POST", f"vantry/v1/question/grade/update/{quiz_question}",
             '{"correctAnswerData": ["b"], "answerScoring": [{"answerKey": "b", "answerScore": %s}]}'),
            ("target region", "POST", f"vantry/v1/question/target/grade/{first['id']}",
             '{"correctLocations": [{"x": %s, "y": 0.5}]}'),
        ]

        def stored():
            db = sqlite3.connect(f"file:{self.service.db}?mode=ro", uri=True)
            try:
                return [db.execute(f"SELECT * FROM {t} ORDER BY rowid").fetchall()
                        for t in ("sessions", "questions", "courses")]
            finally:
                db.close()
        before = stored()
        for name, method, path, body in routes:
            for number in ("NaN", "-Infinity", "Infinity", "1e999", "-1e999", "1" + "0" * 400):
                with self.subTest(name, number=number):
                    status, reply = self.call(method, path, raw=(body % number).encode())
                    self.assertEqual(status, 400, reply)
                    self.assertTrue(reply["error"]["desc"])
        self.assertEqual(stored(), before)

        session_id = str(uuid.uuid4()).upper()

        async def grade_over_socket(socket):
            rid = str(uuid.uuid4()).upper()
            await socket.ws.send_bytes(socket_message({"method": "POST", "resource": ["questionGradeUpdate",
                                                                                      first["id"]],
                                                       "request-id": rid},
                                                      b'{"correctAnswerData": ["B"], "answerScoring": '
                                                      b'[{"answerKey": "b", "answerScore": -Infinity}]}'))
            while rid not in socket.replies:
                await socket.read_one()
            return socket.replies.pop(rid)[0]
        self.assertEqual(self.open_socket(course, session_id, grade_over_socket), 400)
        self.assertEqual(stored()[1], before[1])
        # Finite numbers as large as a double holds are taken.
        self.assertEqual(self.call("POST", grade, raw=(routes[0][3] % "1.5e308").encode())[0], 200)

    def test_the_history_counts_a_question_graded_once_it_has_a_correct_answer(self):
        course = self.first_course()
        quiz_id, (first, second) = self.create_quiz(course, 2)

        def graded_count():
            history = self.call("GET", f"vantry/v3/course/session/history?id={course['id']}")[1]["sessions"]
            return next(s["questionGradedCount"] for s in history if s["id"] == quiz_id)
        steps = [(first, {"correctAnswerData": ["b"], "answerScoring": [{"answerKey": "b", "answerScore": 1}]}, 1),
                 (second, {"correctAnswerData": [], "answerScoring": [{"answerKey": "a", "answerScore": 3}]}, 1),
                 (second, {"correctAnswerData": [], "correctAnswerOther": True}, 2),
                 (first, {"correctAnswerData": []}, 1)]
        for question, grade, count in steps:
            with self.subTest(grade=grade):
                self.assertEqual(self.call("POST", f"vantry/v1/question/grade/update/{question}", grade)[0], 200)
                self.assertEqual(graded_count(), count)

    def test_a_target_question_stays_graded_by_its_region_when_its_points_change(self):
        course = self.first_course()
        session_id, first, second = (str(uuid.uuid4()).upper() for _ in range(3))

        async def work(socket):
            for question in (first, second):
                status, _ = await socket.request("PUT", ["question", question],
                                                 {"id": question, "sessionId": session_id, "questionType": 5})
                self.assertEqual(status, 200)
            self.assertEqual((await socket.request("PUT", ["session", "end", session_id]))[0], 200)
        self.open_socket(course, session_id, work)

        def graded():
            history = self.call("GET", f"vantry/v3/course/session/history?id={course['id']}")[1]["sessions"]
            count = next(s["questionGradedCount"] for s in history if s["id"] == session_id)
            db = sqlite3.connect(f"file:{self.service.db}?mode=ro", uri=True)
            try:
                flags = dict(db.execute("SELECT id, graded FROM questions WHERE session_id = ?", (session_id,)))
            finally:
                db.close()
            return count, (flags[first], flags[second])
        region = {"geometry": {"className": "KELO_Polygon", "coordinates": [
            {"x": 0.1, "y": 0.1}, {"x": 0.4, "y": 0.1}, {"x": 0.4, "y": 0.3}, {"x": 0.1, "y": 0.3}]}}
        # The past results window sends a target question's points with an empty list of correct answers.
        points = {"correctAnswerData": [], "correctAnswerOther": False, "answerScoring": [
            {"answerKey": "Correct", "answerScore": 17}, {"answerKey": "Incorrect", "answerScore": 7},
            {"answerKey": "Ungraded", "answerScore": 1}]}
        steps = [  # (what, path, body, (graded count in the history, (graded flag of first, of second)))
            ("the first gets its region", f"target/grade/{first}", {"correctLocations": [region]}, (1, (1, 0))),
            ("points of the first", f"grade/update/{first}", points, (1, (1, 0))),
            ("points of the second, without a region", f"grade/update/{second}", points, (1, (1, 0))),
            ("the first's region taken back", f"target/grade/{first}", {"correctLocations": []}, (0, (0, 0))),
            ("points of the first again", f"grade/update/{first}", points, (0, (0, 0))),
        ]
        for what, path, body, expected in steps:
            with self.subTest(what):
                status, reply = self.call("POST", f"vantry/v1/question/{path}", body)
                self.assertEqual(status, 200, reply)
                self.assertEqual(graded(), expected)
        question = self.call("GET", f"vantry/v4/question?sessionId={session_id}")[1]["questions"][0]
        self.assertEqual(question["answerScoring"], points["answerScoring"], "the points are kept")

    def test_a_quiz_keeps_each_students_last_answer_and_pushes_their_progress(self):
        course = self.first_course()
        roster = self.call("GET", f"vantry/v4/roster/course/{course['id']}")[1]["rosterEntries"]
        clicker = roster[0]["clickerIds"][0]
        quiz_id, questions = self.create_quiz(course, 3)

        def answer(number, text):
            return {"eventType": "131", "eventTimestamp": "1", "eventDataMessages": [
                {"label": "student_quiz_answer_string.remote_id", "value": clicker},
                {"label": "student_quiz_answer_string.quiz_question_num", "value": str(number)},
                {"label": "student_quiz_answer_string.quiz_answer_string", "value": text}]}

        async def work(socket):
            self.assertEqual(await socket.request("POST", ["startQuiz", quiz_id]), (200, {}))
            batch = {"sessionId": quiz_id, "sessionOther": course["id"], "sessionType": "3",
                     "authToken": "Q7mTx3RpLk9WcZe", "gatewayEvents": [answer(1, "a"), answer(2, "b")]}
            for events in ([answer(1, "a"), answer(2, "b")], [answer(1, "c")]):
                batch["gatewayEvents"] = events
                status, reply = await self.call_async("POST", "vantry/v1/clicker/session/process", batch,
                                                      signed=False, content_type="application/json")
                self.assertEqual(status, 200, reply)
            await socket.wait_for("three answers", lambda p: sum(r == "answer" for r, _ in p) >= 3)
            self.assertEqual(await socket.request("POST", ["endQuiz", quiz_id]), (200, {}))
            return socket
        socket = self.open_socket(course, None, work, quiz=True)
        changed = socket.answers(questions[0])[-1]
        self.assertEqual({k: b["countValue"] for k, b in changed["questionAnswerBuckets"].items()}, {"C": 1},
                         "the changed answer replaces the first")
        self.assertEqual(changed["count"], 1)
        user_answer = changed["userAnswers"][0]
        self.assertEqual((user_answer["answer"], user_answer["isClicker"], user_answer["userAnswerCount"]),
                         ("c", True, 2))
        self.assertEqual([a for _, a, _ in self.stored_answers(questions[0])], ["c"])
        # Started again after its end, or a polling session started as a quiz: refused.
        status, reply = self.call("POST", f"vantry/v1/session/quiz/start/{quiz_id}", {})
        self.assertEqual(status, 409, reply)

    def test_an_ended_question_or_quiz_takes_no_more_answers(self):
        course = self.first_course()
        known = self.call("GET", f"vantry/v4/roster/course/{course['id']}")[1]["rosterEntries"][0]["clickerIds"][0]
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()

        async def work(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            self.assertEqual(await self.post_votes(session_id, course, question_id, [(known, "a")]),
                             (200, {"accepted": 1}))
            self.assertEqual((await socket.request("PUT", ["endQuestion", question_id]))[0], 200)
            pushed = len(socket.pushes)
            # Votes the station still sends after the stop, and again after the session's end.
            for when in ("after the question's end", "after the session's end"):
                with self.subTest(when):
                    status, reply = await self.post_votes(session_id, course, question_id,
                                                          [(known, "b"), ("DEADBEEF", "c")])
                    self.assertEqual(status, 409, reply)
                    self.assertIn("ended", reply["error"]["desc"])
                    await socket.read_for(0.3)
                    self.assertEqual(len(socket.pushes), pushed, "nothing pushed for the refused votes")
                    if when == "after the question's end":
                        self.assertEqual((await socket.request("PUT", ["session", "end", session_id]))[0], 200)
                        pushed = len(socket.pushes)
        self.open_socket(course, session_id, work)

        answers = self.stored_answers(question_id)
        self.assertEqual([a for _, a, _ in answers], ["a"], "only the vote cast while the question ran is stored")
        question = self.call("GET", f"vantry/v2/session/info/{session_id}")[1]["questions"][0]
        self.assertTrue(all(date <= question["endDate"] for _, _, date in answers))
        self.assertEqual({k: b["countValue"] for k, b in question["questionAnswerBuckets"].items()}, {"A": 1})

        # A quiz: answers count until the quiz ends; the session is listed as ended once it ends.
        status, created = self.call("PUT", "vantry/v1/session/quiz/create",
                                    {"quiz": {"name": "Quiz", "courseId": course["id"], "numberOfQuestions": 1,
                                              "pointsPerQuestion": 1, "defaultQuestionType": 1}})
        self.assertEqual(status, 200, created)
        quiz_answer = {"sessionId": created["id"], "sessionType": "3", "authToken": "Q7mTx3RpLk9WcZe",
                       "gatewayEvents": [{"eventType": "131", "eventTimestamp": "1", "eventDataMessages": [
                           {"label": "student_quiz_answer_string.remote_id", "value": known},
                           {"label": "student_quiz_answer_string.quiz_question_num", "value": "1"},
                           {"label": "student_quiz_answer_string.quiz_answer_string", "value": "b"}]}]}

        def post_quiz_answer():
            return self.call("POST", "vantry/v1/clicker/session/process", quiz_answer, signed=False,
                             content_type="application/json")
        self.assertEqual(post_quiz_answer(), (200, {"accepted": 1}))
        self.assertEqual(self.call("POST", f"vantry/v1/session/quiz/start/{created['id']}", {})[0], 200)
        self.assertEqual(self.call("POST", f"vantry/v1/session/quiz/end/{created['id']}", {})[0], 200)
        status, reply = post_quiz_answer()
        self.assertEqual(status, 409, reply)
        history = {s["id"]: s for s in self.call("GET", f"vantry/v3/course/session/history?id={course['id']}")[1][
            "sessions"]}
        self.assertNotIn("endDate", history[created["id"]], "the quiz ended; its session runs until it ends")
        self.assertEqual(self.call("PUT", f"vantry/v1/session/end/{created['id']}", {})[0], 200)
        history = {s["id"]: s for s in self.call("GET", f"vantry/v3/course/session/history?id={course['id']}")[1][
            "sessions"]}
        self.assertIn("endDate", history[created["id"]])
        self.assertTrue(self.call("GET", f"vantry/v2/session/info/{created['id']}")[1]["session"]["ended"])


    def test_an_end_or_delete_sent_again_answers_as_the_client_takes_a_repeat(self):
        """The client sends an end or a delete again when the first send got no answer: a repeat of an end is
        answered as the first was, and a repeat of a delete answers done or "not found" (which the client takes
        as done by the first send), never an error that would tell the instructor it failed."""
        course = self.first_course()
        quiz_id, questions = self.create_quiz(course, 3)
        repeated = [
            ("start quiz", "POST", f"vantry/v1/session/quiz/start/{quiz_id}", {}, (200, 200)),
            ("end quiz", "POST", f"vantry/v1/session/quiz/end/{quiz_id}", {}, (200, 200)),
            ("delete quiz question", "POST", f"vantry/v1/session/quiz/question/delete/{quiz_id}",
             {"deletedQuestionIds": [questions[2]]}, (200, 200)),
            ("end session", "PUT", f"vantry/v1/session/end/{quiz_id}", {}, (200, 200)),
            ("delete question", "DELETE", f"vantry/v1/question/delete/{questions[1]}", None, (200, 404)),
            ("delete session", "DELETE", f"vantry/v1/session/delete/{quiz_id}", None, (200, 404)),
            ("delete course", "DELETE", f"vantry/v1/account/course/delete/{course['id']}", None, (200, 404)),
        ]
        for name, method, path, body, statuses in repeated:
            with self.subTest(name):
                first, again = self.call(method, path, body), self.call(method, path, body)
                self.assertEqual((first[0], again[0]), statuses, (first[1], again[1]))
                if name == "delete quiz question":
                    self.assertEqual([q["id"] for q in again[1]["questions"]], questions[:2])

    def test_quiz_settings_keep_their_points_and_type_and_resize_the_quiz(self):
        course = self.first_course()
        status, created = self.call("PUT", "vantry/v1/session/quiz/create",
                                    {"quiz": {"name": "Quiz", "courseId": course["id"], "numberOfQuestions": 4,
                                              "pointsPerQuestion": 2.5, "defaultQuestionType": 1}})
        self.assertEqual(status, 200, created)
        info_path = f"vantry/v2/session/info/{created['id']}"
        session = self.call("GET", info_path)[1]["session"]
        self.assertEqual((session["defaultPointsPerQuestion"], session["defaultQuestionType"]), (2.5, 1))

        # Renamed with other points and more questions, then fewer: the questions past the count go.
        update_path = f"vantry/v1/session/quiz/update/{created['id']}"
        status, reply = self.call("POST", update_path, {"sessionName": "Week 3", "numberOfQuestions": 6,
                                                        "pointsPerQuestion": 3, "defaultQuestionType": 1})
        self.assertEqual(status, 200, reply)
        self.assertEqual((reply["session"]["sessionName"], reply["session"]["defaultPointsPerQuestion"]),
                         ("Week 3", 3))
        self.assertEqual([q["questionNumber"] for q in reply["questions"]], [1, 2, 3, 4, 5, 6])
        status, reply = self.call("POST", update_path, {"sessionName": "Week 3", "numberOfQuestions": 2,
                                                        "pointsPerQuestion": 3, "defaultQuestionType": 1})
        self.assertEqual(status, 200, reply)
        self.assertEqual([q["questionNumber"] for q in reply["questions"]], [1, 2])
        self.assertEqual(self.call("GET", info_path)[1]["session"]["questionCount"], 2)
        self.assertEqual(self.call("POST", update_path, {"sessionName": "Week 3", "numberOfQuestions": 0})[0], 400)

        # A request refused half way leaves nothing of itself: no quiz without its questions (which a client
        # reading back its create would take as made), no rename without the resize.
        def history():
            return self.call("GET", f"vantry/v3/course/session/history?id={course['id']}")[1]["sessions"]

        before = len(history())
        status, reply = self.call("PUT", "vantry/v1/session/quiz/create",
                                  {"quiz": {"name": "Half", "courseId": course["id"], "numberOfQuestions": 4,
                                            "defaultQuestionType": "multiple"}})
        self.assertEqual(status, 400, reply)
        self.assertEqual(len(history()), before)
        status, reply = self.call("POST", update_path, {"sessionName": "Week 4", "numberOfQuestions": 5,
                                                        "defaultQuestionType": "multiple"})
        self.assertEqual(status, 400, reply)
        session = self.call("GET", info_path)[1]["session"]
        self.assertEqual((session["sessionName"], session["questionCount"]), ("Week 3", 2))

    def test_a_batch_posted_again_is_taken_once_even_across_a_restart(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()

        async def post(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            votes = [("DEADBEEF", "a"), ("0000004B", "b")]
            self.assertEqual(await self.post_votes(session_id, course, question_id, votes, batch_id="g1-1"),
                             (200, {"accepted": 2}))
            # No reply reached the gateway: the same batch again is answered as before, nothing stored twice.
            self.assertEqual(await self.post_votes(session_id, course, question_id, votes, batch_id="g1-1"),
                             (200, {"accepted": 2}))
            # Another batch with the same votes is another batch; one without an identity is taken as it comes.
            self.assertEqual(await self.post_votes(session_id, course, question_id, votes[:1], batch_id="g1-2"),
                             (200, {"accepted": 1}))
            self.assertEqual(await self.post_votes(session_id, course, question_id, votes[:1]),
                             (200, {"accepted": 1}))
            await socket.wait_for("the answers' pushes", lambda pushes: len(
                [r for r, _ in pushes if r == "answer"]) == 4)
            await socket.read_for(0.3)
            self.assertEqual(len(socket.answers(question_id)), 4, "one push for each vote taken")
        self.open_socket(course, session_id, post)
        self.service.stop()
        self.service.start()

        async def again(socket):
            self.assertEqual(await self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")],
                                                   batch_id="g1-2"), (200, {"accepted": 1}))
        self.open_socket(course, session_id, again, reopen=True)
        self.assertEqual(sorted(a for _, a, _ in self.stored_answers(question_id)), ["a", "a", "a", "b"])

    def test_a_slow_outage_stores_the_batch_and_answers_late(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()
        for bad in ({"seconds": 5, "kind": "slow", "delay": "later"}, {"seconds": 5, "kind": "broken"}):
            with self.subTest(bad=bad):
                self.assertEqual(self.call("POST", "local/outage", bad, signed=False)[0], 400)

        async def slow(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            self.assertEqual(await self.call_async("POST", "local/outage",
                                                   {"seconds": 30, "kind": "slow", "delay": 1.0}, signed=False),
                             (200, {"seconds": 30, "kind": "slow", "delay": 1.0}))
            began = time.monotonic()
            post = asyncio.ensure_future(self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")],
                                                         batch_id="slow-1"))
            await socket.wait_for("the answer's push", lambda pushes: any(r == "answer" for r, _ in pushes))
            self.assertFalse(post.done(), "the batch is stored and pushed before its reply")
            self.assertEqual(await post, (200, {"accepted": 1}))
            self.assertGreaterEqual(time.monotonic() - began, 1.0)
            # The socket's own requests are not held back.
            status, _ = await socket.request("GET", ["questionHistory"])
            self.assertLess(time.monotonic() - began, 10)
            self.assertEqual(await self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")],
                                                   batch_id="slow-1"), (200, {"accepted": 1}))
        self.open_socket(course, session_id, slow)
        self.assertEqual([a for _, a, _ in self.stored_answers(question_id)], ["a"])

    def test_a_held_vote_post_is_taken_after_its_delay_and_refused_when_its_question_ended_meanwhile(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()
        self.assertEqual(self.call("POST", "local/outage", {"seconds": 5, "kind": "held", "delay": "x"},
                                   signed=False)[0], 400)

        async def held(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            self.assertEqual(await self.call_async("POST", "local/outage",
                                                   {"seconds": 30, "kind": "held", "delay": 1.0}, signed=False),
                             (200, {"seconds": 30, "kind": "held", "delay": 1.0}))
            post = asyncio.ensure_future(self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")],
                                                         batch_id="held-1"))
            await asyncio.sleep(0.2)
            self.assertFalse(post.done())
            self.assertEqual((await socket.request("PUT", ["endQuestion", question_id]))[0], 200)
            status, reply = await post
            self.assertEqual(status, 409, reply)
        self.open_socket(course, session_id, held)
        self.assertEqual(self.stored_answers(question_id), [], "the batch came after the question's end")
        self.assertEqual(self.call("POST", "local/outage", {"seconds": 0, "kind": "held"}, signed=False)[0], 200)

    def test_a_frozen_service_answers_nothing_until_the_time_is_up_then_what_came_in_order(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()
        for bad in ({"seconds": "soon"}, {"seconds": -1}, {}):
            with self.subTest(bad=bad):
                self.assertEqual(self.call("POST", "local/freeze", bad, signed=False)[0], 400)

        async def frozen(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            self.assertEqual(await self.call_async("POST", "local/freeze", {"seconds": 1.5}, signed=False),
                             (200, {"seconds": 1.5}))
            began = time.monotonic()
            post = asyncio.ensure_future(self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")],
                                                         batch_id="frozen-1"))
            await asyncio.sleep(0.3)
            # The question's end comes after the batch: answered after it, the batch is stored.
            end = asyncio.ensure_future(socket.request("PUT", ["endQuestion", question_id]))
            await asyncio.sleep(0.3)
            self.assertFalse(post.done() or end.done(), "nothing is answered while frozen")
            self.assertEqual(self.stored_answers(question_id), [])
            self.assertEqual(await post, (200, {"accepted": 1}))
            self.assertEqual((await end)[0], 200)
            self.assertGreaterEqual(time.monotonic() - began, 1.4)
            # Frozen again, ended early: a late batch is refused as the question has ended.
            self.assertEqual((await self.call_async("POST", "local/freeze", {"seconds": 60}, signed=False))[0], 200)
            late = asyncio.ensure_future(self.post_votes(session_id, course, question_id, [("DEADBEEF", "b")],
                                                         batch_id="frozen-2"))
            await asyncio.sleep(0.3)
            self.assertFalse(late.done())
            self.assertEqual((await self.call_async("POST", "local/freeze", {"seconds": 0}, signed=False))[0], 200)
            self.assertEqual((await late)[0], 409)
        self.open_socket(course, session_id, frozen)
        self.assertEqual([a for _, a, _ in self.stored_answers(question_id)], ["a"])

    def test_a_drop_at_a_request_begins_with_that_request_whenever_it_comes(self):
        question_id = str(uuid.uuid4()).upper()
        self.assertEqual(self.call("POST", "local/drop", {"seconds": 60, "at": 7}, signed=False)[0], 400)
        self.assertEqual(self.call("POST", "local/drop", {"seconds": 60, "at": "grade/update"}, signed=False),
                         (200, {"seconds": 60, "at": "grade/update"}))

        async def run():
            # Another request first: answered.
            self.assertEqual((await self.call_async("GET", "vantry/v7/account/course/"))[0], 200)
            # The request named: carried out and dropped, and what follows with it.
            for _ in range(2):
                with self.assertRaises(aiohttp.ServerDisconnectedError):
                    await self.call_async("POST", f"vantry/v1/question/grade/update/{question_id}",
                                          {"correctAnswerData": ["a"]})
            with self.assertRaises(aiohttp.ServerDisconnectedError):
                await self.call_async("GET", "vantry/v7/account/course/")
        self.loop.run_until_complete(run())
        self.assertEqual(self.call("POST", "local/drop", {"seconds": 0}, signed=False)[0], 200)
        self.assertEqual(self.call("GET", "vantry/v7/account/course/")[0], 200)

    def test_under_drop_each_request_is_carried_out_once_and_its_connection_closed_unanswered(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()
        for bad in ({"seconds": "soon"}, {"seconds": -1}, {}):
            with self.subTest(bad=bad):
                self.assertEqual(self.call("POST", "local/drop", bad, signed=False)[0], 400)

        async def dropped(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            self.assertEqual(await self.call_async("POST", "local/drop", {"seconds": 60}, signed=False),
                             (200, {"seconds": 60}))
            # A vote batch: stored, its connection closed without a reply.
            with self.assertRaises(aiohttp.ServerDisconnectedError):
                await self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")], batch_id="drop-1")
            self.assertEqual([a for _, a, _ in self.stored_answers(question_id)], ["a"])
            # A grade over REST: kept, unanswered.
            with self.assertRaises(aiohttp.ServerDisconnectedError):
                await self.call_async("POST", f"vantry/v1/question/grade/update/{question_id}",
                                      {"correctAnswerData": ["a"]})
            # A socket request: the question ends, and the socket closes with no reply.
            rid = str(uuid.uuid4()).upper()
            await socket.ws.send_bytes(socket_message({"method": "PUT", "resource": ["endQuestion", question_id],
                                                       "request-id": rid}, None))
            while True:
                message = await asyncio.wait_for(socket.ws.receive(), 10)
                if message.type in (aiohttp.WSMsgType.CLOSE, aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.ERROR):
                    break
                header, _ = parse_socket_message(message.data)
                self.assertNotEqual(header.get("request-id"), rid, "the request was answered")
        self.open_socket(course, session_id, dropped)
        # The socket's upgrade too: the reopen is refused no more than answered.
        with self.assertRaises((aiohttp.ServerDisconnectedError, aiohttp.ClientOSError)):
            self.open_socket(course, session_id, None, reopen=True)
        self.assertEqual(self.call("POST", "local/drop", {"seconds": 0}, signed=False)[0], 200)
        self.assertIsNotNone(self.stored_end(question_id), "the question's end was carried out")
        status, history = self.call("GET", f"vantry/v2/session/info/{session_id}")
        self.assertEqual(status, 200)
        self.assertEqual(history["questions"][0]["correctAnswerData"], ["a"], "the grade was kept")
        # The gateway posts the batch again: taken once.
        self.assertEqual(self.loop.run_until_complete(self.post_votes(
            session_id, course, question_id, [("DEADBEEF", "a")], batch_id="drop-1")), (200, {"accepted": 1}))
        self.assertEqual([a for _, a, _ in self.stored_answers(question_id)], ["a"])

    def test_under_late_each_request_is_carried_out_at_once_and_answered_after_the_delay(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()
        for bad in ({"seconds": 5, "delay": "later"}, {"seconds": 5, "delay": -1}, {"delay": 1}):
            with self.subTest(bad=bad):
                self.assertEqual(self.call("POST", "local/late", bad, signed=False)[0], 400)
        self.assertEqual(self.call("POST", "local/late", {"seconds": 0}, signed=False),
                         (200, {"seconds": 0, "delay": 65}))

        async def late(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            self.assertEqual(await self.call_async("POST", "local/late", {"seconds": 60, "delay": 1.5},
                                                   signed=False), (200, {"seconds": 60, "delay": 1.5}))
            began = time.monotonic()
            post = asyncio.ensure_future(self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")]))
            await socket.wait_for("the answer's push", lambda pushes: any(r == "answer" for r, _ in pushes))
            rid = str(uuid.uuid4()).upper()
            await socket.ws.send_bytes(socket_message({"method": "PUT", "resource": ["endQuestion", question_id],
                                                       "request-id": rid}, None))
            while self.stored_end(question_id) is None:
                await asyncio.sleep(0.05)
            self.assertFalse(post.done() or rid in socket.replies, "both were carried out before their replies")
            self.assertEqual(await post, (200, {"accepted": 1}))
            await socket.wait_for("the end's reply", lambda _: rid in socket.replies)
            status, record = socket.replies[rid]
            self.assertEqual(status, 200)
            self.assertIsNotNone(record.get("endDate"), record)
            self.assertGreaterEqual(time.monotonic() - began, 1.5)
        self.open_socket(course, session_id, late)
        self.assertEqual([a for _, a, _ in self.stored_answers(question_id)], ["a"])

    def stored_end(self, question_id):
        db = sqlite3.connect(f"file:{self.service.db}?mode=ro", uri=True)
        try:
            return db.execute("SELECT end_date FROM questions WHERE id = ?", (question_id,)).fetchone()[0]
        finally:
            db.close()

    def test_an_outage_drops_and_refuses_the_socket_and_the_votes_for_its_time(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()
        for bad in ({"seconds": "soon"}, {"seconds": -1}, {}):
            with self.subTest(bad=bad):
                self.assertEqual(self.call("POST", "local/outage", bad, signed=False)[0], 400)

        async def dropped(socket):
            status, _ = await socket.request("PUT", ["question", question_id],
                                             {"id": question_id, "sessionId": session_id, "questionType": 1})
            self.assertEqual(status, 200)
            self.assertEqual(await self.call_async("POST", "local/outage", {"seconds": 1.5}, signed=False),
                             (200, {"seconds": 1.5}))
            message = await asyncio.wait_for(socket.ws.receive(), 5)
            self.assertIn(message.type, (aiohttp.WSMsgType.CLOSE, aiohttp.WSMsgType.CLOSED))
            status, reply = await self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")])
            self.assertEqual(status, 503, reply)
        self.open_socket(course, session_id, dropped)
        with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
            self.open_socket(course, session_id, None, reopen=True)
        self.assertEqual(refused.exception.status, 503)
        self.assertEqual(self.stored_answers(question_id), [], "a refused batch leaves nothing behind")

        time.sleep(1.6)

        async def back(socket):
            # The gateway's batch again, taken once.
            self.assertEqual(await self.post_votes(session_id, course, question_id, [("DEADBEEF", "a")]),
                             (200, {"accepted": 1}))
            await socket.wait_for("the answer's push", lambda pushes: any(r == "answer" for r, _ in pushes))
        self.open_socket(course, session_id, back, reopen=True)
        self.assertEqual([a for _, a, _ in self.stored_answers(question_id)], ["a"])


class UpdateOfferTest(ServiceTestCase):
    """--offer-update: the next version offered, with notes, a manual page and an archive that installs."""
    options = ("--offer-update",)

    def test_offers_the_next_version_with_an_installable_archive(self):
        status, reply = self.call("POST", "vantry/v2/update/check",
                                  {"version": "2.1.0", "platform": "osx", "secret": "x"}, signed=False)
        self.assertEqual(status, 200)
        self.assertEqual((reply["version"], reply["versionCompare"], reply["optional"]), ("2.1.1", 21001, True))
        base = self.service.url("updates/")
        self.assertEqual(reply["downloadURL"], base)
        self.assertEqual(reply["notesURL"], base + "notes.html")
        status, notes = self.call("GET", reply["notesURL"][len(self.service.url("")):], signed=False)
        self.assertEqual(status, 200)
        self.assertIn(b"What is new", notes)
        status, archive = self.call("GET", reply["directDownloadURL"][len(self.service.url("")):], signed=False)
        self.assertEqual(status, 200)
        self.assertEqual(hashlib.sha256(archive).hexdigest(), reply["directDownloadSHA256"])
        with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
            program = tar.getmember("KELO Dedezeraz/VantryDesktop")
            self.assertTrue(program.isfile())
            self.assertEqual(program.mode & 0o111, 0o111)
            self.assertIn(b"KELO_LOCAL_UPDATE_PROGRAM", tar.extractfile(program).read())
            # The marker that lets the next update replace the installed folder.
            marker = tar.extractfile("KELO Dedezeraz/kelo-application").read()
            self.assertTrue(marker.startswith(b"KELO Dedezeraz "), marker)

    def test_without_the_option_nothing_is_offered(self):
        plain = LocalService(os.path.join(self.dir.name, "plain.db"))
        plain.start()
        try:
            self.service, offering = plain, self.service
            status, reply = self.call("POST", "vantry/v2/update/check", {"version": "2.1.0"}, signed=False)
            self.assertEqual((status, reply["versionCompare"]), (200, 0))
            self.assertEqual(self.call("GET", "updates/" + updates.UPDATE_ARCHIVE_NAME, signed=False)[0], 404)
        finally:
            plain.stop()
            self.service = offering


class TamperedUpdateOfferTest(ServiceTestCase):
    """--offer-update tampered: the offer announces the genuine digest and serves other bytes."""
    options = ("--offer-update", "tampered")

    def test_the_download_does_not_have_the_announced_digest(self):
        status, reply = self.call("POST", "vantry/v2/update/check", {"version": "2.1.0"}, signed=False)
        self.assertEqual(status, 200)
        status, archive = self.call("GET", reply["directDownloadURL"][len(self.service.url("")):], signed=False)
        self.assertEqual(status, 200)
        self.assertEqual(reply["directDownloadSHA256"], hashlib.sha256(updates.update_archive()).hexdigest())
        self.assertNotEqual(hashlib.sha256(archive).hexdigest(), reply["directDownloadSHA256"])


class SimulatedClassTest(ServiceTestCase):
    """The class on its devices, quick: what it sends, and when it stops."""
    class_rate = 40

    @property
    def options(self):
        return ("--class-record", self.record)

    @property
    def record(self):
        return os.path.join(self.dir.name, "class.jsonl")

    async def ask(self, socket, session_id, question_id, question_type):
        await socket.wait_for("the class to join", lambda p: sum(r == "sessionJoin" for r, _ in p) >= 8)
        status, _ = await socket.request("PUT", ["question", question_id],
                                         {"id": question_id, "sessionId": session_id, "questionType": question_type})
        self.assertEqual(status, 200)

    async def end_after(self, socket, question_id, answers):
        """Waits for that many answer pushes, ends the question and watches a while longer; the number of answer
        pushes when the question ended."""
        await socket.wait_for(f"{answers} answers", lambda p: len(socket.answers(question_id)) >= answers)
        self.assertEqual((await socket.request("PUT", ["endQuestion", question_id]))[0], 200)
        at_end = len(socket.answers(question_id))
        await socket.read_for(0.5)
        return at_end

    def test_attendance_counts_the_students_of_running_sessions_only(self):
        course = self.first_course()
        record = self.call("GET", f"vantry/v1/course/attendance/status/{course['id']}")[1]
        self.assertTrue(record["active"], "the first course runs attendance")
        attendance = f"vantry/v1/course/attendance/info/{record['attendanceId']}"

        def present(info):
            return {p["userId"] for p in info["participants"] if p["attendanceStatus"] == "PRESENT"}

        async def run(socket):
            await socket.wait_for("the class to join", lambda p: sum(r == "sessionJoin" for r, _ in p) >= 3)
            status, info = await self.call_async("GET", attendance)
            self.assertEqual(status, 200, info)
            self.assertGreaterEqual(len(present(info)), 3)
        # The instructor's socket goes without the session's end, as when the program crashes: its students are in
        # no running session any more, and the next session's attendance does not count them.
        self.open_socket(course, str(uuid.uuid4()).upper(), run)
        deadline = time.monotonic() + 10
        while present(self.call("GET", attendance)[1]) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(present(self.call("GET", attendance)[1]), set())

    def test_the_class_answers_each_question_once_and_not_after_its_end(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()

        async def first(socket):
            await self.ask(socket, session_id, question_id, 1)
            await socket.wait_for("3 answers", lambda p: len(socket.answers(question_id)) >= 3)
        self.open_socket(course, session_id, first)

        # The connection drops and comes back: the class goes on with the students who have not answered.
        async def again(socket):
            return socket, await self.end_after(socket, question_id, 5)
        socket, at_end = self.open_socket(course, session_id, again, reopen=True)
        self.assertEqual(len(socket.answers(question_id)), at_end, "nothing after the question's end")
        stored = self.stored_answers(question_id)
        users = [user for user, _, _ in stored]
        self.assertEqual(len(set(users)), len(users), "one answer a student")
        end = self.call("GET", f"vantry/v2/session/info/{session_id}")[1]["questions"][0]["endDate"]
        self.assertTrue(all(date <= end for _, _, date in stored))
        self.assertTrue(all(text in "abcde" for _, text, _ in stored))

    def test_the_class_answers_again_after_an_outage_and_records_what_it_cast(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()

        async def before(socket):
            await self.ask(socket, session_id, question_id, 1)
            await socket.wait_for("2 answers", lambda p: len(socket.answers(question_id)) >= 2)
            self.assertEqual((await self.call_async("POST", "local/outage", {"seconds": 1.0}, signed=False))[0], 200)
            await asyncio.wait_for(socket.ws.receive(), 5)
        self.open_socket(course, session_id, before)
        during = len(self.stored_answers(question_id))
        time.sleep(1.2)

        async def after(socket):
            await socket.wait_for("the class's answers after the outage",
                                  lambda p: len(socket.answers(question_id)) >= 3, timeout=15)
        self.open_socket(course, session_id, after, reopen=True)
        stored = self.stored_answers(question_id)
        self.assertGreater(len(stored), during, "the class answers again")
        with open(self.record) as f:
            cast = [json.loads(line) for line in f]
        self.assertEqual(sorted((c["user"], c["text"]) for c in cast if c["question"] == question_id),
                         sorted((user, text) for user, text, _ in stored), "every answer cast is recorded once")

    def test_the_class_answers_a_target_question_with_points_that_grading_finds(self):
        course = self.first_course()
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()

        async def work(socket):
            await self.ask(socket, session_id, question_id, 5)
            await self.end_after(socket, question_id, 10)
            return socket
        updates = self.open_socket(course, session_id, work).answers(question_id)
        # Each push carries all of the question's target answers so far: the client replaces its list with it.
        self.assertEqual([len(u["targetGradedAnswers"]) for u in updates], [u["count"] for u in updates])
        graded = updates[-1]["targetGradedAnswers"]
        self.assertEqual(len({a["userId"] for a in graded}), len(graded), "each student answers once")
        points = [a["answerLocations"][0] for a in graded]
        for answer, point in zip(graded, points):
            self.assertEqual(uuid.UUID(answer["answerId"]).version, 5)
            self.assertFalse(answer["answerGraded"])
            self.assertEqual(len(answer["answerLocations"]), 1)
            self.assertTrue(0 <= point["x"] <= 1 and 0 <= point["y"] <= 1, point)
            self.assertFalse(point["answerCorrect"])
        self.assertEqual(updates[-1]["questionAnswerBuckets"], {}, "points are no texts to count")

        # The instructor draws a box round the densest spot: most of the class lies in it.
        def neighbours(p):
            return sum(abs(q["x"] - p["x"]) <= 0.1 and abs(q["y"] - p["y"]) <= 0.1 for q in points)
        centre = max(points, key=neighbours)
        left, top, right, bottom = centre["x"] - 0.1, centre["y"] - 0.1, centre["x"] + 0.1, centre["y"] + 0.1
        region = {"geometry": {"className": "KELO_Polygon", "geometryType": 1, "coordinates": [
            {"x": left, "y": top}, {"x": right, "y": top}, {"x": right, "y": bottom}, {"x": left, "y": bottom}]}}
        status, reply = self.call("POST", f"vantry/v1/question/target/grade/{question_id}",
                                  {"correctLocations": [region]}, content_type="application/json")
        self.assertEqual(status, 200, reply)
        correct = [a for a in reply["gradedAnswers"] if a["answerLocations"][0]["answerCorrect"]]
        self.assertTrue(all(a["answerGraded"] for a in reply["gradedAnswers"]))
        self.assertGreaterEqual(len(correct), 3)
        self.assertEqual(len(correct), neighbours(centre))

        # The session's questions read back with their region and graded answers.
        question = self.call("GET", f"vantry/v4/question?sessionId={session_id}")[1]["questions"][0]
        self.assertEqual(question["targetData"]["correctLocations"], [region])
        self.assertEqual(question["targetData"]["gradedAnswers"], reply["gradedAnswers"])
        rows = list(csv.reader(io.StringIO(
            self.call("GET", f"vantry/v1/session/gradebook/{session_id}?format=csv")[1].decode())))
        scores = [float(r[5]) for r in rows[1:]]
        self.assertEqual(scores.count(2.0), len(correct), "a point in the region scores as a correct answer")


class SimulatedQuizTest(ServiceTestCase):
    """The class on its devices during a quiz: it answers only between the quiz's start and end."""
    class_rate = 60

    def test_the_class_joins_answers_each_question_and_submits_while_the_quiz_runs(self):
        course = self.first_course()
        quiz_id, questions = self.create_quiz(course, 3)

        def of(resource, pushes):
            return [body for r, body in pushes if r == resource]

        async def work(socket):
            await socket.wait_for("the class to join", lambda p: len(of("sessionJoin", p)) >= 4)
            self.assertEqual(of("answer", socket.pushes), [], "nobody answers before the quiz starts")
            self.assertEqual(await socket.request("POST", ["startQuiz", quiz_id]), (200, {}))
            await socket.wait_for("three submissions", lambda p: len(of("submitQuiz", p)) >= 3)
            self.assertEqual(await socket.request("POST", ["endQuiz", quiz_id]), (200, {}))
            at_end = len(socket.pushes)
            await socket.read_for(0.5)
            late = socket.pushes[at_end:]
            self.assertEqual(of("answer", late) + of("submitQuiz", late), [], "no answers after the quiz's end")
            return socket
        socket = self.open_socket(course, None, work, quiz=True)
        progress = {}
        for update in of("answer", socket.pushes):
            self.assertIn(update["questionId"], questions)
            for user_answer in update["userAnswers"]:
                self.assertFalse(user_answer["isClicker"])
                progress[user_answer["userId"]] = user_answer["userAnswerCount"]
        submitted = [s["userId"] for s in of("submitQuiz", socket.pushes)]
        self.assertEqual(len(set(submitted)), len(submitted), "each student submits once")
        for user in submitted:
            self.assertEqual(progress[user], 3, "a student submits with every question answered")
        for question in questions:
            users = [u for u, _, _ in self.stored_answers(question)]
            self.assertEqual(len(set(users)), len(users), "one answer a student a question")


class StationClassQuizTest(ServiceTestCase):
    """The station runs a quiz in text mode; its simulated class learns each question's type from the local
    service and answers as students do."""

    def test_each_question_gets_an_answer_of_its_kind(self):
        import movira_station
        course = self.first_course()
        self.assertEqual(movira_station.quiz_types(self.service.url("")), {}, "no quiz runs yet")
        quiz_id, _ = self.create_quiz(course, 1)
        for count, question_type in ((2, 2), (3, 3), (4, 5)):   # numeric, short answer, target
            status, reply = self.call("POST", f"vantry/v1/session/quiz/update/{quiz_id}",
                                      {"numberOfQuestions": count, "defaultQuestionType": question_type})
            self.assertEqual(status, 200, reply)
        types = movira_station.quiz_types(self.service.url(""))
        self.assertEqual(types, {1: 1, 2: 2, 3: 3, 4: 5})
        for _ in range(50):
            answers = {n: movira_station.quiz_answer_text(t, movira_station.TEXT_MODE, "abcd")
                       for n, t in types.items()}
            self.assertIn(answers[1], list("abcd"), "a letter to a multiple-choice question")
            self.assertTrue(answers[2].isdigit(), "a number to a numeric question")
            self.assertIn(answers[3], movira_station.WORDS, "a word to a short answer")
            self.assertIsNone(answers[4], "no clicker answer to a target question")
        self.assertEqual(movira_station.quiz_types("http://127.0.0.1:9/"), {}, "no service: the station's mode")


class ClearPasswordTest(unittest.TestCase):
    """A store of an earlier version holds its passwords as typed: once the service opens it, the text is gone
    from the store's files, not merely let go where a reader of the file would still find it."""

    # A passphrase longer than its hash: the hash, written where the text lay, does not cover all of it.
    SECRET = "clear-Xq7wZ3 " + " ".join(f"passphrase-word-{n}" for n in range(12))

    def test_the_clear_password_leaves_the_store_and_its_log_while_the_service_runs(self):
        real_connect = sqlite3.connect

        def without_secure_delete(*args, **options):
            # As SQLite builds without secure delete by default open a store (Debian's has it on).
            db = real_connect(*args, **options)
            db.execute("PRAGMA secure_delete = OFF")
            return db
        for name, connect in (("this SQLite", real_connect), ("an SQLite without secure delete by default",
                                                              without_secure_delete)):
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "service.db")
                store = service_store.Store(path)
                store.seed()
                store.run("UPDATE users SET password = ? WHERE email = ?", self.SECRET, service_store.SEED_EMAIL)
                store.db.close()
                with open(path, "rb") as f:
                    self.assertIn(self.SECRET.encode(), f.read(), "the old store holds it")
                with unittest.mock.patch.object(service_store.sqlite3, "connect", connect):
                    store = service_store.Store(path)
                try:
                    for file in (path, path + "-wal"):
                        if os.path.exists(file):
                            with open(file, "rb") as f:
                                held = f.read()
                            for piece in range(0, len(self.SECRET) - 16, 16):
                                self.assertNotIn(self.SECRET[piece:piece + 16].encode(), held,
                                                 os.path.basename(file))
                    stored = store.one("SELECT password FROM users WHERE email = ?", service_store.SEED_EMAIL)[0]
                    self.assertTrue(accounts.password_matches(stored, self.SECRET))
                finally:
                    store.db.close()


class ExportScoresTest(unittest.TestCase):
    """Every export's scores against scores worked out by hand from what grading stored."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.store = service_store.Store(os.path.join(self.dir.name, "service.db"))
        self.store.seed()
        self.course = self.store.one("SELECT id FROM courses LIMIT 1")["id"]
        self.students = self.store.all("SELECT * FROM students WHERE course_id = ? ORDER BY rowid", self.course)

    def tearDown(self):
        self.store.db.close()
        self.dir.cleanup()

    def session(self, kind, settings=None, quiz=None):
        sid = service_core.new_id()
        self.store.run("INSERT INTO sessions (id, course_id, user_id, type, name, date_added, end_date, score_settings, "
                       "quiz) VALUES (?, ?, 'u', ?, ?, 0, 1, ?, ?)", sid, self.course, kind, f"S{kind}",
                       json.dumps(settings or {}), quiz and json.dumps(quiz))
        return sid

    def question(self, sid, qtype=1, correct=(), scoring=None, region=None):
        qid = service_core.new_id()
        self.store.run("INSERT INTO questions (id, session_id, number, type, correct, answer_scoring, correct_locations) "
                       "VALUES (?, ?, 1, ?, ?, ?, ?)", qid, sid, qtype, json.dumps(list(correct)),
                       scoring and json.dumps([{"answerKey": k, "answerScore": v} for k, v in scoring]),
                       region and json.dumps([{"geometry": {"className": "KELO_Polygon", "coordinates": [
                           {"x": region[0], "y": region[1]}, {"x": region[2], "y": region[1]},
                           {"x": region[2], "y": region[3]}, {"x": region[0], "y": region[3]}]}}]))
        return qid

    def answer(self, sid, qid, student, text=None, point=None):
        self.store.run("INSERT INTO answers (question_id, session_id, user_id, answer, target_locations) "
                       "VALUES (?, ?, ?, ?, ?)", qid, sid, self.students[student]["id"], text,
                       point and json.dumps([{"index": 0, "x": point[0], "y": point[1]}]))

    def test_exports_pay_what_grading_set(self):
        # A poll with default settings (1 for responding, 1 more when correct); a student's latest answer counts.
        plain = self.session(2)
        q = self.question(plain, correct=["b"])
        for student, text in ((0, "B"), (1, "b"), (1, "a"), (2, "c")):
            self.answer(plain, q, student, text)
        # A poll whose settings differ, graded with points set by hand on a multiple-choice and a numeric
        # question; a target question with a correct region and points for its categories.
        by_hand = self.session(2, {"pointsResponding": 2, "pointsCorrectResponse": 3})
        mc = self.question(by_hand, correct=["b"], scoring=[("a", 2), ("b", 3), ("c", 0), ("d", 2), ("e", 2)])
        numeric = self.question(by_hand, 2, correct=["12.5"], scoring=[("12.5", 4), ("1E+2", 0.5)])
        target = self.question(by_hand, 5, scoring=[("Correct", 7), ("Incorrect", 0)], region=(0.1, 0.1, 0.5, 0.5))
        ungraded = self.question(by_hand, 5)
        for student, text in ((0, "b"), (1, "C"), (2, "a")):
            self.answer(by_hand, mc, student, text)
        for student, text in ((0, "12.5"), (1, "1E+2"), (2, "7")):
            self.answer(by_hand, numeric, student, text)
        for student, point in ((0, (0.5, 0.5)), (1, (0.6, 0.2))):
            self.answer(by_hand, target, student, point=point)
        self.answer(by_hand, ungraded, 2, point=(0.3, 0.3))
        # A quiz of 2 points a question (its session stored with the polling defaults, as the seed's are): one
        # question graded with every answer's points, one with its correct answer only.
        quiz = self.session(3, service_core.DEFAULT_SCORES, {"pointsPerQuestion": 2, "defaultQuestionType": 1})
        first = self.question(quiz, correct=["b"], scoring=[("a", 0), ("b", 2), ("c", 0), ("d", 0), ("e", 0)])
        second = self.question(quiz, correct=["c"])
        for student, answers in ((0, "bc"), (1, "ad"), (2, "b")):
            for qid, text in zip((first, second), answers):
                self.answer(quiz, qid, student, text)
        sessions = [plain, by_hand, quiz]
        # Student 3 answered nothing.
        expected = {0: [2, 3 + 4 + 7, 4], 1: [1, 0 + 0.5 + 0, 0], 2: [1, 2 + 2 + 2, 2], 3: [0, 0, 0]}

        def csv_rows(fmt):
            data = exports.export_file(self.store, self.course, sessions, fmt)[0].decode()
            # Keyed by the student id: the fourth column of a gradebook, the first of the scores file.
            return {r[0 if fmt == "lms" else 3]: r
                    for r in csv.reader(io.StringIO(data), delimiter="\t" if fmt == "tsv" else ",")}
        for fmt in ("csv", "tsv"):
            rows = csv_rows(fmt)
            for student, points in expected.items():
                with self.subTest(fmt, student=student):
                    self.assertEqual([float(x) for x in rows[self.students[student]["student_id"]][5:]], points)
        rows = csv_rows("lms")
        for student, points in expected.items():
            with self.subTest("lms", student=student):
                self.assertEqual(float(rows[self.students[student]["student_id"]][2]), sum(points))
        kelo = json.loads(exports.export_file(self.store, self.course, sessions, "kelo")[0])
        for index, record in enumerate(kelo["sessions"]):
            with self.subTest("kelo", session=index):
                self.assertEqual({u: p for u, p in record["scores"].items()},
                                 {self.students[s]["id"]: p[index] for s, p in expected.items() if s != 3})


    def test_scores_maxima_and_cells_are_the_exact_decimals_of_a_hand_computation(self):
        # Correct 2.5, Responding 0.1, three graded questions: student 0 answers each wrongly, student 1 one of
        # them rightly, student 2 two of them.
        poll = self.session(2, {"pointsResponding": 0.1, "pointsCorrectResponse": 2.5})
        questions = [self.question(poll, correct=["b"]) for _ in range(3)]
        for student, right in ((0, 0), (1, 1), (2, 2)):
            for index, qid in enumerate(questions):
                self.answer(poll, qid, student, "b" if index < right else "a")
        ungraded = self.question(poll)
        quiz = self.session(3, service_core.DEFAULT_SCORES, {"pointsPerQuestion": 2.5, "defaultQuestionType": 1})
        quiz_question = self.question(quiz, correct=["c"])
        self.answer(quiz, quiz_question, 0, "c")

        data = exports.export_file(self.store, self.course, [poll, quiz], "kelo")[0]
        kelo = {s["id"]: s for s in json.loads(data)["sessions"]}
        self.assertEqual(kelo[poll]["scores"], {self.students[0]["id"]: 0.3, self.students[1]["id"]: 2.8,
                                                self.students[2]["id"]: 5.3})
        maxima = {q["id"]: q["maxPointsPossible"] for s in kelo.values() for q in s["questions"]}
        self.assertEqual(maxima, {**{q: 2.6 for q in questions}, ungraded: 0.1, quiz_question: 2.5})
        self.assertEqual(kelo[quiz]["scores"], {self.students[0]["id"]: 2.5})

        # Gradebook cells and the scores file's total: the exact decimals, written out in full.
        big = []
        for points in (12345.67, 1000000, 14999.85):
            big.append(self.session(2))
            self.answer(big[-1], self.question(big[-1], correct=["b"], scoring=[("b", points)]), 3, "b")

        def rows(fmt, sessions):
            data = exports.export_file(self.store, self.course, sessions, fmt)[0].decode()
            return {r[0 if fmt == "lms" else 3]: r for r in csv.reader(io.StringIO(data))}
        gradebook = rows("csv", [poll] + big)
        self.assertEqual(gradebook[self.students[3]["student_id"]][5:], ["0", "12345.67", "1000000", "14999.85"])
        self.assertEqual(gradebook[self.students[1]["student_id"]][5:], ["2.8", "0", "0", "0"])
        lms = rows("lms", [poll] + big)
        self.assertEqual(lms[self.students[3]["student_id"]][2], "1027345.52")
        self.assertEqual(lms[self.students[0]["student_id"]][2], "0.3")

    def test_each_file_reads_back_in_its_importers_parser_as_the_store_holds_it(self):
        # Ids and e-mails a spreadsheet takes for numbers or formulas, or that a CSV writer must quote.
        people = [("-7", "-a@kelo.local"), ("+44 20", "@x"), ('=A1,"q"', "=b@kelo.local")]
        for index, (student_id, email) in enumerate(people):
            self.store.run("UPDATE students SET student_id = ?, email = ? WHERE id = ?", student_id, email,
                           self.students[index]["id"])
        course_row = self.store.one("SELECT * FROM courses WHERE id = ?", self.course)
        store = self.store

        class Service:
            def __init__(self):
                self.store = store

            def owned_course(self, user, course_id):
                return course_row

        def roster():
            request = unittest.mock.Mock(match_info={"id": self.course})
            reply = asyncio.run(courses.roster(Service(), request, course_row["user_id"], {}))
            return json.loads(service_core.reply_json(reply), parse_float=decimal.Decimal)
        before = roster()["maxPossiblePoints"]

        # A poll paying 0.1 for responding and 2.5 for a correct answer, with points set by hand on two
        # questions; a quiz of 2.5 points a question.
        poll = self.session(2, {"pointsResponding": 0.1, "pointsCorrectResponse": 2.5})
        huge = self.question(poll, correct=["b"], scoring=[("a", 0), ("b", 1000000123456789)])
        small = self.question(poll, correct=["c"], scoring=[("c", 0.32345679), ("d", 0)])
        plain = self.question(poll, correct=["b"])
        self.question(poll)
        quiz = self.session(3, service_core.DEFAULT_SCORES, {"pointsPerQuestion": 2.5, "defaultQuestionType": 1})
        quiz_questions = [self.question(quiz, correct=["b"]) for _ in range(2)]
        for qid, text in ((huge, "b"), (small, "c")):
            self.answer(poll, qid, 0, text)
        for qid, text in ((plain, "b"), (small, "d")):
            self.answer(poll, qid, 1, text)
        for qid in quiz_questions:
            self.answer(quiz, qid, 1, "b")
        D = decimal.Decimal
        by_hand = {0: [D("1000000123456789.32345679"), 0], 1: [D("2.6"), 5], 2: [0, 0]}

        # The scores file as a learning-management system's import reads it: each id and e-mail as stored.
        data = exports.export_file(self.store, self.course, [poll, quiz], "lms")[0].decode()
        rows = list(csv.reader(io.StringIO(data, newline="")))
        self.assertEqual(rows[0], ["Student id", "E-mail", "Total"])
        lms = {r[0]: (r[1], D(r[2])) for r in rows[1:]}
        for index, (student_id, email) in enumerate(people):
            with self.subTest("lms", student=student_id):
                self.assertEqual(lms.get(student_id), (email, sum(by_hand[index])))

        # The gradebooks as a spreadsheet reads them: the text cells guarded, the scores exact.
        gradebook = {}
        for fmt, delimiter in (("csv", ","), ("tsv", "\t")):
            data = exports.export_file(self.store, self.course, [poll, quiz], fmt)[0].decode()
            gradebook = {r[3]: r for r in csv.reader(io.StringIO(data, newline=""), delimiter=delimiter)}
            for index, (student_id, email) in enumerate(people):
                with self.subTest(fmt, student=student_id):
                    row = gradebook["'" + student_id]
                    self.assertEqual(row[2], "'" + email)
                    self.assertEqual([D(c) for c in row[5:]], by_hand[index])

        # The sessions file as a JSON decoder keeping decimals reads it: the same exact points as the gradebook's
        # cells, a whole number as a whole number (5, not 5.0).
        data = exports.export_file(self.store, self.course, [poll, quiz], "kelo")[0]
        kelo = {s["id"]: s for s in json.loads(data, parse_float=D)["sessions"]}
        for column, sid in enumerate((poll, quiz)):
            expected = {self.students[i]["id"]: p[column] for i, p in by_hand.items() if p[column]}
            with self.subTest("kelo", session=column):
                self.assertEqual(kelo[sid]["scores"], expected)
                for index, (student_id, _) in enumerate(people):
                    user = self.students[index]["id"]
                    if user in expected:
                        self.assertEqual(kelo[sid]["scores"][user], D(gradebook["'" + student_id][5 + column]))
        self.assertIs(type(kelo[quiz]["scores"][self.students[1]["id"]]), int)

        # The roster's most points: what each question can pay under its own settings, added up by hand.
        self.assertEqual(roster()["maxPossiblePoints"] - before,
                         D("1000000123456789") + D("0.32345679") + D("2.6") + D("0.1") + 2 * D("2.5"))

    def test_a_store_holding_numbers_that_are_not_finite_exports_numbers_only(self):
        # What a store of an earlier version could hold: points, settings and a quiz's points that are no finite
        # number, and finite points whose sum is beyond what a number holds.
        poll = self.session(2, {"pointsResponding": float("inf"), "pointsCorrectResponse": 1})
        nan = self.question(poll, correct=["b"], scoring=[("a", float("nan")), ("b", float("-inf"))])
        huge = self.question(poll, correct=["b"], scoring=[("a", 1.7e308), ("b", 1.7e308)])
        for qid in (nan, huge):
            for student, text in ((0, "a"), (1, "b")):
                self.answer(poll, qid, student, text)
        self.answer(poll, self.question(poll), 0, "c")
        quiz = self.session(3, None, {"pointsPerQuestion": float("nan")})
        self.answer(quiz, self.question(quiz, correct=["b"]), 2, "b")
        sessions = [poll, quiz]

        def strict(text):
            raise ValueError(f"{text} in the export")
        kelo = json.loads(exports.export_file(self.store, self.course, sessions, "kelo")[0],
                          parse_constant=strict)
        self.assertEqual(len(kelo["sessions"]), 2)
        for fmt in ("csv", "tsv", "lms"):
            data = exports.export_file(self.store, self.course, sessions, fmt)[0].decode()
            rows = list(csv.reader(io.StringIO(data), delimiter="\t" if fmt == "tsv" else ","))[1:]
            for row in rows:
                with self.subTest(fmt, row=row[:5]):
                    cells = row[2:] if fmt == "lms" else row[5:]
                    self.assertTrue(cells)
                    self.assertTrue(all(math.isfinite(float(c)) for c in cells), cells)

    def test_odd_records_are_exported_and_a_nameless_student_as_not_registered(self):
        sid = self.session(2)
        self.store.run("UPDATE sessions SET name = NULL, date_added = 'soon', score_settings = '{\"pointsResponding\": "
                       "\"many\"}' WHERE id = ?", sid)
        odd = self.question(sid)
        self.store.run("UPDATE questions SET correct = 'not json' WHERE id = ?", odd)
        target = self.question(sid, qtype=5)
        for student in range(4):
            self.answer(sid, odd, student, "b" if student else None)
        self.answer(sid, target, 0, point=(0.2, 0.2))
        self.store.run("UPDATE answers SET target_locations = '[{\"x\": \"left\"}]' WHERE question_id = ?", target)
        cases = [  # first name, last name, e-mail, student id; the names the gradebook lists
            ((None, None, None, None), ("-- Not Registered --", "")),
            (("", "", "", ""), ("-- Not Registered --", "")),
            (("Ann", None, None, 7), ("", "Ann")),
            ((b"\xffBo", "Lee", None, None), ("Lee", "\ufffdBo")),
        ]
        for index, (values, _) in enumerate(cases):
            self.store.run("UPDATE students SET first_name = ?, last_name = ?, email = ?, student_id = ? WHERE id = ?",
                           *values, self.students[index]["id"])
        # One who answered without a roster entry, whose name the service never learnt.
        self.store.run("INSERT INTO answers (question_id, session_id, user_id, answer) VALUES (?, ?, 'stranger', 'b')",
                       odd, sid)
        self.store.run("INSERT INTO participants (session_id, user_id, name) VALUES (?, 'stranger', NULL)", sid)

        for fmt in ("csv", "tsv", "lms", "kelo"):
            with self.subTest(fmt):
                data = exports.export_file(self.store, self.course, [sid], fmt)[0].decode()
                self.assertTrue(data)
        data = exports.export_file(self.store, self.course, [sid], "csv")[0].decode()
        rows = list(csv.reader(io.StringIO(data)))
        self.assertEqual(rows[0][5], " ()")
        names = [tuple(r[:2]) for r in rows[1:]]
        # A spreadsheet would read the nameless label's leading "--" as a formula: it comes as text.
        nameless = "'-- Not Registered --"
        for _, shown in cases:
            with self.subTest(shown=shown):
                self.assertIn((nameless, "") if shown[0] == "-- Not Registered --" else shown, names)
        self.assertTrue(all(n[0] == nameless for n in names[-3:]), "the nameless after everyone named")


    def test_text_that_begins_like_a_formula_is_exported_as_text_and_scores_stay_numbers(self):
        sid = self.session(2)
        self.store.run("UPDATE sessions SET name = '=1+2' WHERE id = ?", sid)
        qid = self.question(sid, correct=["b"], scoring=[("a", -3)])
        # Blanks before the formula hide it only from a spreadsheet that keeps them: one that trims what it imports
        # runs it.
        leads = ['=HYPERLINK("http://evil")', "+1+2", "-2+3", "@SUM(A1)", "\t=1", "\r=1", " =1+2", "\n @SUM(A1)"]
        for index, text in enumerate(leads):
            self.store.run("UPDATE students SET last_name = ?, first_name = ?, email = ?, student_id = ?, "
                           "clicker_id = ? WHERE id = ?", text, text, text, f"{text}{index}", f"{text}{index}",
                           self.students[index]["id"])
            self.answer(sid, qid, index, "a" if index % 2 else "b")
        # Text that merely holds such a sign stays as it is.
        self.store.run("UPDATE students SET last_name = 'Smith-Jones', email = 'a+b@kelo.local' WHERE id = ?",
                       self.students[len(leads)]["id"])

        # The gradebooks are opened in a spreadsheet; the scores file is read by a learning-management system's
        # import, which matches the ids as they are.
        for fmt in ("csv", "tsv", "lms"):
            data = exports.export_file(self.store, self.course, [sid], fmt)[0].decode()
            rows = list(csv.reader(io.StringIO(data), delimiter="\t" if fmt == "tsv" else ","))
            if fmt != "lms":
                self.assertEqual(rows[0][5], "'=1+2 (1970-01-01)")
            for index, text in enumerate(leads):
                with self.subTest(fmt, text=text):
                    guard = "" if fmt == "lms" else "'"
                    row = next(r for r in rows if r[0 if fmt == "lms" else 3] == f"{guard}{text}{index}")
                    cells, score = (row[:2], row[2]) if fmt == "lms" else (row[:5], row[5])
                    self.assertEqual(cells, [f"{guard}{text}{index}" if n in (3, 4) or fmt == "lms" and n == 0
                                             else f"{guard}{text}" for n in range(len(cells))])
                    self.assertEqual(score, "-3" if index % 2 else "2", "a score is a number, its sign too")
            if fmt != "lms":
                self.assertIn(("Smith-Jones", "a+b@kelo.local"), [(r[0], r[2]) for r in rows])

    def test_every_export_and_record_survives_any_value_in_any_column(self):
        # The seed's past poll and quiz, answered and graded; one value at a time in one column of one row.
        course = self.store.one("SELECT course_id FROM sessions LIMIT 1")["course_id"]
        sessions = [r["id"] for r in self.store.all("SELECT id FROM sessions WHERE course_id = ?", course)]
        values = [b"\xff\x00b", b"b", 7, 2.5, "", "text", '{"x": 1}', '[1, "a"]', "5", None]

        def everything():
            for fmt in ("csv", "tsv", "lms", "kelo"):
                exports.export_file(self.store, course, sessions, fmt)
            for sid in sessions:
                row = self.store.one("SELECT * FROM sessions WHERE id = ?", sid)
                if row is not None:
                    service_core.reply_json([records.session_record(self.store, row),
                                              records.past_session_record(self.store, row)]
                                             + [records.question_record(self.store, q) for q in self.store.all(
                                                 "SELECT * FROM questions WHERE session_id = ?", sid)])
        for table in ("answers", "questions", "sessions", "participants", "students"):
            for column in [r["name"] for r in self.store.all(f"PRAGMA table_info({table})")]:
                for value in values:
                    self.store.run("SAVEPOINT odd")
                    try:
                        self.store.run(f"UPDATE {table} SET {column} = ? WHERE rowid = (SELECT MIN(rowid) FROM "
                                       f"{table})", value)
                    except sqlite3.IntegrityError:  # a value the store refuses is one it cannot hold
                        self.store.run("ROLLBACK TO odd")
                        self.store.run("RELEASE odd")
                        continue
                    # (An answer held as bytes is logged: not for the test's output.)
                    with self.subTest(table=table, column=column, value=value), \
                            contextlib.redirect_stderr(io.StringIO()):
                        everything()
                    self.store.run("ROLLBACK TO odd")
                    self.store.run("RELEASE odd")


class BucketsTest(unittest.TestCase):
    def test_answers_that_differ_only_in_case_share_one_bucket(self):
        self.assertEqual(records.buckets({"A": 3, "a": 2, "b": 1}),
                         {"A": {"bucketLabel": "A", "countValue": 5}, "B": {"bucketLabel": "b", "countValue": 1}})


if __name__ == "__main__":
    process_groups.ends_what_it_started(unittest.main)
