#!/usr/bin/python3
"""A live poll that rides out an outage of the service, end to end.

The same harness as live_session_e2e.py: an X server of its own, the local service, the simulated station
inside the real program, used through the X server. During a running question the service stops
answering for 20 s (the session's socket dropped and refused, the station's vote posts refused) and comes
back. The program shows its reconnect panel and reconnects by itself; every vote the class cast at the station
during the outage reaches the service exactly once (the gateway posts refused batches again), and after the
question the results window counts what the service stored.

    outage_e2e.py PROGRAM
"""
import json
import os
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

OUTAGE_SECONDS = 20
BEFORE, DURING, AFTER = 5, 12, 3


def start_outage(port, seconds):
    request = urllib.request.Request(f"http://127.0.0.1:{port}/local/outage", method="POST",
                                     data=json.dumps({"seconds": seconds}).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        json.load(reply)


def cast(station, first_student, count):
    replies = harness.cast_votes(station, first_student, count)
    if replies != ["ok"] * count:
        raise Failure(f"the station refused votes while the question was open: {replies}")


def stored_once(store, question):
    """(answers stored, distinct clickers among them)."""
    return store.one("SELECT COUNT(*), COUNT(DISTINCT clicker_id) FROM answers WHERE question_id = ?", question)


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True) as run:
        program, store, station, service, port = run.program, run.store, run.station, run.service, run.port

        harness.sign_in(program)
        program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        program.click("the toolbar's POLLING button", name="pollingButton")
        program.click("the poll window's start button", name="startPollingButton")
        question, _ = wait_for("the question on the service", store.open_question)
        wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))

        cast(station, 100, BEFORE)
        wait_for("the votes before the outage", lambda: store.answers(question) == BEFORE)

        start_outage(port, OUTAGE_SECONDS)
        began = time.monotonic()
        program.wait_visible("the reconnect panel", name="TWReconnectSessionWindow")
        cast(station, 200, DURING)
        time.sleep(2.0)
        if store.answers(question) != BEFORE:
            raise Failure("the service stored votes during its outage")
        print(f"e2e: {DURING} votes cast during the outage; the reconnect panel shows", flush=True)

        wait_for("the program to reconnect by itself",
                 lambda: not program.widgets(name="TWReconnectSessionWindow")
                 and program.widgets(name="pollingButton"), timeout=OUTAGE_SECONDS + 40)
        print(f"e2e: reconnected {time.monotonic() - began:.1f} s after the outage began", flush=True)
        wait_for("the outage's votes on the service", lambda: store.answers(question) >= BEFORE + DURING, timeout=30)
        cast(station, 300, AFTER)
        total = BEFORE + DURING + AFTER
        wait_for("every vote on the service", lambda: store.answers(question) >= total, timeout=30)
        time.sleep(1.0)
        stored, clickers = stored_once(store, question)
        if stored != total or clickers != total:
            raise Failure(f"votes cast {total}, stored {stored}, from {clickers} clickers: not each exactly once")

        program.click("the poll window's end button", name="endPollingButton")
        program.wait_visible("the start button after the question", name="startPollingButton")
        program.click("the toolbar's RESULTS button", name="resultsButton")
        wait_for(f"the results window to count {stored} votes",
                 lambda: sum(harness.graph_counts(program).values()) == stored, timeout=15)
        print(f"e2e: the service stored each of the {total} votes once; the results count "
              f"{harness.graph_counts(program)}", flush=True)


def main():
    return harness.main_of(run, "kelo-e2e-outage-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
