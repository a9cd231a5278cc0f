#!/usr/bin/env python3
"""Drives the simulated base station of a running KELO through its control socket.

Start the application with KELO_MOVIRA_CONTROL=/tmp/movira.sock, then for example:
  movira_station.py /tmp/movira.sock plug
  movira_station.py /tmp/movira.sock status
  movira_station.py /tmp/movira.sock vote 12345670 b
  movira_station.py /tmp/movira.sock play --students 30 --choices abcd --seconds 10 [--record FILE]
  movira_station.py /tmp/movira.sock remote down
"play" makes up one clicker per student and sends each student's vote at a random moment
within the given seconds (one of the choices, or a number to a numeric question and a word to a
text question, as the station's mode says; with --record FILE it appends each vote or answer the
station took to FILE as one JSON line: source "station", time, remote, question (a quiz's number,
or null) and text); the station drops the votes sent while voting is disabled (no
question open), and play says how many. While the station runs a quiz, play answers it instead:
each student answers every question of the quiz, in order, within the given seconds; with --service URL
(the local service) each answer is of the question's type (a choice, a number or a word; none to a
target question), which the station's text mode does not tell. "remote KEY" presses a key of the instructor's remote:
a to e, left, right, up or down. Any other words are sent as one command; see the
replies ("error dropped: ..." for a vote or answer the station does not take in its state).
"""
import argparse
import json
import os
import random
import socket
import stat
import sys
import time
import urllib.parse
import urllib.request


# The station's codes of the instructor remote's keys, and the remote that presses them.
REMOTE_KEYS = {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "left": 129, "right": 130, "up": 131, "down": 132}
INSTRUCTOR_REMOTE = "12345670"


def remote_id(student):
    first = [(student >> 8) & 0xFF, student & 0xFF, 0x4B]
    return "%02X%02X%02X%02X" % (first[0], first[1], first[2], first[0] ^ first[1] ^ first[2])


class Record:
    """Appends what the station took to a file, one JSON line each, written whole (several writers may share
    the file)."""

    def __init__(self, path):
        # The class's answers are the students' own: the record is its owner's alone, also when it exists already;
        # a record sent elsewhere than to a file (/dev/null, a terminal, a pipe) is the system's and keeps its mode.
        self.fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600) if path else None
        if self.fd is not None and stat.S_ISREG(os.fstat(self.fd).st_mode):
            os.fchmod(self.fd, 0o600)

    def took(self, remote, question, text):
        if self.fd is None:
            return
        line = json.dumps({"source": "station", "time": time.time(), "remote": remote, "question": question,
                           "text": text}) + "\n"
        os.write(self.fd, line.encode())


class Station:
    def __init__(self, path, record=None):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.replies = self.sock.makefile("r")
        self.record = Record(record)

    def send(self, line):
        self.sock.sendall((line + "\n").encode())
        return self.replies.readline().rstrip("\n")


# The station's voting and quizzing modes: what a question of that type takes.
NUMERIC_MODE = 1
TEXT_MODE = 2
WORDS = ["yes", "no", "maybe", "often", "never"]
# The service's question types, as its quiz reply names them.
MULTIPLE_CHOICE_TYPE = 1
NUMERIC_TYPE = 2
TARGET_TYPE = 5


def station_status(station):
    """{word: value} of the station's status line."""
    return dict(w.split("=", 1) for w in station.send("status").split() if "=" in w)


def quiz_questions(station, status=None):
    """The number of questions of the quiz the station runs, or 0 when it runs none (by the status given, else
    by one asked for now)."""
    status = status or station_status(station)
    return int(status.get("questions", 0)) if status.get("state") == "3" else 0


def answer_text(mode, choices):
    """A student's answer as the question's mode takes it: a number to a numeric question, a word to a text
    question, one of the choices otherwise."""
    if mode == NUMERIC_MODE:
        return str(random.randint(1, 20))
    if mode == TEXT_MODE:
        return random.choice(WORDS)
    return random.choice(choices)


def quiz_types(service):
    """{question number: type} of the quiz the local service runs, or {} when it cannot tell (another service, or
    none answers). The station runs a quiz in text mode and knows no question's type; students do: a letter to a
    multiple-choice question, a number to a numeric one, words to a short answer."""
    if not service:
        return {}
    try:
        with urllib.request.urlopen(urllib.parse.urljoin(service, "/local/quiz"), timeout=5) as reply:
            quiz = json.load(reply)
        return {int(q["questionNumber"]): int(q["questionType"]) for q in quiz.get("questions", [])}
    except (OSError, ValueError, KeyError, TypeError, AttributeError):
        return {}


def quiz_answer_text(question_type, mode, choices):
    """A student's answer to a quiz question of the type the service gave (None: a target question, which a
    clicker cannot point at), or, with no type known, as the station's mode takes it."""
    if question_type is None:
        return answer_text(mode, choices)
    if question_type == TARGET_TYPE:
        return None
    if question_type == MULTIPLE_CHOICE_TYPE:
        return random.choice(choices)
    if question_type == NUMERIC_TYPE:
        return str(random.randint(1, 20))
    return random.choice(WORDS)


def play_quiz(station, students, choices, seconds, questions, mode, service=None, first=0):
    """Plays every student's answers to the quiz (students numbered from first); returns how many the station
    dropped (the quiz ended)."""
    types = quiz_types(service)
    moments = sorted((random.uniform(0, seconds), s, q) for s in range(students) for q in range(1, questions + 1))
    # Each student answers the questions in order: the moments of a student go to its questions in turn.
    next_question = [1] * students
    start = time.monotonic()
    dropped = 0
    for moment, student, _ in moments:
        time.sleep(max(0.0, start + moment - time.monotonic()))
        question = next_question[student]
        next_question[student] += 1
        text = quiz_answer_text(types.get(question), mode, choices)
        if text is None:
            continue
        remote = remote_id(first + student)
        reply = station.send("answer %s 0 %d %s" % (remote, question, text))
        if reply.startswith("ok"):
            station.record.took(remote, question, text)
        elif reply.startswith("error dropped"):
            dropped += 1
        elif not reply.startswith("ok"):
            print(reply, file=sys.stderr)
    if dropped:
        print("%d of %d quiz answers dropped: the quiz ended on the station" % (dropped, len(moments)),
              file=sys.stderr)
    return dropped


def play(station, students, choices, seconds, service=None, first=0):
    """Plays the votes, or the quiz's answers while the station runs a quiz (students numbered from first);
    returns how many the station dropped because voting was disabled."""
    status = station_status(station)
    mode = int(status.get("mode", -1))
    questions = quiz_questions(station, status)
    if questions:
        return play_quiz(station, students, choices, seconds, questions, mode, service, first)
    moments = sorted((random.uniform(0, seconds), s) for s in range(students))
    start = time.monotonic()
    dropped = 0
    for moment, student in moments:
        time.sleep(max(0.0, start + moment - time.monotonic()))
        text = answer_text(mode, choices)
        remote = remote_id(first + student)
        reply = station.send("vote %s %s" % (remote, text))
        if reply.startswith("ok"):
            station.record.took(remote, None, text)
        elif reply.startswith("error dropped"):
            # As a keypad press outside a question: nobody counts it. Said once, below.
            dropped += 1
        elif not reply.startswith("ok"):
            print(reply, file=sys.stderr)
    if dropped:
        print("%d of %d votes dropped: voting was disabled on the station (no question open)"
              % (dropped, students), file=sys.stderr)
    return dropped


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[2] == "play":
        parser = argparse.ArgumentParser(prog="movira_station.py SOCKET play")
        parser.add_argument("--students", type=int, default=30)
        parser.add_argument("--choices", default="abcde")
        parser.add_argument("--seconds", type=float, default=10.0)
        parser.add_argument("--record")
        parser.add_argument("--service", help="the local service's address, which names the running quiz's "
                                              "question types")
        args = parser.parse_args(sys.argv[3:])
        play(Station(sys.argv[1], args.record), args.students, args.choices, args.seconds, args.service)
        return 0
    station = Station(sys.argv[1])
    if sys.argv[2] == "remote":
        key = sys.argv[3].lower() if len(sys.argv) == 4 else ""
        if key not in REMOTE_KEYS:
            print("remote KEY: KEY is one of " + ", ".join(REMOTE_KEYS), file=sys.stderr)
            return 2
        reply = station.send("key %s %d" % (INSTRUCTOR_REMOTE, REMOTE_KEYS[key]))
        print(reply)
        return 0 if reply.startswith("ok") else 1
    reply = station.send(" ".join(sys.argv[2:]))
    print(reply)
    return 0 if reply.startswith("ok") else 1


if __name__ == "__main__":
    sys.exit(main())
