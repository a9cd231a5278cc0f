"""The local service's SQLite store: its tables, the columns added since the first stores, the seeded
instructor with courses, rosters and past sessions, and the store's privacy (0600, hashed passwords).
"""

import contextlib
import json
import os
import sqlite3

from service_core import DEFAULT_SCORES, MULTIPLE_CHOICE, export_text, new_id, now_ms, private_file
from accounts import hash_password, parsed_password_hash


SEED_EMAIL = "instructor@kelo.local"
SEED_PASSWORD = "kelo-local"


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

    @contextlib.contextmanager
    def transaction(self):
        """What a request changes in several statements is stored whole or not at all: a request refused half way
        (or a service killed half way) leaves nothing of it."""
        self.run("BEGIN")
        try:
            yield
            self.run("COMMIT")
        except BaseException:
            self.run("ROLLBACK")
            raise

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
