#!/usr/bin/python3
"""A poll run from the instructor's remote at the simulated station, end to end.

The same harness as live_session_e2e.py: an X server of its own, the local service, the simulated station inside
the real program, used through the X server. Once the polling session runs, the remote's keys
alone pick the question type (up and down), start the question and stop it (A); clickers vote at the station
while it runs. The poll window shows the type picked and the votes, and the service holds the question with that
type, ended, with exactly the votes cast.

    remote_e2e.py PROGRAM
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

sys.path.insert(0, os.path.join(harness.ROOT, "moviraapi", "tools"))
import movira_station  # noqa: E402

# The service's codes of the question types.
MULTIPLE_CHOICE, NUMERIC = 1, 2
VOTES = 9


def press(station, key):
    """A key of the instructor's remote, as `scripts/local-service remote KEY` presses it."""
    replies = []

    def taken():
        replies.append(station.send("key %s %d" % (movira_station.INSTRUCTOR_REMOTE, movira_station.REMOTE_KEYS[key])))
        return replies[-1].startswith("ok") or "not open" not in replies[-1]
    # The station opens once the session's gateway has started it; until then it takes no key at all.
    wait_for("the station to open", taken)
    if not replies[-1].startswith("ok"):
        raise Failure(f"the station refused the remote's {key}: {replies[-1]}")


def question_type_shown(program):
    reply = program.ask(cmd="property", within="pollView", property="currentText", **{"class": "QComboBox"})
    return reply.get("value") if reply.get("ok") else None


def pick(program, station, steps):
    """Presses each key and waits for the poll window to show the type it picks."""
    for key, expected in steps:
        press(station, key)
        wait_for(f"the poll window to show {expected} after {key}", lambda: question_type_shown(program) == expected)


def questions(store):
    return store.all("SELECT id, type, end_date FROM questions ORDER BY date_added")


def run_question(program, station, store, steps, kind, votes):
    """Picks the type with the remote, starts the question with A, has clickers vote, stops it with A."""
    before = len(questions(store))
    pick(program, station, steps)
    expected = steps[-1][1]
    press(station, "a")
    question, stored_kind, _ = wait_for(f"the {expected} question on the service",
                                        lambda: len(questions(store)) > before and questions(store)[-1])
    if stored_kind != kind:
        raise Failure(f"the remote picked {expected}; the service holds a question of type {stored_kind}")
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    replies = harness.cast_votes(station, 100 + before * 50, votes)
    if replies != ["ok"] * votes:
        raise Failure(f"the station refused votes while the question ran: {replies}")
    wait_for("the service to store every vote", lambda: store.answers(question) == votes)
    wait_for(f"the poll window to count {votes} votes", lambda: harness.vote_count(program) == votes)
    press(station, "a")
    wait_for("the service to end the question", lambda: questions(store)[-1][2] is not None)
    program.wait_visible("the start button after the question", name="startPollingButton")
    late = harness.cast_votes(station, 400 + before * 50, 3)
    if not all(reply.startswith("error dropped") for reply in late):
        raise Failure(f"the station took votes after the remote stopped the question: {late}")
    if store.answers(question) != votes or harness.vote_count(program) != votes:
        raise Failure(f"{votes} votes cast; the service stored {store.answers(question)}, the poll window shows "
                      f"{harness.vote_count(program)}")
    print(f"e2e: the remote picked {expected}, started and stopped it; {votes} votes cast, shown and stored",
          flush=True)


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True) as run:
        program, store, station = run.program, run.store, run.station

        harness.sign_in(program)
        program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        program.wait_visible("the session's toolbar", name="pollingButton")

        # Up from the first type wraps round to the last; down comes back.
        run_question(program, station, store, [("up", "Target"), ("down", "Multiple Choice")], MULTIPLE_CHOICE,
                     VOTES)
        run_question(program, station, store, [("down", "Short Answer"), ("down", "Numeric")], NUMERIC, VOTES)


def main():
    return harness.main_of(run, "kelo-e2e-remote-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
