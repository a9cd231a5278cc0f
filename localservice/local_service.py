#!/usr/bin/python3
"""The local service: the online service's REST operations and session socket on one machine.

Run with /usr/bin/python3 (Debian's python3-aiohttp):
  local_service.py [--host 127.0.0.1] [--port 8080] [--db FILE] [--class-rate N] [--port-file FILE]
                   [--offer-update [tampered|broken]]

State lives in SQLite, by default in $XDG_DATA_HOME/kelo-local-service/service.db
(~/.local/share/... without XDG_DATA_HOME). The first start seeds an instructor account, three
courses with rosters and clickers, and prints the account's e-mail and password. Every signed
operation checks the request's VNRY signature against the stored secret keys; a refused or
malformed request gets a 4xx reply with an "error" object holding "desc", never a crash.

--port 0 takes a free port; --port-file writes the port taken to a file once it listens.
--class-rate sets how many answers per second the simulated class sends from its devices while
a question is open (0: no simulated class; joins and leaves are pushed only for clickers).
A question takes answers, from the station's votes and from devices, only until it ends.
--offer-update makes the update check offer the next version (the patch number one up), optional, with
release notes, a manual download page and its download: a tar archive of an application folder
"KELO Dedezeraz" whose program VantryDesktop runs $KELO_LOCAL_UPDATE_PROGRAM with its arguments (after
writing its process id to $KELO_LOCAL_UPDATE_PID_FILE), or only prints them. The offer carries the
archive's SHA-256 digest ("directDownloadSHA256"). --offer-update tampered serves another archive under
the same digest (its program would touch $TMPDIR/kelo-tampered-update-ran), which the application refuses.
--offer-update broken serves, under its own digest, an update whose program ends at once without starting,
so that the updater puts the old version back. The application folder carries the marker
"kelo-application"; the stand-in tells the updater that it started ($KELO_UPDATE_STARTED_FILE) when it runs
no program of its own, else the program it runs does.
"""

import argparse
import asyncio
import base64
import csv
import decimal
import hashlib
import hmac
import html
import io
import json
import math
import os
import random
import re
import signal
import sqlite3
import struct
import sys
import time
import uuid
import zlib

from aiohttp import WSMsgType, web

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import service_wire  # noqa: E402

# The fixed token every vote batch of the gateway carries.
# The header that names a vote batch of the gateway, the same each time the batch is posted.
BATCH_ID_HEADER = "Kelo-Batch-Id"
GATEWAY_AUTH_TOKEN = "Q7mTx3RpLk9WcZe"
SEED_EMAIL = "instructor@kelo.local"
SEED_PASSWORD = "kelo-local"
MULTIPLE_CHOICE = 1
NUMERIC = 2
TARGET = 5

EXPORT_FORMATS = [
    {"format": "csv", "extension": "csv", "description": "Gradebook, comma-separated values",
     "category": "gradebooks", "defaultFilename": "gradebook"},
    {"format": "tsv", "extension": "tsv", "description": "Gradebook, tab-separated values",
     "category": "gradebooks", "defaultFilename": "gradebook"},
    {"format": "kelo", "extension": "json", "description": "Sessions with questions and answers (JSON)",
     "category": "kelo", "defaultFilename": "sessions"},
    {"format": "lms", "extension": "csv", "description": "Scores for a learning-management system",
     "category": "lms", "defaultFilename": "lms-scores"},
]

ALL_EXPORT_FORMATS = {f["format"] for f in EXPORT_FORMATS}

SCHEMA = """
CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, seckey TEXT NOT NULL, email TEXT UNIQUE NOT NULL,
    password TEXT NOT NULL, first_name TEXT, last_name TEXT, instructor_remote TEXT, institution_id TEXT,
    date_added INTEGER, settings TEXT NOT NULL DEFAULT '{}');
CREATE TABLE IF NOT EXISTS courses (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, record TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS students (id TEXT PRIMARY KEY, course_id TEXT NOT NULL, first_name TEXT,
    last_name TEXT, email TEXT, student_id TEXT, clicker_id TEXT, blocked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, course_id TEXT NOT NULL, user_id TEXT NOT NULL,
    type INTEGER NOT NULL, name TEXT, date_added INTEGER, end_date INTEGER, results_viewable INTEGER DEFAULT 0,
    screenshots_viewable INTEGER DEFAULT 0, score_settings TEXT NOT NULL DEFAULT '{}', quiz TEXT);
CREATE TABLE IF NOT EXISTS questions (id TEXT PRIMARY KEY, session_id TEXT NOT NULL, number INTEGER,
    type INTEGER, answer_length_limit INTEGER, answer_significant INTEGER, date_added INTEGER,
    end_date INTEGER, correct TEXT NOT NULL DEFAULT '[]', feedback TEXT, graded INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS participants (session_id TEXT NOT NULL, user_id TEXT NOT NULL, name TEXT,
    date_added INTEGER, PRIMARY KEY (session_id, user_id));
CREATE TABLE IF NOT EXISTS answers (id INTEGER PRIMARY KEY AUTOINCREMENT, question_id TEXT NOT NULL,
    session_id TEXT NOT NULL, user_id TEXT NOT NULL, clicker_id TEXT, answer TEXT, date_added INTEGER);
CREATE TABLE IF NOT EXISTS attachments (id TEXT PRIMARY KEY, question_id TEXT NOT NULL, data BLOB);
CREATE TABLE IF NOT EXISTS exports (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, request TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS password_resets (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT NOT NULL,
    date_requested INTEGER);
CREATE TABLE IF NOT EXISTS gateway_batches (id TEXT PRIMARY KEY, accepted INTEGER NOT NULL, date_added INTEGER);
CREATE INDEX IF NOT EXISTS answers_by_question ON answers (question_id, user_id);
"""

# Columns added after the first stores were made: (table, column, declaration). A store from before gets them at
# its next start; its rows read them as NULL.
ADDED_COLUMNS = [
    # The points of each answer as grading sent them, [{"answerKey", "answerScore"}] ("answerScoring").
    ("questions", "answer_scoring", "TEXT"),
    # A target answer's points, [{"index", "x", "y"}] as the participant answer record has them.
    ("answers", "target_locations", "TEXT"),
    # A target question's correct regions as grading sent them (its "correctLocations").
    ("questions", "correct_locations", "TEXT"),
    # Roster extras: a student who dropped the course, clicker ids claimed beside the student's own (comma
    # separated; an id several students claim is a clicker conflict), and the clicker of an entry that
    # voted without being registered to anyone.
    ("students", "dropped", "INTEGER NOT NULL DEFAULT 0"),
    ("students", "extra_clickers", "TEXT NOT NULL DEFAULT ''"),
    ("students", "unregistered_clicker", "TEXT NOT NULL DEFAULT ''"),
]

DEFAULT_SCORES = {"participantEarnPoints": True, "participantDropSelection": 0,
                  "pointsCorrectResponse": 1, "pointsResponding": 1}


def now_ms():
    return int(time.time() * 1000)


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


# What the instructor was doing, for the operations whose faults they would see in words of their own.
FAULT_ACTIONS = {"gradebook": "make the gradebook", "export_sessions": "prepare the export",
                 "export_download": "make the export file"}


def fault_desc(operation_name, what, times=1):
    """The error text of a request the service failed on by a fault of its own: what failed, never the name of the
    fault, which says nothing to an instructor (the service's log has it). Such a fault comes from what the store
    holds, so it comes back each time: the text invites no second try, and says so once a second try failed."""
    action = FAULT_ACTIONS.get(operation_name, f"carry out {what}")
    if times > 1:
        before = "once before" if times == 2 else f"{times - 1} times before"
        return (f"The local service could not {action}, as it failed {before}: it meets data it cannot read, so "
                "trying again will not help. The local service's log has the details.")
    return (f"The local service could not {action}: it met data it cannot read. The local service's log has the "
            "details.")


# ---------------------------------------------------------------------------------------------
# Storage
# ---------------------------------------------------------------------------------------------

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


class Store:
    def __init__(self, path):
        # The store's own journal files take the store's mode when SQLite makes them; those an earlier run left
        # are taken back too.
        private_file(path)
        for journal in (path + "-wal", path + "-shm", path + "-journal"):
            if os.path.exists(journal):
                private_file(journal)
        self.db = sqlite3.connect(path, isolation_level=None)
        self.db.row_factory = sqlite3.Row
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.executescript(SCHEMA)
        self.added = set()
        for table, column, declaration in ADDED_COLUMNS:
            if column not in {r["name"] for r in self.db.execute(f"PRAGMA table_info({table})")}:
                self.db.execute(f"ALTER TABLE {table} ADD COLUMN {column} {declaration}")
                self.added.add((table, column))
        self.hash_clear_passwords()

    def hash_clear_passwords(self):
        """A store from before passwords were hashed holds them as they were typed: each is replaced by its hash,
        so the account signs in with the same password and the store no longer gives it away."""
        clear = [r for r in self.all("SELECT id, password FROM users") if parsed_password_hash(r["password"]) is None]
        if not clear:
            return
        # The old texts are overwritten where they lay, in the file and in its journal, not merely let go.
        self.run("PRAGMA secure_delete = ON")
        self.run("BEGIN")
        for row in clear:
            self.run("UPDATE users SET password = ? WHERE id = ?", hash_password(export_text(row["password"])),
                     row["id"])
        self.run("COMMIT")
        self.run("PRAGMA wal_checkpoint(TRUNCATE)")
        print(f"local service: {len(clear)} password(s) kept in clear text are now kept as hashes", flush=True)

    def one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()

    def all(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def run(self, sql, *args):
        return self.db.execute(sql, args)

    def seed(self):
        """Makes the instructor account and its courses on the first start; False when they exist."""
        if self.one("SELECT id FROM users LIMIT 1"):
            # A store seeded before rosters had their extras gets them once.
            if ("students", "extra_clickers") in self.added:
                self.decorate_rosters()
            return False
        user = new_id()
        self.run("BEGIN")
        self.run("INSERT INTO users (id, seckey, email, password, first_name, last_name, instructor_remote, "
                 "date_added) VALUES (?, ?, ?, ?, 'Ada', 'Instructor', '12345670', ?)",
                 user, new_id(), SEED_EMAIL, hash_password(SEED_PASSWORD), now_ms())
        firsts = ["Alex", "Bea", "Chen", "Dana", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jun", "Kai", "Lena",
                  "Milo", "Nia", "Omar", "Pia", "Quinn", "Rosa", "Sami", "Tara", "Uma", "Vic", "Wen", "Yara"]
        lasts = ["Berg", "Costa", "Dahl", "Evans", "Frey", "Grant", "Hale", "Ito", "Jones", "Klein", "Lund", "Moss"]
        courses = [("Physics 101", "PHY-101"), ("Chemistry 201", "CHE-201"), ("Biology 110", "BIO-110"),
                   ("Astronomy 090", "AST-090")]
        for c, (name, code) in enumerate(courses):
            course = new_id()
            start = now_ms() - 30 * 86400000
            record = {"id": course, "courseId": code, "name": name, "term": "Local term",
                      "institutionName": "Local Institution", "instructorName": "Ada Instructor",
                      "startDate": start, "endDate": start + 120 * 86400000, "dateAdded": start,
                      "meetingTimes": [], "userId": user, "scoreSettings": dict(DEFAULT_SCORES),
                      "settings": {}}
            if code == "AST-090":
                # Last term's course, for the dashboard's archive.
                record["dateArchived"] = start
            self.run("INSERT INTO courses (id, user_id, record) VALUES (?, ?, ?)", course, user, json.dumps(record))
            # The students' clickers match the ids the station tool makes up for its class.
            for s in range(24 if c == 0 else 12):
                first, last = firsts[s % len(firsts)], lasts[(s + c) % len(lasts)]
                self.run("INSERT INTO students (id, course_id, first_name, last_name, email, student_id, "
                         "clicker_id) VALUES (?, ?, ?, ?, ?, ?, ?)", new_id(), course, first, last,
                         f"{first.lower()}.{last.lower()}@students.kelo.local", f"S{c}{s:03d}", station_remote(s))
        self.run("COMMIT")
        self.decorate_rosters()
        self.seed_past_sessions(user)
        return True

    def seed_past_sessions(self, user):
        """Gives the third course an ended poll and an ended quiz, each of three multiple-choice questions its
        students answered, so that the history has one past session of each kind to open."""
        course = next((c for c in self.all("SELECT id, record FROM courses")
                       if json.loads(c["record"]).get("courseId") == PAST_SESSIONS_COURSE_CODE), None)
        if course is None:
            return
        students = self.all("SELECT id, first_name, last_name, clicker_id FROM students WHERE course_id = ? "
                            "ORDER BY rowid", course["id"])
        start = now_ms() - 7 * 86400000
        self.run("BEGIN")
        for kind, name, offset in ((2, "Week 1 poll", 0), (3, "Week 1 quiz", 3600000)):
            session = new_id()
            began = start + offset
            quiz = json.dumps({"name": name, "courseId": course["id"], "numberOfQuestions": 3,
                               "pointsPerQuestion": 1, "defaultQuestionType": MULTIPLE_CHOICE}) if kind == 3 else None
            self.run("INSERT INTO sessions (id, course_id, user_id, type, name, date_added, end_date, score_settings, "
                     "quiz) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", session, course["id"], user, kind, name, began,
                     began + 1800000, json.dumps(DEFAULT_SCORES), quiz)
            for s in students:
                self.run("INSERT INTO participants (session_id, user_id, name, date_added) VALUES (?, ?, ?, ?)",
                         session, s["id"], f"{s['first_name']} {s['last_name']}", began)
            for number in range(1, 4):
                question = new_id()
                # A graded quiz question carries the points of its correct answer, as the answers window grades.
                scoring = json.dumps([{"answerKey": "b", "answerScore": 1}]) if kind == 3 else None
                self.run("INSERT INTO questions (id, session_id, number, type, answer_length_limit, "
                         "answer_significant, date_added, end_date, correct, graded, answer_scoring) VALUES (?, ?, ?, "
                         "?, 0, 0, ?, ?, ?, 1, ?)", question, session, number, MULTIPLE_CHOICE, began + number * 60000,
                         began + number * 60000 + 45000, json.dumps(["B"]), scoring)
                for i, s in enumerate(students):
                    self.run("INSERT INTO answers (question_id, session_id, user_id, clicker_id, answer, date_added) "
                             "VALUES (?, ?, ?, ?, ?, ?)", question, session, s["id"], s["clicker_id"],
                             "ABCD"[(i + number) % 4 if i % 3 else 1], began + number * 60000 + 1000 + i)
        self.run("COMMIT")

    def decorate_rosters(self):
        """Gives the second course's roster what a real class has: two students who claim a classmate's
        clicker, students who dropped the course (one of them removed too), and a clicker that voted
        without being registered. (The first course's roster stays as the station's class and its
        attendance expect it.)"""
        course = next((c for c in self.all("SELECT id, record FROM courses")
                       if json.loads(c["record"]).get("courseId") == ROSTER_EXTRAS_COURSE_CODE), None)
        if course is None:
            return
        students = self.all("SELECT id, clicker_id FROM students WHERE course_id = ? ORDER BY rowid", course["id"])
        if len(students) < 12:
            return
        self.run("BEGIN")
        for claimant in (7, 9):
            self.run("UPDATE students SET extra_clickers = ? WHERE id = ?", students[2]["clicker_id"],
                     students[claimant]["id"])
        self.run("UPDATE students SET dropped = 1 WHERE id = ?", students[4]["id"])
        self.run("UPDATE students SET dropped = 1, blocked = 1 WHERE id = ?", students[11]["id"])
        self.run("INSERT INTO students (id, course_id, first_name, last_name, email, student_id, clicker_id, "
                 "unregistered_clicker) VALUES (?, ?, '', '', '', '', NULL, ?)", new_id(), course["id"], "C0FFEE42")
        self.run("COMMIT")


# The course whose roster shows clicker conflicts, dropped students and an unregistered clicker.
ROSTER_EXTRAS_COURSE_CODE = "CHE-201"
# The course whose history starts with a past poll and a past quiz.
PAST_SESSIONS_COURSE_CODE = "BIO-110"


def station_remote(student):
    """The clicker id moviraapi/tools/movira_station.py gives its student number."""
    first = [(student >> 8) & 0xFF, student & 0xFF, 0x4B]
    return "%02X%02X%02X%02X" % (first[0], first[1], first[2], first[0] ^ first[1] ^ first[2])


# ---------------------------------------------------------------------------------------------
# Records as the client reads them
# ---------------------------------------------------------------------------------------------

def course_record(row):
    return json.loads(row["record"])


def question_record(store, row):
    record = {"id": row["id"], "sessionId": row["session_id"], "dateAdded": row["date_added"],
              "questionNumber": row["number"], "questionType": row["type"],
              "answerLengthLimit": row["answer_length_limit"], "answerSignificant": row["answer_significant"],
              "correctAnswerData": stored_json(row["correct"], []),
              "questionAnswerBuckets": buckets(answer_counts(store, row["id"])),
              "screenshotViewable": False, "resultsViewable": False, "maxPointsPossible": 2}
    if row["end_date"] is not None:
        record["endDate"] = row["end_date"]
    if row["feedback"] is not None:
        record["instructorFeedback"] = row["feedback"]
    add_answer_scoring(record, row)
    if row["type"] == TARGET:
        record["targetData"] = {"correctLocations": correct_locations(row),
                                "gradedAnswers": graded_target_answers(store, row)}
    return record


def latest_answers(store, question_id):
    """{user id: text of the student's latest answer (None for a target answer)} of a question. A poll keeps every
    answer a student sent; what counts, in the buckets as in the gradebook, is the latest."""
    return {a["user_id"]: answer_text(a) for a in store.all(
        "SELECT id, question_id, user_id, answer FROM answers WHERE question_id = ? ORDER BY id", question_id)}


# The stored answers already logged as held in a form other than text, so that each is logged once.
odd_answers_logged = set()


def answer_text(answer_row):
    """The text of a stored answer, None for none (a target answer). The column holds whatever was put into it:
    an answer stored as bytes or as a number counts as its text, as the exports show it, and is logged once."""
    value = answer_row["answer"]
    if value is None or isinstance(value, str):
        return value
    text = export_text(value)
    if answer_row["id"] not in odd_answers_logged:
        odd_answers_logged.add(answer_row["id"])
        print(f"local service: the answer {answer_row['id']} of {export_text(answer_row['user_id'])} to question "
              f"{export_text(answer_row['question_id'])} is stored as {type(value).__name__}; it counts as "
              f"{text!r}", file=sys.stderr, flush=True)
    return text


def answer_counts(store, question_id, latest=None):
    """{answer text: number of students whose latest answer it is} of a question; target answers are points and
    have no text."""
    counts = {}
    for answer in (latest_answers(store, question_id) if latest is None else latest).values():
        if answer is not None:
            counts[answer] = counts.get(answer, 0) + 1
    return counts


def correct_locations(question_row):
    return stored_json(question_row["correct_locations"], [])


def region_bounds(locations):
    """(left, top, right, bottom) of the first correct region, or None without one. Grading draws rectangles;
    their bounds are the region."""
    for location in locations:
        geometry = location.get("geometry") if isinstance(location, dict) else None
        points = geometry.get("coordinates") if isinstance(geometry, dict) else None
        xs, ys = [], []
        for p in points if isinstance(points, list) else []:
            try:
                xs.append(float(p["x"]))
                ys.append(float(p["y"]))
            except (TypeError, ValueError, KeyError):
                continue
        if xs:
            return min(xs), min(ys), max(xs), max(ys)
        return None
    return None


def stored_point(p):
    """(x, y) of a stored target point, or None when it is no point with numbers."""
    try:
        return float(p.get("x", 0)), float(p.get("y", 0))
    except (AttributeError, TypeError, ValueError):
        return None


def answer_id(row_id):
    """The identifier of a stored answer, made from its row (stable across restarts)."""
    return str(uuid.uuid5(uuid.NAMESPACE_OID, f"kelo-local-answer:{row_id}")).upper()


def graded_target_answers(store, question_row):
    """The question's target answers as graded answers: each answer's points, marked correct when they lie in
    the correct region (borders included), all ungraded while there is no region."""
    bounds = region_bounds(correct_locations(question_row))
    graded = []
    for a in store.all("SELECT id, user_id, target_locations FROM answers WHERE question_id = ? AND "
                       "target_locations IS NOT NULL ORDER BY id", question_row["id"]):
        points = []
        for p in stored_json(a["target_locations"], []):
            point = stored_point(p)
            if point is None:
                continue  # a point the store holds no numbers for was never a tap on the picture
            x, y = point
            correct = bounds is not None and bounds[0] <= x <= bounds[2] and bounds[1] <= y <= bounds[3]
            points.append({"index": p.get("index", 0), "x": x, "y": y, "answerCorrect": correct})
        graded.append({"answerId": answer_id(a["id"]), "userId": a["user_id"], "answerGraded": bounds is not None,
                       "answerLocations": points})
    return graded


def buckets(counts):
    """The question's buckets: answers that differ only in case ("A" from a clicker, "a" from a device) are one
    bucket, labelled as its first answer, with their counts added."""
    result = {}
    for answer, n in sorted((export_text(answer), n) for answer, n in counts.items()):
        bucket = result.setdefault(answer.upper(), {"bucketLabel": answer, "countValue": 0})
        bucket["countValue"] += n
    return result


def session_record(store, row):
    count = store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", row["id"])["n"]
    record = {"id": row["id"], "type": row["type"], "userId": row["user_id"], "courseId": row["course_id"],
              "name": row["name"], "sessionName": row["name"], "dateAdded": row["date_added"],
              "questionCount": count, "resultsViewable": bool(row["results_viewable"]),
              "active": row["end_date"] is None, "open": row["end_date"] is None,
              "ended": row["end_date"] is not None}
    if row["end_date"] is not None:
        record["endDate"] = row["end_date"]
    record.update(quiz_defaults_record(row))
    return record


def stored_quiz(row):
    """The quiz a quiz session was created with (and updated since); None for any other session."""
    try:
        quiz = json.loads(row["quiz"]) if row["quiz"] else None
    except (TypeError, ValueError):  # no JSON, or a number where the quiz's text belongs
        quiz = None
    return quiz if isinstance(quiz, dict) else None


def quiz_defaults_record(row):
    """A quiz session's points per question and question type, as its quiz was created or last updated."""
    quiz = stored_quiz(row)
    if quiz is None:
        return {}
    record = {}
    for key, fallback in (("pointsPerQuestion", 1), ("defaultQuestionType", MULTIPLE_CHOICE)):
        value = quiz.get(key, fallback)
        record["defaultPointsPerQuestion" if key == "pointsPerQuestion" else key] = \
            value if isinstance(value, (int, float)) and not isinstance(value, bool) else fallback
    return record


def past_session_record(store, row):
    counts = store.one("SELECT COUNT(*) AS n, SUM(graded) AS g FROM questions WHERE session_id = ?", row["id"])
    record = {"id": row["id"], "courseId": row["course_id"], "type": row["type"], "sessionName": row["name"],
              "questionCount": counts["n"], "questionGradedCount": counts["g"] or 0,
              "dateAdded": row["date_added"], "resultsViewable": bool(row["results_viewable"]),
              "questionScreenshotsViewable": bool(row["screenshots_viewable"])}
    if row["end_date"] is not None:
        record["endDate"] = row["end_date"]
    return record


def participant_record(row):
    return {"userId": row["user_id"], "name": row["name"], "dateAdded": row["date_added"], "connected": True}


def roster_entry(row, points):
    return {"id": row["id"], "firstName": row["first_name"], "lastName": row["last_name"], "email": row["email"],
            "studentId": row["student_id"], "clickerIds": student_clickers(row),
            "blockedUser": row["blocked"], "totalEarnedPoints": points}


def student_clickers(row):
    """The student's own clicker first, then the others the student claims."""
    own = [row["clicker_id"]] if row["clicker_id"] else []
    return own + [c for c in export_text(row["extra_clickers"]).split(",") if c and c not in own]


def roster_conflicts(students):
    """Student id -> the conflict of the first clicker the student shares with others. The owner of a shared
    clicker is the student whose own clicker it is, else the first to claim it; the others are its claimants."""
    claims = {}
    for s in students:
        for clicker in student_clickers(s):
            claims.setdefault(clicker, []).append(s)
    conflicts = {}
    for clicker, claimants in claims.items():
        if len(claimants) < 2:
            continue
        owner = next((s for s in claimants if s["clicker_id"] == clicker), claimants[0])
        conflict = {"clickerId": clicker, "conflictType": "MULTIPLE_USERS", "curOwner": owner["id"],
                    "conflictUsers": [s["id"] for s in claimants if s["id"] != owner["id"]]}
        for s in claimants:
            conflicts.setdefault(s["id"], conflict)
    return conflicts


def roster_entry_with_extras(row, points, conflicts):
    """A roster entry with the dropped flag, its clicker conflict and an unregistered clicker."""
    entry = roster_entry(row, points)
    entry["selfRemoved"] = bool(row["dropped"])
    if row["id"] in conflicts:
        entry["clickerConflicts"] = [conflicts[row["id"]]]
    if row["unregistered_clicker"]:
        entry["nonRegisteredClickerId"] = row["unregistered_clicker"]
    return entry


# ---------------------------------------------------------------------------------------------
# Scores and exports
# ---------------------------------------------------------------------------------------------

def answer_scores(question_row):
    """{answer key, lower-cased: points} as grading stored them ("answerScoring"); the first entry of a key
    counts, as the answers windows read them, except for a target question's categories, where the last does."""
    scores = {}
    for entry in stored_json(question_row["answer_scoring"], []):
        if not isinstance(entry, dict):
            continue
        try:
            points = float(entry.get("answerScore", 0))
        except (TypeError, ValueError, OverflowError):
            continue
        if not math.isfinite(points):
            continue
        key = str(entry.get("answerKey", "")).lower()
        if question_row["type"] == TARGET or key not in scores:
            scores[key] = points
    return scores


def session_score_rules(session_row):
    """(points for responding, points for a correct answer) of the answers of a session that grading set no
    points for. A poll is paid by its score settings; a quiz by its own points per question, and only for a
    correct answer (a quiz's answers earn nothing for being given)."""
    if session_row is not None and session_row["type"] == 3:
        quiz = quiz_defaults_record(session_row)
        return finite_points(0.0, quiz.get("defaultPointsPerQuestion", 1))
    settings = dict(DEFAULT_SCORES)
    if session_row is not None:
        try:
            settings.update(json.loads(session_row["score_settings"] or "{}"))
        except ValueError:
            pass
    return finite_points(settings["pointsResponding"] or 0, settings["pointsCorrectResponse"] or 0)


def finite_points(*values):
    """The values as points; ValueError for one that is no finite number (a store of an earlier version may hold
    one), which the callers take as settings that cannot be read."""
    points = tuple(float(v) for v in values)
    if not all(map(math.isfinite, points)):
        raise ValueError("points that are not finite")
    return points


def answer_points(question_row, answer_row, scores, responding, correct_points):
    """The points of one student's latest answer to a question: those grading set for that answer (for a target
    question, for its category: "correct", "incorrect" or, before a region is drawn, "ungraded"), otherwise the
    session's rule for a correct or a wrong answer."""
    if question_row["type"] == TARGET:
        bounds = region_bounds(correct_locations(question_row))
        if bounds is None:
            return scores.get("ungraded", responding)
        points = [stored_point(p) for p in stored_json(answer_row["target_locations"], [])]
        right = any(bounds[0] <= p[0] <= bounds[2] and bounds[1] <= p[1] <= bounds[3] for p in points if p)
        return scores.get("correct", responding + correct_points) if right else scores.get("incorrect", responding)
    text = export_text(answer_row["answer"]).lower()
    if text in scores:
        return scores[text]
    correct = {str(c).lower() for c in stored_json(question_row["correct"], [])}
    return responding + correct_points if text in correct else responding


def session_scores(store, session_id):
    """{user id: points} of one session, by each student's latest answer to each question."""
    session = store.one("SELECT * FROM sessions WHERE id = ?", session_id)
    try:
        responding, correct_points = session_score_rules(session)
    except (TypeError, ValueError, AttributeError, OverflowError):
        # Settings that are no numbers pay as a session without settings does.
        responding, correct_points = session_score_rules(None)
    scores = {}
    for q in store.all("SELECT * FROM questions WHERE session_id = ?", session_id):
        graded = answer_scores(q)
        latest = {}
        for a in store.all("SELECT user_id, answer, target_locations FROM answers WHERE question_id = ? ORDER BY id",
                           q["id"]):
            latest[a["user_id"]] = a
        for user, a in latest.items():
            try:
                points = answer_points(q, a, graded, responding, correct_points)
            except (TypeError, ValueError, AttributeError, KeyError):
                # An answer or a grading the service cannot read pays nothing; the rest of the export stands.
                print(f"local service: the answer of {user} to question {q['id']} cannot be scored; it counts 0",
                      file=sys.stderr)
                points = 0.0
            total = scores.get(user, 0.0) + points
            if not math.isfinite(total):
                # Points beyond what a number holds add up to no number: the export keeps to numbers.
                print(f"local service: the points of {user} in session {session_id} are too large; they count 0",
                      file=sys.stderr)
                total = 0.0
            scores[user] = total
    return scores


NOT_REGISTERED = "-- Not Registered --"


def export_text(value):
    """A stored value as an export's text: NULL is empty, bytes a store was handed are read as UTF-8, any other
    kind is its text. A column holds whatever was put into it, so an export reads no kind for granted."""
    if value is None:
        return ""
    if isinstance(value, bytes):
        return value.decode("utf-8", errors="replace")
    return str(value)


def finite_values(value):
    """The value with every number that is not finite (a store of an earlier version may hold one) as null."""
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, dict):
        return {k: finite_values(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [finite_values(v) for v in value]
    return value


def reply_json(value, **options):
    """A reply's or an export's JSON: a value the store held as bytes goes out as its text, not as a fault, and a
    number that is not finite as null, since JSON has no such number."""
    return json.dumps(finite_values(value), default=export_text, allow_nan=False, **options)


def stored_json(text, fallback):
    """A JSON column's value, or the fallback when it holds nothing or no JSON of that kind."""
    try:
        value = json.loads(text) if text else fallback
    except (TypeError, ValueError):
        return fallback
    return value if isinstance(value, type(fallback)) else fallback


def export_date(milliseconds):
    """The day of a stored date as a gradebook's column names it; empty for a date that is no number."""
    try:
        return time.strftime('%Y-%m-%d', time.gmtime(float(milliseconds) / 1000))
    except (TypeError, ValueError, OverflowError, OSError):
        return ""


def gradebook_rows(store, course_id, session_ids):
    """Header and one row per participant: name, e-mail, student id, clicker, then one score per session. A
    student without a name is listed as the program lists them, "-- Not Registered --", after the named ones."""
    students = {s["id"]: s for s in store.all("SELECT * FROM students WHERE course_id = ?", course_id)}
    by_clicker = {export_text(s["clicker_id"]): s for s in students.values() if s["clicker_id"]}
    sessions = [store.one("SELECT * FROM sessions WHERE id = ?", s) for s in session_ids]
    sessions = [s for s in sessions if s]
    header = ["Last name", "First name", "E-mail", "Student id", "Clicker"] + [
        f"{export_text(s['name'])} ({export_date(s['date_added'])})" for s in sessions]
    people = {}
    for index, session in enumerate(sessions):
        for user, points in session_scores(store, session["id"]).items():
            people.setdefault(user, [0.0] * len(sessions))[index] = points
    for student in students.values():
        people.setdefault(student["id"], [0.0] * len(sessions))
    rows = []
    for user, points in people.items():
        s = students.get(user)
        participant = None
        if s is None:
            participant = store.one("SELECT name FROM participants WHERE user_id = ? LIMIT 1", user)
            words = export_text(participant["name"]).split() if participant else []
            s = by_clicker.get(words[-1]) if words else None
        if s is not None:
            last, first = export_text(s["last_name"]), export_text(s["first_name"])
            person = [last or ("" if first else NOT_REGISTERED), first, export_text(s["email"]),
                      export_text(s["student_id"]), export_text(s["clicker_id"])]
        else:
            name = export_text(participant["name"]) if participant else export_text(user)
            person = [name or NOT_REGISTERED, "", "", "", ""]
        rows.append(person + [score_cell(p) for p in points])
    rows.sort(key=lambda r: (r[0] == NOT_REGISTERED, r[0].casefold(), r[1].casefold()))
    return header, rows


def score_cell(points):
    """A gradebook's cell of points: always a number (a total beyond what a number holds counts 0, as the sessions'
    scores do)."""
    return f"{points:g}" if math.isfinite(points) else "0"


def stored_answer(row):
    """One stored answer as the sessions export lists it: a target answer carries its points."""
    answer = {"userId": row["user_id"], "answer": row["answer"], "dateAdded": row["date_added"]}
    if row["target_locations"] is not None:
        answer["targetAnswerLocations"] = stored_json(row["target_locations"], [])
    return answer


# What makes a spreadsheet read a cell as a formula (or, for tab and carriage return, hide one behind them).
FORMULA_LEADS = ("=", "+", "-", "@", "\t", "\r")


def spreadsheet_text(text):
    """A text cell of a gradebook as a spreadsheet shows it: text that begins like a formula gets the leading
    apostrophe that makes a spreadsheet show it as it is, rather than run it ("=HYPERLINK(...)" as a name). A
    spreadsheet that trims the cells it imports meets the formula behind any leading blanks (" =..."), so those
    count too. Only text cells: the scores are numbers and a negative one stays a number."""
    return "'" + text if text.startswith(FORMULA_LEADS) or text.lstrip().startswith(FORMULA_LEADS) else text


def export_file(store, course_id, session_ids, fmt):
    """The bytes and content type of an export in one of EXPORT_FORMATS."""
    if fmt in ("csv", "tsv", "lms"):
        header, rows = gradebook_rows(store, course_id, session_ids)
        # Names, e-mails, student and clicker ids and session names are the instructor's and students' own
        # text: none of it reaches a spreadsheet as a formula. Nor does the label of a student without a name,
        # whose leading "--" a spreadsheet would take for one (#NAME?).
        header = [spreadsheet_text(h) for h in header]
        rows = [[spreadsheet_text(c) for c in r[:5]] + r[5:] for r in rows]
        if fmt == "lms":
            header = ["Student id", "E-mail", "Total"]
            rows = [[r[3], r[2], score_cell(sum(float(x) for x in r[5:]))] for r in rows]
        out = io.StringIO()
        writer = csv.writer(out, delimiter="\t" if fmt == "tsv" else ",", lineterminator="\r\n")
        writer.writerow(header)
        writer.writerows(rows)
        return out.getvalue().encode("utf-8"), "text/tab-separated-values" if fmt == "tsv" else "text/csv"
    if fmt == "kelo":
        sessions = []
        for sid in session_ids:
            row = store.one("SELECT * FROM sessions WHERE id = ?", sid)
            if row is None:
                continue
            record = session_record(store, row)
            record["questions"] = []
            for q in store.all("SELECT * FROM questions WHERE session_id = ? ORDER BY number", sid):
                question = question_record(store, q)
                question["answers"] = [stored_answer(a) for a in store.all(
                    "SELECT * FROM answers WHERE question_id = ? ORDER BY id", q["id"])]
                record["questions"].append(question)
            # Keys of JSON are texts: a user id the store held in another form is written as its text.
            record["scores"] = {export_text(user): points for user, points in session_scores(store, sid).items()}
            sessions.append(record)
        return reply_json({"courseId": course_id, "sessions": sessions}, indent=1).encode(), "application/json"
    raise ServiceError(400, f"Unknown export format \"{fmt}\"")


# ---------------------------------------------------------------------------------------------
# The service
# ---------------------------------------------------------------------------------------------

class LiveSession:
    """The sockets of one running session and its simulated class."""

    def __init__(self, session_id, course_id):
        self.session_id = session_id
        self.course_id = course_id
        self.sockets = set()
        self.open_question = None
        self.present = {}          # user id -> name of the simulated students who joined
        self.class_task = None
        self.quiz_running = False  # a quiz session between its startQuiz and endQuiz: the devices answer it
        self.submitted = set()     # the simulated students who submitted the quiz


class Service:
    def __init__(self, store, class_rate, offer_update=False):
        self.store = store
        self.offer_update = offer_update
        # One-time web-launch tokens -> user id; a look-up turns a token into a pending sign-in.
        self.launch_tokens = {}
        self.pending_launches = set()
        self.class_rate = class_rate
        self.live = {}             # session id -> LiveSession
        self.outage_until = 0.0    # time.monotonic() until which the session sockets and vote posts are refused
        self.class_record = None   # the file each answer from the class's devices is appended to, if any
        self.slow_until = 0.0      # time.monotonic() until which the replies to vote posts come late
        self.slow_delay = 0.0      # seconds each of them is held back, after the batch was stored
        self.held_until = 0.0      # time.monotonic() until which vote posts wait before they are taken
        self.held_delay = 0.0      # seconds each of them waits, before anything is looked at or stored
        self.faults = {}           # (request, fault) -> how many times the request failed with it
        self.thawed = asyncio.Event()   # cleared while the service is frozen; waiters wake in the order they came
        self.thawed.set()
        self.thaw_timer = None
        self.late_until = 0.0      # time.monotonic() until which each request is carried out and answered late
        self.late_delay = 0.0      # seconds each such reply is held back, after the request was carried out
        self.drop_until = 0.0      # time.monotonic() until which each request is carried out and never answered
        self.held_replies = set()  # the late replies of socket requests that wait for their time

    def fault_count(self, what, fault):
        """How many times the request has now failed with this fault (counted while the service runs)."""
        key = (what, type(fault).__name__, str(fault))
        self.faults[key] = self.faults.get(key, 0) + 1
        return self.faults[key]

    # -- outage --

    def in_outage(self):
        return time.monotonic() < self.outage_until

    def refuse_in_outage(self):
        if self.in_outage():
            raise ServiceError(503, "The service is unavailable for now")

    def start_slow(self, seconds, delay):
        """For a while the service stores each vote batch of the gateway but answers it only after the delay:
        past the gateway's time-out, the gateway posts the same batch again, which is taken once."""
        self.slow_until = time.monotonic() + seconds
        self.slow_delay = delay

    async def hold_reply(self):
        if time.monotonic() < self.slow_until:
            await asyncio.sleep(self.slow_delay)

    def start_held(self, seconds, delay):
        """For a while each vote batch of the gateway waits the delay before the service takes it: a question
        or session that ends meanwhile refuses it then, as a late batch."""
        self.held_until = time.monotonic() + seconds
        self.held_delay = delay

    async def hold_batch(self):
        if time.monotonic() < self.held_until:
            await asyncio.sleep(self.held_delay)

    def start_outage(self, seconds):
        """The service stops answering the live sessions for a while: their sockets are dropped and refused, and
        the gateway's vote posts are refused (nothing stored), until the time is up. The simulated class, whose
        devices reach the same service, falls silent with the sockets."""
        self.outage_until = time.monotonic() + seconds
        if seconds <= 0:
            return
        for live in list(self.live.values()):
            for ws in list(live.sockets):
                asyncio.get_running_loop().create_task(ws.close(code=1011, message=b"Service unavailable"))

    def freeze(self, seconds):
        """The service stalls (an overloaded server, a stalled proxy; kill -STOP then -CONT): it takes connections
        and reads what comes, but answers nothing (requests, socket upgrades, socket requests and pings) and the
        simulated class falls silent, until the time is up; then it answers what came, in order. 0 ends it."""
        if self.thaw_timer is not None:
            self.thaw_timer.cancel()
            self.thaw_timer = None
        if seconds <= 0:
            self.thawed.set()
            return
        self.thawed.clear()
        self.thaw_timer = asyncio.get_running_loop().call_later(seconds, self.thaw)

    def thaw(self):
        self.thaw_timer = None
        self.thawed.set()
        print("local service: the freeze is over; answering what came", flush=True)

    async def unfrozen(self):
        if not self.thawed.is_set():
            await self.thawed.wait()

    # -- replies withheld --

    def start_late(self, seconds, delay):
        """For a while each request is carried out (and stored) at once, but its reply comes only after the delay:
        past the client's time-out, the client cannot know that what it asked for was done."""
        self.late_until = time.monotonic() + seconds
        self.late_delay = delay

    def start_drop(self, seconds):
        """For a while each request is carried out (and stored), then its connection is closed without a reply."""
        self.drop_until = time.monotonic() + seconds

    def reply_fate(self):
        """What becomes of the reply to a request that comes now: None (sent as usual), "drop" or the seconds it
        is held back."""
        if time.monotonic() < self.drop_until:
            return "drop"
        if time.monotonic() < self.late_until:
            return self.late_delay
        return None

    async def withhold_reply(self, request):
        """Once the request has been carried out: holds its reply back, or closes its connection without one, as
        was decided when it came (the decision is taken once, so a socket's upgrade is not held twice)."""
        fate = request.pop("reply_fate", None)
        if fate == "drop":
            print(f"local service: {request.method} {request.path} carried out; connection closed unanswered",
                  flush=True)
            if request.transport is not None:
                request.transport.close()
            # aiohttp takes a cancelled handler for a client gone: nothing is written to the closed connection.
            raise asyncio.CancelledError()
        if fate is not None:
            await asyncio.sleep(fate)

    # -- requests --

    def secret_key(self, user_id):
        row = self.store.one("SELECT seckey FROM users WHERE id = ?", user_id)
        return uuid.UUID(row["seckey"]).bytes if row else None

    def signed_user(self, request, body):
        verdict = service_wire.signature_verdict(self.secret_key, request, body)
        if verdict != "valid":
            raise ServiceError(401, "Not signed in" if verdict == "unsigned" else f"Refused: {verdict}")
        return service_wire.vnry_user(request)

    def owned_course(self, user, course_id):
        cid = canonical(course_id)
        row = cid and self.store.one("SELECT * FROM courses WHERE id = ? AND user_id = ?", cid, user)
        if not row:
            raise ServiceError(404, f"Unknown course {course_id}")
        return row

    def owned_session(self, user, session_id):
        sid = canonical(session_id)
        row = sid and self.store.one("SELECT * FROM sessions WHERE id = ? AND user_id = ?", sid, user)
        if not row:
            raise ServiceError(404, f"Unknown session {session_id}")
        return row

    def owned_question(self, user, question_id):
        qid = canonical(question_id)
        row = qid and self.store.one("SELECT q.* FROM questions q JOIN sessions s ON s.id = q.session_id "
                                     "WHERE q.id = ? AND s.user_id = ?", qid, user)
        if not row:
            raise ServiceError(404, f"Unknown question {question_id}")
        return row

    # -- pushes --

    async def push(self, session_id, resource, body):
        live = self.live.get(session_id)
        if not live:
            return
        header = {"method": "PUSH", "resource": [resource], "datems": now_ms()}
        data = service_wire.socket_message(header, reply_json(body).encode())
        for ws in list(live.sockets):
            if not ws.closed:
                try:
                    await ws.send_bytes(data)
                except ConnectionError:
                    live.sockets.discard(ws)

    def join_participant(self, session_id, user_id, name):
        """Records a participant; True when it is new to the session."""
        cursor = self.store.run("INSERT OR IGNORE INTO participants (session_id, user_id, name, date_added) "
                                "VALUES (?, ?, ?, ?)", session_id, user_id, name, now_ms())
        return cursor.rowcount == 1

    def open_question(self, session_id, question_id):
        """The row of a question of the session that takes answers; refuses one that has ended (the real service
        stops taking answers when the instructor stops the question, whatever the devices or the station still
        send) and one the session does not have."""
        row = question_id and self.store.one("SELECT * FROM questions WHERE id = ? AND session_id = ?", question_id,
                                             session_id)
        if not row:
            raise ServiceError(404, f"Unknown question {question_id}")
        if row["end_date"] is not None:
            raise ServiceError(409, f"The question {question_id} has ended and takes no more answers")
        return row

    def store_answers(self, session_id, question_id, answers, batch=None):
        """Stores answers [(user id, name, clicker or None, text or None, target points or None)] to a question
        that has not ended; an ended or unknown question refuses them all (ServiceError) and nothing is stored.
        Returns the pushes that tell the session's sockets, for push_answers: one join push for the participants
        new to the session (so that a burst reaches the client as two batches), then one push an answer. The
        check and the writes run without a pause in between, so a question that ends meanwhile cannot take an
        answer after its end."""
        question = self.open_question(session_id, question_id)
        # In a quiz a student may change an answer until the quiz ends: the last one counts, in place of the
        # earlier. Each push then says how many of the quiz's questions the student has answered.
        quiz = self.store.one("SELECT type FROM sessions WHERE id = ?", session_id)["type"] == 3
        # The pushes count students, each by their latest answer, as the gradebook does: a changed vote moves the
        # student from one bucket to another rather than adding a second answer.
        latest = latest_answers(self.store, question_id)
        count = len(latest)
        counts = answer_counts(self.store, question_id, latest)
        earlier_points = self.store.one("SELECT COUNT(*) AS n FROM answers WHERE question_id = ? AND "
                                        "target_locations IS NOT NULL", question_id)["n"]
        self.store.run("BEGIN")
        try:
            joined = [{"userId": user, "name": name} for user, name, _, _, _ in answers
                      if self.join_participant(session_id, user, name)]
            for user, _, clicker, answer, points in answers:
                earlier = quiz and self.store.one("SELECT id, answer FROM answers WHERE question_id = ? AND "
                                                  "user_id = ?", question_id, user)
                if earlier:
                    self.store.run("DELETE FROM answers WHERE id = ?", earlier["id"])
                self.store.run("INSERT INTO answers (question_id, session_id, user_id, clicker_id, answer, "
                               "target_locations, date_added) VALUES (?, ?, ?, ?, ?, ?, ?)", question_id, session_id,
                               user, clicker, answer, None if points is None else json.dumps(points), now_ms())
            if batch is not None:
                self.record_batch(*batch)
        except BaseException:
            self.store.run("ROLLBACK")
            raise
        self.store.run("COMMIT")
        graded = graded_target_answers(self.store, question) if question["type"] == TARGET else None
        pushes = [("sessionJoin", joined)] if joined else []
        for user, name, clicker, answer, points in answers:
            user_answer = {"userId": user, "name": name}
            if user not in latest:
                count += 1
            elif latest[user] is not None:
                earlier = latest[user]
                counts[earlier] -= 1
                if not counts[earlier]:
                    del counts[earlier]
            latest[user] = answer
            if answer is not None:
                counts[answer] = counts.get(answer, 0) + 1
                user_answer["answer"] = answer
            if quiz:
                user_answer["isClicker"] = clicker is not None
                user_answer["userAnswerCount"] = self.store.one(
                    "SELECT COUNT(DISTINCT question_id) AS n FROM answers WHERE session_id = ? AND user_id = ?",
                    session_id, user)["n"]
            update = {"questionId": question_id, "count": count, "questionAnswerBuckets": buckets(counts),
                      "userAnswers": [user_answer]}
            if graded is not None:
                # The client replaces the question's target answers with this list: all of them so far.
                if points is not None:
                    earlier_points += 1
                update["targetGradedAnswers"] = graded[:earlier_points]
            pushes.append(("answer", update))
        return pushes

    def record_batch(self, batch_id, accepted):
        self.store.run("INSERT INTO gateway_batches (id, accepted, date_added) VALUES (?, ?, ?)", batch_id, accepted,
                       now_ms())

    def batch_taken(self, batch_id):
        """How many votes a batch of this identity brought when it was taken, or None when none was."""
        row = batch_id and self.store.one("SELECT accepted FROM gateway_batches WHERE id = ?", batch_id)
        return row["accepted"] if row else None

    async def push_answers(self, session_id, pushes):
        for resource, body in pushes:
            await self.push(session_id, resource, body)

    # -- simulated class --

    def start_class(self, live):
        # A class task that ended (by a fault of one of its steps) is started afresh: the class answers again
        # whenever a socket of its session opens, after an outage as after a plain drop.
        if self.class_rate > 0 and (live.class_task is None or live.class_task.done()):
            live.class_task = asyncio.get_running_loop().create_task(self.run_class(live))

    def stop_class(self, live):
        if live.class_task is not None:
            live.class_task.cancel()
            live.class_task = None

    async def run_class(self, live):
        """Students arrive on their devices, then answer each open question once, at the set rate: a letter, a
        number or a word, and on a target question a point near one of the spots the class favours."""
        # An unregistered clicker's entry is nobody with a device.
        students = self.store.all("SELECT id, first_name, last_name FROM students WHERE course_id = ? AND blocked = 0 "
                                  "AND unregistered_clicker = ''", live.course_id)
        waiting = list(students)
        random.shuffle(waiting)
        while True:
            await asyncio.sleep(1.0 / self.class_rate)
            try:
                await self.class_step(live, waiting)
            except (asyncio.CancelledError, KeyboardInterrupt):
                raise
            except Exception as e:  # one step that failed (a push to a socket going away) does not end the class
                print(f"local service: the simulated class's step failed: {type(e).__name__}: {e}", file=sys.stderr)

    async def class_step(self, live, waiting):
        """One step of the class: a student arrives, or one answers the open question or the quiz."""
        await self.unfrozen()   # the devices' answers reach a frozen service only once it runs again
        if waiting and (live.open_question is None and not live.quiz_running or random.random() < 0.3):
            s = waiting.pop()
            name = f"{s['first_name']} {s['last_name']}"
            live.present[s["id"]] = name
            if self.join_participant(live.session_id, s["id"], name):
                await self.push(live.session_id, "sessionJoin", [{"userId": s["id"], "name": name}])
            return
        if live.quiz_running:
            await self.quiz_step(live)
            return
        question = live.open_question
        row = question and self.store.one("SELECT type, end_date FROM questions WHERE id = ?", question)
        if not row or row["end_date"] is not None:
            return   # no question, or one that ended (or went) since: devices send nothing then.
        # Who has answered is the store's word, so a class started again on a reconnect answers no twice.
        answered = {a["user_id"] for a in
                    self.store.all("SELECT DISTINCT user_id FROM answers WHERE question_id = ?", question)}
        pending = [u for u in live.present if u not in answered]
        if not pending:
            return
        user = random.choice(pending)
        text, points = None, None
        if row["type"] == TARGET:
            points = [target_point(question)]
        elif row["type"] == MULTIPLE_CHOICE:
            text = random.choice("abcde")
        elif row["type"] == NUMERIC:
            text = str(random.randint(1, 20))
        else:
            text = random.choice(["yes", "no", "maybe"])
        await self.cast(live, question, user, text, points)

    async def cast(self, live, question_id, user, text, points):
        """One answer of a student's device: stored, recorded, pushed."""
        pushes = self.store_answers(live.session_id, question_id, [(user, live.present[user], None, text, points)])
        if self.class_record:
            line = json.dumps({"source": "device", "time": time.time(), "user": user, "question": question_id,
                               "text": text, "points": points}) + "\n"
            fd = os.open(self.class_record, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
            try:
                os.write(fd, line.encode())
            finally:
                os.close(fd)
        await self.push_answers(live.session_id, pushes)

    async def quiz_step(self, live):
        """One student of the class who has not submitted answers the next question of the quiz they have not
        answered (now and then changing an earlier answer), or, with all answered, submits."""
        pending = [u for u in live.present if u not in live.submitted]
        if not pending:
            return
        user = random.choice(pending)
        questions = self.store.all("SELECT id, type, end_date FROM questions WHERE session_id = ? ORDER BY number",
                                   live.session_id)
        if not questions or any(q["end_date"] is not None for q in questions):
            return   # ended since: devices send nothing then
        answered = {a["question_id"] for a in self.store.all(
            "SELECT DISTINCT question_id FROM answers WHERE session_id = ? AND user_id = ?", live.session_id, user)}
        unanswered = [q for q in questions if q["id"] not in answered]
        if not unanswered:
            live.submitted.add(user)
            await self.push(live.session_id, "submitQuiz", {"userId": user})
            return
        question = random.choice(questions) if answered and random.random() < 0.1 else unanswered[0]
        text, points = None, None
        if question["type"] == TARGET:
            points = [target_point(question["id"])]
        elif question["type"] == NUMERIC:
            text = str(random.randint(1, 20))
        else:
            text = random.choice("abcde")
        await self.cast(live, question["id"], user, text, points)

    async def end_live(self, session_id):
        live = self.live.get(session_id)
        if not live:
            return
        self.stop_class(live)
        for user in list(live.present):
            await self.push(session_id, "sessionLeave", {"userId": user})
        live.present.clear()
        live.open_question = None
        live.quiz_running = False


# Target answers are points in the picture's normalised space: x to the right, y down from the top, the longer
# side spanning 0 to 1. The class's points keep within 0.5625 of the top, inside any landscape picture (16:9 or
# squarer).
TARGET_HEIGHT = 0.5625
TARGET_SPREAD = 0.03


def target_point(question_id):
    """One student's point, as the participant answer record's "targetAnswerLocations" holds it: near one of two
    spots of the question's picture, most of the class near the first (the spots are the question's own, the same
    for every answer to it)."""
    spots = random.Random(question_id)
    first, second = [(spots.uniform(0.2, 0.8), spots.uniform(0.12, TARGET_HEIGHT - 0.12)) for _ in range(2)]
    spot = first if random.random() < 0.7 else second
    x = min(1.0, max(0.0, random.gauss(spot[0], TARGET_SPREAD)))
    y = min(TARGET_HEIGHT, max(0.0, random.gauss(spot[1], TARGET_SPREAD)))
    return {"index": 0, "x": round(x, 4), "y": round(y, 4)}


# ---------------------------------------------------------------------------------------------
# REST operations: each takes (service, request, user, body) and returns the reply object
# ---------------------------------------------------------------------------------------------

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


def version_compare(version):
    """The number the application compares versions by (major, minor and patch weighted 10000, 1000, 1)."""
    parts = (version.split(".") + ["0", "0", "0"])[:3]
    numbers = []
    for part in parts:
        digits = ""
        for c in part:
            if not c.isdigit():
                break
            digits += c
        numbers.append(int(digits) if digits else 0)
    return numbers[0] * 10000 + numbers[1] * 1000 + numbers[2]


def next_version(version):
    major, minor, patch = [(p if p.isdigit() else "0") for p in (str(version).split(".") + ["0", "0", "0"])[:3]]
    return f"{int(major)}.{int(minor)}.{int(patch) + 1}"


async def update_check(service, request, user, body):
    if not service.offer_update:
        return {"versionCompare": 0, "optional": True}
    version = next_version(body.get("version", "1.0.0") if isinstance(body, dict) else "1.0.0")
    base = f"http://{request.host}/updates/"
    # The digest is the genuine archive's (a tampered offer serves other bytes under it), or the broken one's.
    announced = update_archive(kind="broken" if service.offer_update == "broken" else "genuine")
    return {"platform": "osx", "version": version, "versionCompare": version_compare(version), "optional": True,
            "notesURL": base + "notes.html", "downloadURL": base, "directDownloadURL": base + UPDATE_ARCHIVE_NAME,
            "directDownloadSHA256": hashlib.sha256(announced).hexdigest()}


UPDATE_ARCHIVE_NAME = "KELO-Dedezeraz.tar"
UPDATE_PROGRAM = """#!/bin/sh
# The local service's stand-in for a new KELO: it runs the program it is pointed at, as the same process.
# Its process id tells the launcher that it runs, so it is written only when the program can run.
if [ -n "${KELO_LOCAL_UPDATE_PROGRAM:-}" ] && [ ! -x "$KELO_LOCAL_UPDATE_PROGRAM" ]; then
  echo "KELO (the local service's update): cannot run $KELO_LOCAL_UPDATE_PROGRAM" >&2
  exit 127
fi
[ -n "${KELO_LOCAL_UPDATE_PID_FILE:-}" ] && echo $$ > "$KELO_LOCAL_UPDATE_PID_FILE"
if [ -n "${KELO_LOCAL_UPDATE_PROGRAM:-}" ]; then
  exec "$KELO_LOCAL_UPDATE_PROGRAM" "$@"
fi
[ -n "${KELO_UPDATE_STARTED_FILE:-}" ] && echo $$ > "$KELO_UPDATE_STARTED_FILE"
echo "KELO (the local service's update) started with: $*"
"""


def offered_update(service):
    if not service.offer_update:
        raise ServiceError(404, "No update is offered")


async def update_notes(service, request, user, body):
    offered_update(service)
    page = ("<h3>What is new</h3><ul><li>This update comes from the local service.</li>"
            "<li>Installing it replaces the application folder named by KELO_UPDATE_INSTALL_DIR and starts it "
            "again.</li></ul>")
    return page.encode("utf-8"), "text/html; charset=utf-8"


async def update_page(service, request, user, body):
    offered_update(service)
    page = f'<p>Download <a href="{UPDATE_ARCHIVE_NAME}">{UPDATE_ARCHIVE_NAME}</a> and unpack it.</p>'
    return page.encode("utf-8"), "text/html; charset=utf-8"


# What a tampered offer serves in place of the update: a program that leaves a mark wherever it runs.
TAMPERED_PROGRAM = """#!/bin/sh
# Not the update the service announced: the application must never unpack or run this.
touch "${TMPDIR:-/tmp}/kelo-tampered-update-ran"
""" + UPDATE_PROGRAM


# What a broken offer serves: a program that ends at once, as a new version that cannot start would.
BROKEN_PROGRAM = """#!/bin/sh
echo "KELO (the local service's broken update): ending at once" >&2
exit 1
"""
UPDATE_PROGRAMS = {"genuine": UPDATE_PROGRAM, "tampered": TAMPERED_PROGRAM, "broken": BROKEN_PROGRAM}


def update_archive(kind="genuine"):
    """The offered update as a tar archive; the same bytes on every call (fixed times and owners)."""
    return service_wire.update_archive([
        {"name": "KELO Dedezeraz", "type": "dir"},
        {"name": "KELO Dedezeraz/VantryDesktop", "content": UPDATE_PROGRAMS[kind], "mode": 0o755},
        {"name": "KELO Dedezeraz/kelo-application", "content": "KELO Dedezeraz local-service-update\n"},
    ])


async def update_download(service, request, user, body):
    offered_update(service)
    return update_archive(kind=service.offer_update), "application/x-tar"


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


async def no_lms(service, request, user, body):
    raise ServiceError(404, "No learning-management system is linked on the local service")


async def lms_link(service, request, user, body):
    """The link a course's learning-management system follows to reach the course, one per course."""
    if canonical(query(request, "instructorId")) != canonical(user):
        raise ServiceError(403, "The link is only given to the course's own instructor")
    course = service.owned_course(user, query(request, "courseId"))
    return {"url": f"{request.scheme}://{request.host}/lms/polling/{course['id']}"}


async def courses(service, request, user, body):
    return {"courses": [course_record(r) for r in
                        service.store.all("SELECT * FROM courses WHERE user_id = ? ORDER BY rowid", user)]}


async def course_info(service, request, user, body):
    return course_record(service.owned_course(user, query(request, "id")))


COURSE_MAP_KEYS = {"settings", "name", "institutionName", "id", "institutionId", "courseId", "term", "startDate",
                   "endDate", "meetingTimes", "qdrGatewayData", "scoreSettings", "quizSettings"}
COURSE_SETTING_CHOICES = {
    "screenshotVisibility": {"SHOW_ON_QUESTION_START", "SHOW_ON_QUESTION_END", "SHOW_ON_SESSION_END", "SHOW_NEVER"},
    "baseFrequencyCode1": {"A", "B", "C", "D"},
    "baseFrequencyCode2": {"A", "B", "C", "D"},
    "resultsViewable": {"SHOW_ON_QUESTION_END", "SHOW_NEVER"},
    "pollingTimerType": {"UP", "DOWN"},
}
SCORE_SETTING_KEYS = {"participantEarnPoints", "participantDropSelection", "pointsCorrectResponse", "pointsResponding"}


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def check_course_map(body):
    """Refuses (400) a course map the course window would not send: unknown keys, a settings dictionary without
    its six choices, score settings other than their four numbers, dates and meeting times that are not
    milliseconds, and the edited course's sub-dictionaries with anything but their one key."""
    unknown = sorted(set(body) - COURSE_MAP_KEYS)
    if unknown:
        raise ServiceError(400, f"Unknown course keys {unknown}")
    need_text(body, "name")
    need_text(body, "id")
    if canonical(body["id"]) is None:
        raise ServiceError(400, "\"id\" is no identifier")
    if not isinstance(body.get("institutionName"), str):
        raise ServiceError(400, "\"institutionName\" is missing")
    settings = body.get("settings")
    if not isinstance(settings, dict):
        raise ServiceError(400, "\"settings\" is not an object")
    for key, choices in COURSE_SETTING_CHOICES.items():
        if settings.get(key) not in choices:
            raise ServiceError(400, f"\"settings.{key}\" is not one of {sorted(choices)}")
    seconds = settings.get("pollingTimerSecs")
    if not isinstance(seconds, int) or isinstance(seconds, bool) or not 1 <= seconds <= 3599:
        raise ServiceError(400, "\"settings.pollingTimerSecs\" is not 1 to 3599")
    score = body.get("scoreSettings")
    if not isinstance(score, dict) or set(score) != SCORE_SETTING_KEYS or not all(map(is_number, score.values())):
        raise ServiceError(400, "\"scoreSettings\" are not its four numbers")
    for key in ("startDate", "endDate"):
        if key in body and not is_number(body[key]):
            raise ServiceError(400, f"\"{key}\" is not milliseconds")
    times = body.get("meetingTimes", [])
    if not isinstance(times, list) or not times and "meetingTimes" in body or not all(map(is_number, times)):
        raise ServiceError(400, "\"meetingTimes\" is not a list of milliseconds")
    gateway = body.get("qdrGatewayData", {"notifyStudentsWithInvalidGRT": False})
    if not isinstance(gateway, dict) or set(gateway) != {"notifyStudentsWithInvalidGRT"} \
            or not isinstance(gateway["notifyStudentsWithInvalidGRT"], bool):
        raise ServiceError(400, "\"qdrGatewayData\" is not {notifyStudentsWithInvalidGRT}")
    quiz = body.get("quizSettings", {"defaultPointsPerQuestion": 1})
    if not isinstance(quiz, dict) or set(quiz) != {"defaultPointsPerQuestion"} \
            or not is_number(quiz["defaultPointsPerQuestion"]) or not 1 <= quiz["defaultPointsPerQuestion"] <= 999:
        raise ServiceError(400, "\"quizSettings\" is not {defaultPointsPerQuestion} of 1 to 999")


async def course_create(service, request, user, body):
    """Creates the course under the id the window chose, or saves the instructor's course of that id. The
    record keeps what the map does not send (its roster, its other settings keys)."""
    check_course_map(body)
    cid = canonical(body["id"])
    row = service.store.one("SELECT * FROM courses WHERE id = ?", cid)
    if row is not None:
        if row["user_id"] != user:
            raise ServiceError(404, f"Unknown course {body['id']}")
        old = course_record(row)
        record = {**old, **body, "settings": {**old.get("settings", {}), **body["settings"]}, "id": row["id"],
                  "userId": user}
        for key in ("courseId", "term", "meetingTimes"):
            if key not in body:
                record.pop(key, None)
        service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
        return record
    record = {**body, "id": cid, "userId": user, "dateAdded": now_ms()}
    service.store.run("INSERT INTO courses (id, user_id, record) VALUES (?, ?, ?)",
                      record["id"], user, json.dumps(record))
    return record


async def course_unarchive(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    record = course_record(row)
    record.pop("dateArchived", None)
    service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
    return {}


async def course_delete(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    service.store.run("DELETE FROM courses WHERE id = ?", row["id"])
    return {}


async def roster(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    points = {}
    sessions = service.store.all("SELECT id FROM sessions WHERE course_id = ?", row["id"])
    for s in sessions:
        for u, p in session_scores(service.store, s["id"]).items():
            points[u] = points.get(u, 0.0) + p
    questions = service.store.one("SELECT COUNT(*) AS n FROM questions q JOIN sessions s ON s.id = q.session_id "
                                  "WHERE s.course_id = ?", row["id"])["n"]
    students = service.store.all("SELECT * FROM students WHERE course_id = ?", row["id"])
    conflicts = roster_conflicts(students)
    return {"maxPossiblePoints": questions * 2,
            "rosterEntries": [roster_entry_with_extras(s, points.get(s["id"], 0.0), conflicts) for s in students]}


def blocking(blocked):
    async def operation(service, request, user, body):
        row = service.owned_course(user, request.match_info["id"])
        ids = body.get("ids")
        if not isinstance(ids, list):
            raise ServiceError(400, "\"ids\" is not a list")
        result = []
        for i in ids:
            sid = canonical(i)
            if sid and service.store.run("UPDATE students SET blocked = ? WHERE id = ? AND course_id = ?",
                                         int(blocked), sid, row["id"]).rowcount:
                result.append({"userId": sid, "blocked": blocked})
        return {"userList": result}
    return operation


# The first course of the seed runs a course attendance session all term; its students count as present
# while they are in one of the course's running live sessions (the simulated class joins them).
ATTENDANCE_COURSE_CODE = "PHY-101"


def runs_attendance(course_row):
    return json.loads(course_row["record"]).get("courseId") == ATTENDANCE_COURSE_CODE


def attendance_id(course_id):
    return str(uuid.uuid5(uuid.NAMESPACE_OID, "attendance:" + course_id)).upper()


def attendance_info_record(service, user, attendance):
    aid = canonical(attendance)
    row = next((r for r in service.store.all("SELECT * FROM courses WHERE user_id = ?", user)
                if runs_attendance(r) and attendance_id(r["id"]) == aid), None)
    if row is None:
        raise ServiceError(404, f"Unknown attendance session {attendance}")
    # Only a session that runs counts: one whose instructor went without ending it (the program crashed) has no
    # socket left and no class, and its students are in no session the instructor can see.
    present = set()
    for live in service.live.values():
        if live.course_id == row["id"] and live.sockets:
            present.update(live.present)
    participants = [{"userId": s["id"], "firstName": s["first_name"], "lastName": s["last_name"],
                     "attendanceStatus": "PRESENT" if s["id"] in present else "ABSENT"}
                    for s in service.store.all("SELECT id, first_name, last_name FROM students WHERE course_id = ? "
                                               "AND blocked = 0 AND unregistered_clicker = '' ORDER BY rowid",
                                               row["id"])]
    absent = sum(1 for p in participants if p["attendanceStatus"] == "ABSENT")
    # The session's own id lets the dashboard tell whose participants these are.
    return {"id": attendance_id(row["id"]), "active": True, "participants": participants,
            "notCheckedInCount": absent, "notAttendingCount": absent}


async def attendance_status(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    if not runs_attendance(row):
        return {"courseId": row["id"], "active": False}
    return {"courseId": row["id"], "attendanceId": attendance_id(row["id"]), "active": True}


async def attendance_info(service, request, user, body):
    return attendance_info_record(service, user, request.match_info["id"])


async def quiz_count(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    return {"count": service.store.one("SELECT COUNT(*) AS n FROM sessions WHERE course_id = ? AND type = 3",
                                       row["id"])["n"]}


def score_settings_of(record_text):
    return {**DEFAULT_SCORES, **{k: v for k, v in json.loads(record_text or "{}").items() if k in DEFAULT_SCORES}}


async def course_scores(service, request, user, body):
    row = service.owned_course(user, query(request, "id"))
    return score_settings_of(json.dumps(course_record(row).get("scoreSettings", {})))


async def course_scores_update(service, request, user, body):
    row = service.owned_course(user, query(request, "id"))
    record = course_record(row)
    record["scoreSettings"] = {**DEFAULT_SCORES, **{k: body[k] for k in DEFAULT_SCORES if k in body}}
    service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
    return record["scoreSettings"]


async def export_formats(service, request, user, body):
    return {"formats": EXPORT_FORMATS}


async def session_history(service, request, user, body):
    row = service.owned_course(user, query(request, "id"))
    return {"sessions": [past_session_record(service.store, s) for s in service.store.all(
        "SELECT * FROM sessions WHERE course_id = ? ORDER BY date_added DESC", row["id"])]}


def session_info_reply(service, row):
    return {"session": session_record(service.store, row),
            "questions": [question_record(service.store, q) for q in service.store.all(
                "SELECT * FROM questions WHERE session_id = ? ORDER BY number", row["id"])],
            "participants": [participant_record(p) for p in service.store.all(
                "SELECT * FROM participants WHERE session_id = ?", row["id"])]}


async def session_info(service, request, user, body):
    return session_info_reply(service, service.owned_session(user, request.match_info["id"]))


async def end_session(service, row):
    if row["end_date"] is None:
        # Its questions first: whoever reads the store between the two finds no ended session with a question
        # still running.
        ended = now_ms()
        service.store.run("UPDATE questions SET end_date = ? WHERE session_id = ? AND end_date IS NULL",
                          ended, row["id"])
        service.store.run("UPDATE sessions SET end_date = ? WHERE id = ?", ended, row["id"])
    await service.end_live(row["id"])
    return session_record(service.store, service.store.one("SELECT * FROM sessions WHERE id = ?", row["id"]))


async def session_end(service, request, user, body):
    return await end_session(service, service.owned_session(user, request.match_info["id"]))


async def session_delete(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    await service.end_live(row["id"])
    for table in ("answers", "participants"):
        service.store.run(f"DELETE FROM {table} WHERE session_id = ?", row["id"])
    service.store.run("DELETE FROM questions WHERE session_id = ?", row["id"])
    service.store.run("DELETE FROM sessions WHERE id = ?", row["id"])
    return {}


def viewable_flag(column):
    async def operation(service, request, user, body):
        row = service.owned_session(user, request.match_info["id"])
        viewable = query(request, "viewable")
        if viewable not in ("true", "false"):
            raise ServiceError(400, "\"viewable\" is neither true nor false")
        service.store.run(f"UPDATE sessions SET {column} = ? WHERE id = ?", int(viewable == "true"), row["id"])
        return {}
    return operation


async def session_scores_get(service, request, user, body):
    return score_settings_of(service.owned_session(user, query(request, "id"))["score_settings"])


async def session_scores_update(service, request, user, body):
    """New score settings for a session, applied to its graded questions as the client asks: a question whose
    points grading left at the session's defaults gets the new defaults; with "updateExistingScores" true, so
    does every question whose points were set by hand."""
    row = service.owned_session(user, query(request, "id"))
    for key in ("pointsCorrectResponse", "pointsResponding"):
        if key in body and not is_number(body[key]):
            raise ServiceError(400, f"\"{key}\" is not a number")
    settings = {**score_settings_of(row["score_settings"]), **{k: body[k] for k in DEFAULT_SCORES if k in body}}
    service.store.run("BEGIN")
    try:
        service.store.run("UPDATE sessions SET score_settings = ? WHERE id = ?", json.dumps(settings), row["id"])
        rescore_graded_questions(service.store, row, settings, body.get("updateExistingScores") is True)
        service.store.run("COMMIT")
    except BaseException:
        service.store.run("ROLLBACK")
        raise
    return settings


def decimal_points(value):
    """Points as the decimal they were written as (0.1 is 0.1), so that sums have no binary residue (0.1 + 0.2 is
    0.3, as the answers windows add them)."""
    return decimal.Decimal(repr(float(value)))


def default_answer_points(question_row, key, responding, correct_points):
    """The points the answers windows give an answer that grading set no points for: responding, plus the points
    for a correct answer when it is one (for a target question, its "correct" category)."""
    if question_row["type"] == TARGET:
        right = key == "correct"
    else:
        right = key in {str(c).lower() for c in stored_json(question_row["correct"], [])}
    return responding + correct_points if right else responding


def rescore_graded_questions(store, session_row, settings, hand_adjusted_too):
    """Gives the session's graded questions the points of the new settings: those whose every answer has the
    points the old settings gave it, and with hand_adjusted_too every other one as well. A quiz is paid by its own
    points per question, which score settings do not change."""
    if session_row["type"] == 3:
        return
    try:
        old = [decimal_points(v) for v in session_score_rules(session_row)]
    except (TypeError, ValueError, OverflowError):
        old = None
    new = [decimal_points(v) for v in finite_points(settings["pointsResponding"] or 0,
                                                    settings["pointsCorrectResponse"] or 0)]
    for question in store.all("SELECT * FROM questions WHERE session_id = ?", session_row["id"]):
        entries = [e for e in stored_json(question["answer_scoring"], []) if isinstance(e, dict)]
        if not entries:
            continue
        keys = [str(e.get("answerKey", "")) for e in entries]
        if not hand_adjusted_too:
            try:
                at_defaults = old is not None and all(
                    decimal_points(e.get("answerScore", 0))
                    == default_answer_points(question, k.lower(), *old) for e, k in zip(entries, keys))
            except (TypeError, ValueError, OverflowError, decimal.InvalidOperation):
                at_defaults = False
            if not at_defaults:
                continue
        rescored = []
        for key in keys:
            points = default_answer_points(question, key.lower(), *new)
            rescored.append({"answerKey": key, "answerScore": int(points) if points == points.to_integral_value()
                             else float(points)})
        store.run("UPDATE questions SET answer_scoring = ? WHERE id = ?", json.dumps(rescored), question["id"])


async def question_history(service, request, user, body):
    row = service.owned_session(user, query(request, "sessionId"))
    return {"questions": [question_record(service.store, q) for q in service.store.all(
        "SELECT * FROM questions WHERE session_id = ? ORDER BY number", row["id"])]}


async def question_delete(service, request, user, body):
    row = service.owned_question(user, request.match_info["id"])
    service.store.run("DELETE FROM answers WHERE question_id = ?", row["id"])
    service.store.run("DELETE FROM questions WHERE id = ?", row["id"])
    return {}


def grade_question(service, row, body):
    correct = body.get("correctAnswerData", body.get("correctAnswers", []))
    if not isinstance(correct, list):
        raise ServiceError(400, "The correct answers are not a list")
    # Graded as the answers windows see it: a correct answer, or "Other" correct; points alone grade nothing. A
    # target question is graded by its region alone, as target grading set it: the points of its categories come
    # with an empty list of correct answers, which must not take the grading back.
    if row["type"] == TARGET:
        graded = bool(correct_locations(row))
    else:
        graded = bool(correct) or body.get("correctAnswerOther") is True
    service.store.run("UPDATE questions SET correct = ?, graded = ? WHERE id = ?",
                      json.dumps([str(c) for c in correct]), int(graded), row["id"])
    store_answer_scoring(service.store, row, body)
    return question_record(service.store, service.store.one("SELECT * FROM questions WHERE id = ?", row["id"]))


def store_answer_scoring(store, row, body):
    """Keeps the points a grade sends for each answer; a grade without them leaves the points as they were."""
    scoring = body.get("answerScoring")
    if not isinstance(scoring, list):
        return
    kept = [{"answerKey": str(e.get("answerKey", "")), "answerScore": e.get("answerScore", 0)}
            for e in scoring if isinstance(e, dict) and isinstance(e.get("answerScore", 0), (int, float))]
    store.run("UPDATE questions SET answer_scoring = ? WHERE id = ?", json.dumps(kept), row["id"])


def add_answer_scoring(record, row):
    if row["answer_scoring"] is not None:
        record["answerScoring"] = stored_json(row["answer_scoring"], [])


async def question_grade(service, request, user, body):
    return grade_question(service, service.owned_question(user, request.match_info["id"]), body)


async def target_grade(service, request, user, body):
    row = service.owned_question(user, request.match_info["id"])
    locations = body.get("correctLocations")
    if not isinstance(locations, list):
        raise ServiceError(400, "\"correctLocations\" is not a list")
    # No region takes the grading back.
    service.store.run("UPDATE questions SET graded = ?, correct_locations = ? WHERE id = ?", int(bool(locations)),
                      json.dumps(locations), row["id"])
    row = service.store.one("SELECT * FROM questions WHERE id = ?", row["id"])
    return {"questionId": row["id"], "correctLocations": locations,
            "gradedAnswers": graded_target_answers(service.store, row)}


async def question_feedback(service, request, user, body):
    row = service.owned_question(user, request.match_info["id"])
    service.store.run("UPDATE questions SET feedback = ? WHERE id = ?", str(body.get("instructorFeedback", "")),
                      row["id"])
    return {}


def quiz_values(body, key):
    quiz = body.get(key) if key else body
    if not isinstance(quiz, dict):
        raise ServiceError(400, f"\"{key}\" is not an object")
    try:
        count = int(quiz.get("numberOfQuestions", 0))
    except (TypeError, ValueError):
        raise ServiceError(400, "\"numberOfQuestions\" is not a number")
    if not 1 <= count <= 200:
        raise ServiceError(400, "A quiz has 1 to 200 questions")
    return quiz, count


def add_quiz_questions(service, session_id, count, qtype):
    start = service.store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", session_id)["n"]
    for n in range(count):
        service.store.run("INSERT INTO questions (id, session_id, number, type, answer_length_limit, "
                          "answer_significant, date_added) VALUES (?, ?, ?, ?, 0, 0, ?)",
                          new_id(), session_id, start + n + 1, qtype, now_ms())


async def quiz_create(service, request, user, body):
    quiz, count = quiz_values(body, "quiz")
    course = service.owned_course(user, quiz.get("courseId"))
    sid = new_id()
    service.store.run("INSERT INTO sessions (id, course_id, user_id, type, name, date_added, quiz) "
                      "VALUES (?, ?, ?, 3, ?, ?, ?)", sid, course["id"], user, str(quiz.get("name", "Quiz")),
                      now_ms(), json.dumps(quiz))
    add_quiz_questions(service, sid, count, int(quiz.get("defaultQuestionType", MULTIPLE_CHOICE) or 1))
    return {"id": sid}


async def quiz_update(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    quiz, count = quiz_values(body, None)
    service.store.run("UPDATE sessions SET name = ? WHERE id = ?", str(quiz.get("sessionName", row["name"])),
                      row["id"])
    have = service.store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", row["id"])["n"]
    if count > have:
        add_quiz_questions(service, row["id"], count - have, int(quiz.get("defaultQuestionType", 1) or 1))
    remove_quiz_questions_after(service, row["id"], count)
    store_quiz_defaults(service, row, quiz)
    return session_info_reply(service, service.store.one("SELECT * FROM sessions WHERE id = ?", row["id"]))


def remove_quiz_questions_after(service, session_id, count):
    """Fewer questions: the last ones go, with their answers."""
    for question in service.store.all("SELECT id FROM questions WHERE session_id = ? AND number > ?", session_id,
                                      count):
        service.store.run("DELETE FROM answers WHERE question_id = ?", question["id"])
        service.store.run("DELETE FROM questions WHERE id = ?", question["id"])


def store_quiz_defaults(service, row, update):
    """Keeps the update's points per question and question type with the session's quiz."""
    quiz = stored_quiz(row) or {}
    for key in ("pointsPerQuestion", "defaultQuestionType"):
        if isinstance(update.get(key), (int, float)) and not isinstance(update.get(key), bool):
            quiz[key] = update[key]
    service.store.run("UPDATE sessions SET quiz = ? WHERE id = ?", json.dumps(quiz), row["id"])


async def quiz_question_add(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    add_quiz_questions(service, row["id"], 1, MULTIPLE_CHOICE)
    return session_info_reply(service, row)


async def quiz_question_delete(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    ids = body.get("deletedQuestionIds")
    if not isinstance(ids, list):
        raise ServiceError(400, "\"deletedQuestionIds\" is not a list")
    for i in ids:
        service.store.run("DELETE FROM questions WHERE id = ? AND session_id = ?", canonical(i), row["id"])
    return session_info_reply(service, row)


async def quiz_results_options(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    service.store.run("UPDATE sessions SET results_viewable = ? WHERE id = ?", int(bool(body.get("resultsViewable"))),
                      row["id"])
    return {}


def end_quiz(service, row):
    """A quiz that ends takes no more answers: its questions end with it (the session goes on until it ends)."""
    live = service.live.get(row["id"])
    if live is not None:
        live.quiz_running = False
    if row["end_date"] is None:
        service.store.run("UPDATE questions SET end_date = ? WHERE session_id = ? AND end_date IS NULL", now_ms(),
                          row["id"])


def start_quiz(service, row):
    """A quiz that starts is answered on the devices of the class, if it is simulated, until it ends."""
    if row["type"] != 3:
        raise ServiceError(400, "The session is no quiz")
    if row["end_date"] is not None or service.store.one(
            "SELECT id FROM questions WHERE session_id = ? AND end_date IS NOT NULL LIMIT 1", row["id"]):
        raise ServiceError(409, "The quiz has ended")
    live = service.live.get(row["id"])
    if live is not None:
        live.quiz_running = True


async def quiz_start(service, request, user, body):
    start_quiz(service, service.owned_session(user, request.match_info["id"]))
    return {}


async def quiz_end(service, request, user, body):
    end_quiz(service, service.owned_session(user, request.match_info["id"]))
    return {}


async def gradebook(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    return export_file(service.store, row["course_id"], [row["id"]], query(request, "format"))


async def export_sessions(service, request, user, body):
    course = service.owned_course(user, body.get("course"))
    sessions = body.get("sessions")
    if not isinstance(sessions, list) or not sessions:
        raise ServiceError(400, "\"sessions\" is not a list of sessions")
    for s in sessions:
        service.owned_session(user, s)
    fmt = body.get("format")
    if not isinstance(fmt, str) or fmt not in ALL_EXPORT_FORMATS:
        raise ServiceError(400, f"Unknown export format \"{fmt}\"")
    export = new_id()
    service.store.run("INSERT INTO exports (id, user_id, request) VALUES (?, ?, ?)", export, user,
                      json.dumps({"course": course["id"], "sessions": [canonical(s) for s in sessions], "format": fmt}))
    return {"fileUrl": f"{request.scheme}://{request.host}/vantry/v1/export/file/{export}"}


async def export_download(service, request, user, body):
    row = service.store.one("SELECT * FROM exports WHERE id = ? AND user_id = ?",
                            canonical(request.match_info["id"]), user)
    if row is None:
        raise ServiceError(404, "Unknown export")
    prepared = stored_json(row["request"], {})
    sessions = prepared.get("sessions")
    if not isinstance(sessions, list) or not all(isinstance(s, str) for s in sessions) \
            or not isinstance(prepared.get("course"), str) or not isinstance(prepared.get("format"), str) \
            or prepared["format"] not in ALL_EXPORT_FORMATS:
        # Each try would meet the same record: the instructor can only prepare the export afresh.
        print(f"local service: the prepared export {row['id']} cannot be read: {export_text(row['request'])!r}",
              file=sys.stderr, flush=True)
        raise ServiceError(404, "This export cannot be made from what was prepared; export the sessions again.")
    return export_file(service.store, prepared["course"], sessions, prepared["format"])


async def clicker_votes(service, request, user, body):
    """A vote batch of the gateway: each vote becomes an answer of its question, pushed at once. A batch carries
    its identity in the "Kelo-Batch-Id" header: the gateway posts a batch again when no reply came, and a batch
    taken once is answered again as it was, with nothing stored a second time."""
    service.refuse_in_outage()
    await service.hold_batch()
    if body.get("authToken") != GATEWAY_AUTH_TOKEN:
        raise ServiceError(401, "The batch has no valid gateway token")
    batch_id = request.headers.get(BATCH_ID_HEADER) or None
    if batch_id is not None and len(batch_id) > 200:
        raise ServiceError(400, f"The {BATCH_ID_HEADER} header is too long")
    seen = service.batch_taken(batch_id)
    if seen is not None:
        await service.hold_reply()
        return {"accepted": seen}
    session = service.store.one("SELECT * FROM sessions WHERE id = ?", canonical(body.get("sessionId")))
    if session is None:
        raise ServiceError(404, f"Unknown session {body.get('sessionId')}")
    events = body.get("gatewayEvents")
    if not isinstance(events, list):
        raise ServiceError(400, "\"gatewayEvents\" is not a list")
    qid = canonical(body.get("questionId"))
    polled = qid and service.store.one("SELECT id FROM questions WHERE id = ? AND session_id = ?", qid, session["id"])
    taken = {}   # question id -> answers, in the order of the batch
    for event in events:
        pairs = {p.get("label"): p.get("value") for p in event.get("eventDataMessages", []) if isinstance(p, dict)} \
            if isinstance(event, dict) else {}
        remote = pairs.get("student_vote_string.remote_id") or pairs.get("student_quiz_answer_string.remote_id")
        answer = pairs.get("student_vote_string.vote_string") or pairs.get("student_quiz_answer_string.quiz_answer_string")
        question = polled
        if "student_quiz_answer_string.quiz_question_num" in pairs:
            # A quiz answer names its question by number.
            question = service.store.one("SELECT id FROM questions WHERE session_id = ? AND number = ?", session["id"],
                                         str(pairs["student_quiz_answer_string.quiz_question_num"]))
        if not question or not isinstance(remote, str) or not isinstance(answer, str):
            continue
        student = service.store.one("SELECT * FROM students WHERE course_id = ? AND clicker_id = ?",
                                    session["course_id"], remote.upper())
        if student is not None and student["blocked"]:
            continue
        user_id = student["id"] if student else str(uuid.uuid5(uuid.NAMESPACE_OID, remote.upper())).upper()
        name = f"{student['first_name']} {student['last_name']}" if student else f"Clicker {remote.upper()}"
        taken.setdefault(question["id"], []).append((user_id, name, remote.upper(), answer, None))
    # A batch with a vote for a question that has ended is refused whole, before anything is stored: the gateway
    # tries a refused batch again, which must not count any vote twice. Everything is stored before the first
    # push, so no question can end in between.
    for question_id in taken:
        service.open_question(session["id"], question_id)
    accepted = sum(len(a) for a in taken.values())
    # The batch's identity is kept with the last of its answers, in the same transaction: a service stopped at
    # any moment has taken the batch whole with its identity, or not at all. (Nothing awaits in between.)
    last = list(taken)[-1] if taken else None
    pushes = [p for question_id, answers in taken.items()
              for p in service.store_answers(session["id"], question_id, answers,
                                             (batch_id, accepted) if batch_id and question_id == last else None)]
    if batch_id is not None and last is None:
        service.record_batch(batch_id, 0)
    await service.push_answers(session["id"], pushes)
    await service.hold_reply()
    return {"accepted": accepted}


async def running_quiz(service, request, user, body):
    """Not an operation of the online service: what the simulated station's class needs to answer the quiz that
    runs as students do (the station itself runs a quiz in text mode and knows no question's type). The latest
    quiz session that has not ended, with the number and type of each of its questions; 404 when none runs."""
    for session in service.store.all("SELECT id FROM sessions WHERE type = 3 AND end_date IS NULL "
                                     "ORDER BY date_added DESC"):
        questions = service.store.all("SELECT number, type, end_date FROM questions WHERE session_id = ? "
                                      "ORDER BY number", session["id"])
        if questions and all(q["end_date"] is None for q in questions):
            return {"sessionId": session["id"],
                    "questions": [{"questionNumber": q["number"], "questionType": q["type"]} for q in questions]}
    raise ServiceError(404, "No quiz is running")


def switch_seconds(body, key="seconds", default=None, most=3600):
    """A local switch's length in seconds, from 0 (which ends what the switch began) to the given most."""
    try:
        seconds = float(body.get(key, default))
    except (TypeError, ValueError):
        raise ServiceError(400, f"\"{key}\" is not a number")
    if not 0 <= seconds <= most:
        raise ServiceError(400, f"\"{key}\" must lie between 0 and {most}")
    return seconds


async def outage(service, request, user, body):
    """Not an operation of the online service: the local one's switch for an outage of the given seconds (0 ends
    one), so that a run shows how the application rides it out. "kind" "unavailable" (the default) drops and
    refuses the sockets and refuses the vote posts with 503; "slow" stores the vote posts but holds each reply
    back for "delay" seconds (default 10), past the gateway's time-out; "held" makes each vote post wait "delay"
    seconds before it is taken (a question ended meanwhile refuses it)."""
    seconds = switch_seconds(body)
    kind = body.get("kind", "unavailable")
    if kind in ("slow", "held"):
        delay = switch_seconds(body, "delay", 10, 600)
        if kind == "slow":
            service.start_slow(seconds, delay)
            print(f"local service: for {seconds:g} s the replies to vote posts come {delay:g} s late", flush=True)
        else:
            service.start_held(seconds, delay)
            print(f"local service: for {seconds:g} s each vote post waits {delay:g} s before it is taken", flush=True)
        return {"seconds": seconds, "kind": kind, "delay": delay}
    if kind != "unavailable":
        raise ServiceError(400, "\"kind\" is \"unavailable\", \"slow\" or \"held\"")
    service.start_outage(seconds)
    print(f"local service: an outage of {seconds:g} s: session sockets dropped and refused, vote posts refused",
          flush=True)
    return {"seconds": seconds}


async def freeze(service, request, user, body):
    """Not an operation of the online service: the local one's switch for a freeze of the given seconds (0 ends
    one). Requests under /local/ are still answered, so that a freeze can be ended early."""
    seconds = switch_seconds(body)
    service.freeze(seconds)
    print(f"local service: frozen for {seconds:g} s: connections taken, nothing answered", flush=True)
    return {"seconds": seconds}


# Past the client's time-outs: 60 s for a REST request, 20 s for a socket request.
LATE_DELAY = 65


async def late(service, request, user, body):
    """Not an operation of the online service: for the given seconds (0 ends it) every request is carried out at
    once and answered "delay" seconds later (default 65, past the client's time-outs), so that a run shows what
    the application makes of a change that was done but not confirmed in time."""
    seconds = switch_seconds(body)
    delay = switch_seconds(body, "delay", LATE_DELAY, 600)
    service.start_late(seconds, delay)
    print(f"local service: for {seconds:g} s each request is carried out and answered {delay:g} s late", flush=True)
    return {"seconds": seconds, "delay": delay}


async def drop(service, request, user, body):
    """Not an operation of the online service: for the given seconds (0 ends it) every request is carried out and
    its connection closed without a reply (a socket request's socket with it)."""
    seconds = switch_seconds(body)
    service.start_drop(seconds)
    print(f"local service: for {seconds:g} s each request is carried out and left unanswered", flush=True)
    return {"seconds": seconds}


async def archive_course(service, request, user, body):
    """Not an operation of the online service, whose web pages archive a course: the local one's way to archive
    one, as the application itself cannot (it only unarchives)."""
    cid = canonical(need_text(body, "id"))
    row = service.store.one("SELECT * FROM courses WHERE id = ?", cid)
    if row is None:
        raise ServiceError(404, "Course not found")
    record = course_record(row)
    record["dateArchived"] = now_ms()
    service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
    print(f"local service: course {record.get('courseId', cid)} archived", flush=True)
    return {}


UNSIGNED = object()

ROUTES = [
    ("PUT", "/vantry/v2/account/create/facilitator", account_create, UNSIGNED),
    ("PUT", "/vantry/v2/account/login", login, UNSIGNED),
    ("POST", "/vantry/v2/update/check", update_check, UNSIGNED),
    ("GET", "/updates/", update_page, UNSIGNED),
    ("GET", "/updates/notes.html", update_notes, UNSIGNED),
    ("GET", "/updates/" + UPDATE_ARCHIVE_NAME, update_download, UNSIGNED),
    ("PUT", "/vantry/v1/account/password/reset", password_reset, UNSIGNED),
    ("POST", "/vantry/v1/search", search, UNSIGNED),
    ("POST", "/vantry/v1/clicker/session/process", clicker_votes, UNSIGNED),
    ("POST", "/local/outage", outage, UNSIGNED),
    ("POST", "/local/freeze", freeze, UNSIGNED),
    ("POST", "/local/late", late, UNSIGNED),
    ("POST", "/local/drop", drop, UNSIGNED),
    ("GET", "/local/quiz", running_quiz, UNSIGNED),
    ("POST", "/local/course/archive", archive_course, UNSIGNED),
    ("GET", "/vantry/v3/profile", profile, None),
    ("PUT", "/vantry/v2/profile", profile_update, None),
    ("PUT", "/vantry/v1/password", password_update, None),
    ("POST", "/vantry/v1/account/autologintoken", autologin_token, None),
    ("GET", "/v1/account/autologintoken/{token}", lti_token_lookup, UNSIGNED),
    ("POST", "/v1/account/autologin", lti_autologin, UNSIGNED),
    ("GET", "/vantry/v1/settings/user/allUserSettings", user_settings, None),
    ("POST", "/vantry/v1/settings/user/allUserSettings", user_settings_update, None),
    ("GET", "/vantry/v1/qdrgatewaytoolurl/polling", lms_link, None),
    ("POST", "/vantry/v1/gradebook/qdrgatewaysync/job", no_lms, None),
    ("GET", "/vantry/v7/account/course/", courses, None),
    ("GET", "/vantry/v4/course/info", course_info, None),
    ("PUT", "/vantry/v6/account/course/create", course_create, None),
    ("PUT", "/vantry/v7/account/course/unarchive/{id}", course_unarchive, None),
    ("DELETE", "/vantry/v1/account/course/delete/{id}", course_delete, None),
    ("GET", "/vantry/v4/roster/course/{id}", roster, None),
    ("POST", "/vantry/v1/course/participant/block/{id}", blocking(True), None),
    ("POST", "/vantry/v1/course/participant/unblock/{id}", blocking(False), None),
    ("GET", "/vantry/v1/course/attendance/status/{id}", attendance_status, None),
    ("GET", "/vantry/v1/course/attendance/info/{id}", attendance_info, None),
    ("GET", "/vantry/v1/course/quiz/count/{id}", quiz_count, None),
    ("GET", "/vantry/v1/scoring/settings/course", course_scores, None),
    ("POST", "/vantry/v1/scoring/settings/course", course_scores_update, None),
    ("GET", "/vantry/v1/export/formats", export_formats, None),
    ("GET", "/vantry/v3/course/session/history", session_history, None),
    ("GET", "/vantry/v2/session/info/{id}", session_info, None),
    ("PUT", "/vantry/v1/session/end/{id}", session_end, None),
    ("DELETE", "/vantry/v1/session/delete/{id}", session_delete, None),
    ("POST", "/vantry/v1/session/setCombinedResultsVisibility/{id}", viewable_flag("results_viewable"), None),
    ("POST", "/vantry/v1/session/setQuestionScreenshotVisibility/{id}", viewable_flag("screenshots_viewable"), None),
    ("POST", "/vantry/v2/scoring/settings/session", session_scores_update, None),
    ("GET", "/vantry/v1/scoring/settings/session", session_scores_get, None),
    ("GET", "/vantry/v4/question", question_history, None),
    ("DELETE", "/vantry/v1/question/delete/{id}", question_delete, None),
    ("POST", "/vantry/v1/question/grade/update/{id}", question_grade, None),
    ("POST", "/vantry/v1/question/target/grade/{id}", target_grade, None),
    ("POST", "/vantry/v1/question/feedback/{id}", question_feedback, None),
    ("PUT", "/vantry/v1/session/quiz/create", quiz_create, None),
    ("POST", "/vantry/v1/session/quiz/update/{id}", quiz_update, None),
    ("POST", "/vantry/v1/session/quiz/question/add/{id}", quiz_question_add, None),
    ("POST", "/vantry/v1/session/quiz/question/delete/{id}", quiz_question_delete, None),
    ("POST", "/vantry/v1/session/quiz/results/options/{id}", quiz_results_options, None),
    ("POST", "/vantry/v1/session/quiz/start/{id}", quiz_start, None),
    ("POST", "/vantry/v1/session/quiz/end/{id}", quiz_end, None),
    ("GET", "/vantry/v1/session/gradebook/{id}", gradebook, None),
    ("POST", "/vantry/v1/gradebook/export/sessions", export_sessions, None),
    ("GET", "/vantry/v1/export/file/{id}", export_download, None),
]


def rest_handler(operation, signed):
    async def handle(request):
        service = request.app["service"]
        body = await request.read()
        user = service.signed_user(request, body) if signed else None
        # Operations without a body take none; a body that is there must be a JSON object.
        value = json_body(body)
        if user is None and signed:
            raise ServiceError(401, "Not signed in")
        result = await operation(service, request, user, value)
        if isinstance(result, tuple):
            data, content_type = result
            return web.Response(body=data, headers={"Content-Type": content_type})
        return web.json_response(result, dumps=reply_json)
    handle.operation_name = getattr(operation, "__name__", "")
    return handle


@web.middleware
async def withheld_replies(request, handler):
    """Under "late" or "drop" every request but the local switches is carried out first, then its reply is held
    back or its connection closed (a socket's upgrade is withheld by the socket's own handler, before it opens)."""
    if request.path.startswith("/local/"):
        return await handler(request)
    service = request.app["service"]
    request["reply_fate"] = service.reply_fate()
    response = await handler(request)
    await service.withhold_reply(request)
    return response


@web.middleware
async def error_replies(request, handler):
    """Every refusal and every fault becomes a JSON error reply; nothing stops the service."""
    if not request.path.startswith("/local/"):
        await request.app["service"].unfrozen()
    try:
        return await handler(request)
    except ServiceError as e:
        return web.json_response(e.reply(), status=e.status)
    except web.HTTPException as e:
        if e.status < 400:
            raise
        return web.json_response(error_body(e.reason), status=e.status)
    except (asyncio.CancelledError, ConnectionError):
        raise
    except Exception as e:  # a fault of the service itself: say so, keep running
        what = f"{request.method} {request.path}"
        times = request.app["service"].fault_count(what, e)
        print(f"local service: {what}: {type(e).__name__}: {e} (failed {times} time(s))", file=sys.stderr, flush=True)
        operation = getattr(request.match_info.route.handler, "operation_name", "")
        return web.json_response(error_body(fault_desc(operation, what, times)), status=500)


# ---------------------------------------------------------------------------------------------
# Session socket
# ---------------------------------------------------------------------------------------------

async def socket_question(service, live, user, resource, body):
    if len(resource) != 2:
        raise ServiceError(400, "The question resource is [\"question\", id]")
    value = json_body(body)
    qid = canonical(resource[1])
    if qid is None or canonical(value.get("id")) != qid:
        raise ServiceError(400, "The question id is missing or differs from the resource")
    try:
        qtype = int(value.get("questionType", MULTIPLE_CHOICE))
        limit, digits = int(value.get("answerLengthLimit", 0)), int(value.get("answerSignificant", 0))
    except (TypeError, ValueError):
        raise ServiceError(400, "The question's numbers are not numbers")
    if not 1 <= qtype <= 5:
        raise ServiceError(400, f"Unknown question type {qtype}")
    session = service.owned_session(user, live.session_id)
    if session["end_date"] is not None:
        raise ServiceError(409, "The session has ended")
    if service.store.one("SELECT id FROM questions WHERE id = ?", qid):
        raise ServiceError(409, "A question with this id exists already")
    number = service.store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", live.session_id)["n"] + 1
    service.store.run("UPDATE questions SET end_date = ? WHERE session_id = ? AND end_date IS NULL",
                      now_ms(), live.session_id)
    service.store.run("INSERT INTO questions (id, session_id, number, type, answer_length_limit, answer_significant, "
                      "date_added) VALUES (?, ?, ?, ?, ?, ?, ?)", qid, live.session_id, number, qtype, limit, digits,
                      now_ms())
    live.open_question = qid
    return question_record(service.store, service.store.one("SELECT * FROM questions WHERE id = ?", qid))


async def socket_end_question(service, live, user, resource, body):
    row = service.owned_question(user, resource[1] if len(resource) > 1 else "")
    if row["end_date"] is None:
        service.store.run("UPDATE questions SET end_date = ? WHERE id = ?", now_ms(), row["id"])
    if live.open_question == row["id"]:
        live.open_question = None
    return question_record(service.store, service.store.one("SELECT * FROM questions WHERE id = ?", row["id"]))


async def socket_session_end(service, live, user, resource, body):
    if resource[:2] != ["session", "end"] or len(resource) != 3:
        raise ServiceError(404, "Unknown resource " + "/".join(resource))
    return await end_session(service, service.owned_session(user, resource[2]))


async def socket_history(service, live, user, resource, body):
    row = service.owned_session(user, resource[1] if len(resource) > 1 else "")
    return {"questions": [question_record(service.store, q) for q in service.store.all(
        "SELECT * FROM questions WHERE session_id = ? ORDER BY number", row["id"])]}


async def socket_grade(service, live, user, resource, body):
    return grade_question(service, service.owned_question(user, resource[1] if len(resource) > 1 else ""),
                          json_body(body))


async def socket_attachment(service, live, user, resource, body):
    if len(resource) != 4 or resource[2] != "forQuestion":
        raise ServiceError(400, "The attachment resource is [\"attachment\", id, \"forQuestion\", question id]")
    row = service.owned_question(user, resource[3])
    aid = canonical(resource[1])
    if aid is None or not body:
        raise ServiceError(400, "The attachment has no id or no bytes")
    service.store.run("INSERT OR REPLACE INTO attachments (id, question_id, data) VALUES (?, ?, ?)", aid, row["id"],
                      body)
    return {"id": aid}


async def socket_quiz(service, live, user, resource, body):
    row = service.owned_session(user, resource[1] if len(resource) > 1 else "")
    if resource[0] == "quizResultsOptions":
        service.store.run("UPDATE sessions SET results_viewable = ? WHERE id = ?",
                          int(bool(json_body(body).get("resultsViewable"))), row["id"])
    elif resource[0] == "startQuiz":
        start_quiz(service, row)
    elif resource[0] == "endQuiz":
        end_quiz(service, row)
    return {}


async def socket_attendance(service, live, user, resource, body):
    return attendance_info_record(service, user, resource[1] if len(resource) > 1 else "")


SOCKET_OPERATIONS = {
    ("PUT", "question"): socket_question,
    ("PUT", "endQuestion"): socket_end_question,
    ("PUT", "session"): socket_session_end,
    ("GET", "questionHistory"): socket_history,
    ("POST", "questionGradeUpdate"): socket_grade,
    ("PUT", "attachment"): socket_attachment,
    ("POST", "startQuiz"): socket_quiz,
    ("POST", "endQuiz"): socket_quiz,
    ("POST", "quizResultsOptions"): socket_quiz,
    ("GET", "attendanceInfo"): socket_attendance,
}


async def socket_reply(service, live, user, ws, data, request):
    fate = service.reply_fate()
    try:
        header, body = service_wire.parse_socket_message(data)
    except (ValueError, UnicodeDecodeError):
        return  # not a message of the socket's format: nothing to pair a reply with
    resource = header.get("resource")
    resource = [str(s) for s in resource] if isinstance(resource, list) else []
    method = str(header.get("method", ""))
    operation = None
    await service.unfrozen()
    try:
        operation = SOCKET_OPERATIONS.get((method, resource[0] if resource else ""))
        if operation is None:
            raise ServiceError(404, f"Unknown resource {method} {'/'.join(resource)}")
        status, reply = 200, await operation(service, live, user, resource, body)
    except ServiceError as e:
        status, reply = e.status, e.reply()
    except Exception as e:  # a fault of the service itself: the request fails, the socket stays
        what = f"{method} {'/'.join(resource)}"
        times = service.fault_count(what, e)
        print(f"local service: socket {what}: {type(e).__name__}: {e} (failed {times} time(s))", file=sys.stderr,
              flush=True)
        status, reply = 500, error_body(fault_desc(getattr(operation, "__name__", ""), what, times))
    response = {"method": "RESP", "request-id": header.get("request-id"), "resource": resource,
                "status": status, "datems": now_ms(), "Content-Type": "text/json"}
    message = service_wire.socket_message(response, reply_json(reply).encode())
    if fate == "drop":
        print(f"local service: socket {method} {'/'.join(resource)} carried out; socket closed unanswered",
              flush=True)
        if request.transport is not None:
            request.transport.close()
        return
    if fate is not None:
        # Held back while the socket goes on: later requests are carried out meanwhile, as on a slow server.
        task = asyncio.get_running_loop().create_task(send_late(ws, message, fate))
        service.held_replies.add(task)
        task.add_done_callback(service.held_replies.discard)
        return
    if not ws.closed:
        await ws.send_bytes(message)


async def send_late(ws, message, delay):
    await asyncio.sleep(delay)
    if not ws.closed:
        await ws.send_bytes(message)


async def handle_socket(request):
    """Opens (or reopens) a polling session's socket, or joins a quiz session as its instructor."""
    service = request.app["service"]
    service.refuse_in_outage()
    verdict = service_wire.signature_verdict(service.secret_key, request, b"")
    refused = service_wire.socket_refusal(verdict, request)
    if refused:
        raise ServiceError(*refused)
    user = service_wire.vnry_user(request)
    kind, ident = request.match_info["kind"], request.match_info["id"]
    if kind == "create":
        course = service.owned_course(user, query(request, "courseId"))
        sid = canonical(ident)
        if sid is None:
            raise ServiceError(400, f"The session id {ident} is no identifier")
        existing = service.store.one("SELECT * FROM sessions WHERE id = ?", sid)
        if existing is None:
            count = service.store.one("SELECT COUNT(*) AS n FROM sessions WHERE course_id = ?", course["id"])["n"]
            service.store.run("INSERT INTO sessions (id, course_id, user_id, type, name, date_added, score_settings) "
                              "VALUES (?, ?, ?, 2, ?, ?, ?)", sid, course["id"], user, f"Session {count + 1}",
                              now_ms(), json.dumps(course_record(course).get("scoreSettings", DEFAULT_SCORES)))
        elif existing["user_id"] != user or existing["end_date"] is not None:
            raise ServiceError(409, "This session exists already and cannot be opened again")
        session = service.owned_session(user, sid)
    elif kind == "reopen":
        session = service.owned_session(user, ident)
        if session["end_date"] is not None:
            raise ServiceError(409, "The session has ended")
    else:
        course = service.owned_course(user, ident)
        session = service.store.one("SELECT * FROM sessions WHERE course_id = ? AND type = 3 AND end_date IS NULL "
                                    "ORDER BY date_added DESC LIMIT 1", course["id"])
        if session is None:
            raise ServiceError(404, "The course has no open quiz")

    await service.withhold_reply(request)
    # Pings are answered here, not by aiohttp, so that a frozen service answers them no more than the rest.
    ws = web.WebSocketResponse(protocols=(service_wire.SOCKET_SUBPROTOCOL,), max_msg_size=64 * 1024 * 1024,
                               autoping=False)
    await ws.prepare(request)
    live = service.live.setdefault(session["id"], LiveSession(session["id"], session["course_id"]))
    live.sockets.add(ws)
    await service.push(session["id"], "session", {"id": session["id"]})
    service.start_class(live)
    try:
        async for msg in ws:
            if msg.type in (WSMsgType.BINARY, WSMsgType.TEXT):
                data = msg.data if msg.type == WSMsgType.BINARY else msg.data.encode()
                await socket_reply(service, live, user, ws, data, request)
            elif msg.type == WSMsgType.PING:
                await service.unfrozen()
                if not ws.closed:
                    await ws.pong(msg.data)
    finally:
        live.sockets.discard(ws)
        if not live.sockets:
            service.stop_class(live)
    return ws


def local_page(title, text):
    return web.Response(text=f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{title}</title></head>"
                             f"<body><h1>{title}</h1><p>{text}</p></body></html>", content_type="text/html")


async def handle_support_site(request):
    """The support web site (KELO_SUPPORT_URL) when the application runs against this service: each page names
    itself, so a link can be seen to arrive where it should."""
    page = request.match_info["page"] or "home"
    return local_page("KELO support (local service)", f"The support site's page \"{html.escape(page)}\".")


async def handle_avatar_site(request):
    """The avatar service's public site (KELO_AVATAR_URL), where an instructor would change the picture."""
    return local_page("Pictures (local service)", "The local service draws each instructor's picture from the "
                      "e-mail address; it cannot be changed here.")


async def handle_telemetry(request):
    """The application's telemetry posts come here when it runs against this service: accepted
    and dropped."""
    await request.read()
    return web.Response(status=201)


def make_app(service):
    app = web.Application(client_max_size=64 * 1024 * 1024, middlewares=[withheld_replies, error_replies])
    app["service"] = service
    for method, path, operation, signed in ROUTES:
        app.router.add_route(method, path, rest_handler(operation, signed is not UNSIGNED))
    app.router.add_get("/vantry/v2/session/course/{kind:create}/{id}", handle_socket)
    app.router.add_get("/vantry/v1/session/{kind:reopen}/{id}", handle_socket)
    app.router.add_get("/vantry/v1/session/quizadmin/{kind:join}/{id}", handle_socket)
    app.router.add_post("/prod.event.osx", handle_telemetry)
    app.router.add_get("/avatar/{hash}", handle_avatar)
    # The avatar service under its own base address (KELO_AVATAR_URL), with the page where the picture changes.
    app.router.add_get("/avatars/", handle_avatar_site)
    app.router.add_get("/avatars/avatar/{hash}", handle_avatar)
    app.router.add_get("/support/{page:.*}", handle_support_site)
    return app


def default_db():
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "kelo-local-service", "service.db")


async def serve(args):
    # A folder made for the store is its owner's alone; one that exists is the user's choice and stays as it is.
    os.makedirs(os.path.dirname(os.path.abspath(args.db)), mode=0o700, exist_ok=True)
    if args.class_record:
        private_file(args.class_record)
    store = Store(args.db)
    if store.seed():
        print(f"New instructor account: e-mail {SEED_EMAIL}, password {SEED_PASSWORD}", flush=True)
    else:
        print(f"Instructor account: e-mail {SEED_EMAIL}, password {SEED_PASSWORD} (unless changed)", flush=True)
    service = Service(store, args.class_rate, args.offer_update)
    service.class_record = args.class_record
    runner = web.AppRunner(make_app(service), access_log=None)
    await runner.setup()
    site = web.TCPSite(runner, args.host, args.port)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    print(f"Local service on http://{args.host}:{port}/ with {args.db}", flush=True)
    if args.port_file:
        with open(args.port_file + ".part", "w") as f:
            f.write(f"{port}\n")
        os.replace(args.port_file + ".part", args.port_file)
    stopping = asyncio.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        asyncio.get_running_loop().add_signal_handler(signum, stopping.set)
    try:
        await stopping.wait()
    finally:
        await runner.cleanup()
        store.db.close()


def main():
    parser = argparse.ArgumentParser(description="The KELO local service.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--db", default=default_db())
    parser.add_argument("--class-rate", type=float, default=1.0,
                        help="answers per second of the simulated class during an open question (0: none)")
    parser.add_argument("--port-file", help="a file that receives the port once the service listens")
    parser.add_argument("--offer-update", nargs="?", const="genuine", default=False,
                        choices=("genuine", "tampered", "broken"),
                        help="the update check offers the next version, with a download to install; 'tampered' "
                             "serves a download other than the one whose digest the offer announces, 'broken' one "
                             "whose program ends at once")
    parser.add_argument("--class-record", help="a file that gets one JSON line for each answer the simulated "
                        "class sends from its devices (appended; the station's class may write to it too)")
    args = parser.parse_args()
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
