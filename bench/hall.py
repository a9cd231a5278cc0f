#!/usr/bin/python3
"""A 1,500-seat hall, end to end: the real program on an X server of its own, the local service and the
simulated base station. The first course gets a class of 500 students who answer from their devices
through the service, and 1,000 clickers of no student vote at the station; each question is answered
by all 1,500 within about ten seconds, and a second question after it. The instructor starts and stops
each question with the remote at the station.

    bench/hall.py PROGRAM

Prints the figures as one JSON line (bench_hall reports them as Google Benchmark counters):
- p50_ms, p99_ms: from a vote stored by the service to the poll window showing a count that holds it
  (the program logs each count it shows with the time, the service stores each answer's time); p99_q1_ms
  and p99_q2_ms: the same of each question (in the first, the 1,000 clickers join the session as they
  vote, so the service's join pushes come between its answer pushes);
- main_busy: the program's main thread's processor time (user and system) over the wall time of the
  questions, 0 to 1 (service_busy: the same of the local service, which serves on one thread);
- rss_MiB, peak_rss_MiB: the program's resident memory after the questions, and its peak;
- cast, shown, stored: votes cast (clicker votes the station took, answers the devices sent), the count
  the poll window showed last for each question, and the answers the service stored, over both questions.
Goals: p99_ms under 200, main_busy under 0.2, cast = shown = stored.
"""
import json
import os
import random
import re
import sqlite3
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import live_session_e2e as e2e  # noqa: E402

DEVICES = 500
CLICKERS = 1000
QUESTIONS = 2
SECONDS = 9.0
# Answers a second the simulated class sends from its devices: its 500 answer within the seconds above.
CLASS_RATE = DEVICES / SECONDS
# The program logs each vote count its poll window shows (kelo.session, debug).
SHOWN = re.compile(r"the poll window shows (\d+) votes at (\d+) ms")


def add_students(db_path, count):
    """The first course's class grows to count students who answer from their devices (not blocked, not a
    clicker without a student); answers the course's id."""
    db = sqlite3.connect(db_path, timeout=10)
    try:
        course = db.execute("SELECT course_id FROM students GROUP BY course_id ORDER BY COUNT(*) DESC "
                            "LIMIT 1").fetchone()[0]
        present = db.execute("SELECT COUNT(*) FROM students WHERE course_id = ? AND blocked = 0 AND "
                             "unregistered_clicker = ''", (course,)).fetchone()[0]
        with db:
            for i in range(present, count):
                db.execute("INSERT INTO students (id, course_id, first_name, last_name, email, student_id) "
                           "VALUES (?, ?, ?, ?, ?, ?)",
                           ("%08X-1500-4000-8000-%012X" % (i, i), course, "Seat", "%04d" % i,
                            "seat%04d@students.kelo.local" % i, "H%04d" % i))
        return course
    finally:
        db.close()


def main_thread_ticks(pid):
    """Processor time of a process's main thread (user + system), in clock ticks."""
    with open(f"/proc/{pid}/task/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def memory_mib(pid):
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(value.split()[0]) / 1024.0
    return values.get("VmRSS", 0.0), values.get("VmHWM", 0.0)


def shown_counts(log_path):
    """Every vote count the poll window showed: [(time in ms, count)], in order."""
    with open(log_path, errors="replace") as log:
        return [(int(m.group(2)), int(m.group(1))) for m in SHOWN.finditer(log.read())]


def cast_clicker_votes(station, first, count, seconds, replies):
    """count clickers vote at random moments within the seconds; their replies go to replies."""
    moments = sorted((random.uniform(0, seconds), first + i) for i in range(count))
    start = time.monotonic()
    for moment, clicker in moments:
        time.sleep(max(0.0, start + moment - time.monotonic()))
        vote = "vote %s %s" % (e2e.movira_station.remote_id(clicker), random.choice("abcd"))
        reply = station.send(vote)
        # The first presses may come before the station has opened voting: a student presses again.
        for _ in range(40):
            if not reply.startswith("error dropped"):
                break
            time.sleep(0.05)
            reply = station.send(vote)
        replies.append(reply)


def latencies(store, question, shows):
    """For each stored answer of the question, the time from its storing to the first count shown that holds
    it (shows: the counts shown while the question ran)."""
    stored = [row[0] for row in store.all("SELECT date_added FROM answers WHERE question_id = ? ORDER BY date_added",
                                          question)]
    result = []
    for k, at in enumerate(stored, start=1):
        shown_at = next((t for t, count in shows if count >= k), None)
        if shown_at is not None:
            result.append(max(0, shown_at - at))
    return result


def percentile(ordered, share):
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))] if ordered else -1


def press(station, key):
    """A key of the instructor's remote: a hall's instructor starts and stops questions from it."""
    code = e2e.movira_station.REMOTE_KEYS[key]
    reply = e2e.wait_for(f"the station to take the remote's {key}", lambda: (lambda r: r if r.startswith("ok") or
                         "not open" not in r else None)(station.send("key %s %d" % (e2e.movira_station.INSTRUCTOR_REMOTE,
                                                                                    code))))
    if not reply.startswith("ok"):
        raise e2e.Failure(f"the station refused the remote's {key}: {reply}")


def ask_question(run, log_path, busy):
    """One question answered by the hall; returns (cast, shown, stored, latencies)."""
    program, store, station = run.program, run.store, run.station
    clicked_ms = int(time.time() * 1000)
    press(station, "a")
    question = e2e.wait_for("the question on the service",
                            lambda: (store.open_question() or (None,))[0] not in (None, busy.get("last"))
                            and store.open_question()[0])
    busy["last"] = question
    e2e.wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    wall, ticks = time.monotonic(), main_thread_ticks(run.app.pid)
    service_ticks = main_thread_ticks(run.service.pid)
    replies = []
    cast_clicker_votes(station, 1000, CLICKERS, SECONDS, replies)
    cast = replies.count("ok") + DEVICES
    e2e.wait_for(f"the service to store {cast} answers", lambda: store.answers(question) >= cast, timeout=60)
    e2e.wait_for(f"the poll window to count {cast} votes", lambda: e2e.vote_count(program) >= cast, timeout=30)
    busy["ticks"] += main_thread_ticks(run.app.pid) - ticks
    busy["service_ticks"] += main_thread_ticks(run.service.pid) - service_ticks
    busy["wall"] += time.monotonic() - wall
    press(station, "a")
    e2e.wait_for("the service to end the question", lambda: store.open_question() is None)
    program.wait_visible("the start button after the question", name="startPollingButton")
    shows = [(t, c) for t, c in shown_counts(log_path) if t >= clicked_ms]
    # What the window showed from the question's reset to 0 on.
    zeros = [i for i, (_, c) in enumerate(shows) if c == 0]
    if zeros:
        shows = shows[zeros[-1]:]
    shown = shows[-1][1] if shows else 0
    return cast, shown, store.answers(question), latencies(store, question, shows)


def run_hall(program_path, folder, log, log_path):
    env = {"QT_LOGGING_RULES": "kelo.session.debug=true"}
    with e2e.program_run(program_path, folder, log, CLASS_RATE, station=True, env=env) as run:
        add_students(run.store.path, DEVICES)
        e2e.sign_in(run.program)
        run.program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        # The class comes in on its devices before the first question.
        e2e.wait_for("the class to join", lambda: run.store.one(
            "SELECT COUNT(*) FROM participants p JOIN sessions s ON s.id = p.session_id "
            "WHERE s.end_date IS NULL")[0] >= DEVICES, timeout=60)
        run.program.click("the toolbar's POLLING button", name="pollingButton")
        busy = {"ticks": 0, "service_ticks": 0, "wall": 0.0, "last": None}
        totals = {"cast": 0, "shown": 0, "stored": 0}
        waits = []
        per_question = {}
        for number in range(1, QUESTIONS + 1):
            cast, shown, stored, question_waits = ask_question(run, log_path, busy)
            totals["cast"] += cast
            totals["shown"] += shown
            totals["stored"] += stored
            waits += question_waits
            per_question[f"p99_q{number}_ms"] = percentile(sorted(question_waits), 0.99)
        rss, peak = memory_mib(run.app.pid)
        waits.sort()
        figures = {
            "p50_ms": statistics.median(waits) if waits else -1,
            "p99_ms": percentile(waits, 0.99),
            **per_question,
            "main_busy": busy["ticks"] / os.sysconf("SC_CLK_TCK") / busy["wall"] if busy["wall"] else -1,
            "service_busy": busy["service_ticks"] / os.sysconf("SC_CLK_TCK") / busy["wall"] if busy["wall"] else -1,
            "rss_MiB": rss,
            "peak_rss_MiB": peak,
            **totals,
        }
        return figures


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory(prefix="kelo-hall-") as folder:
        log_path = os.path.join(folder, "run.log")
        with open(log_path, "w") as log:
            try:
                figures = run_hall(os.path.abspath(sys.argv[1]), folder, log, log_path)
            except (e2e.Failure, OSError) as failure:
                log.flush()
                print(f"hall: FAILED: {failure}\n--- the run's output ---", file=sys.stderr)
                with open(log_path, errors="replace") as output:
                    sys.stderr.write(output.read()[-20000:])
                return 1
    print(json.dumps(figures), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
