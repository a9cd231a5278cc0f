#!/usr/bin/python3
"""A live poll that rides out an outage of the service, end to end.

The same harness as live_session_e2e.py: an X server of its own, the local service, the simulated station
inside the real program, used through the X server. During a running question the service stops
answering for 20 s (the session's socket dropped and refused, the station's vote posts refused) and comes
back. The program shows its reconnect panel and reconnects by itself; every vote the class cast at the station
during the outage reaches the service exactly once (the gateway posts refused batches again), and after the
question the results window counts what the service stored.

Scenario "stop": a question stopped during an outage, once by the instructor's remote and once by the pointer
on the reconnect panel: the station takes no vote after the press, the panel says the question was stopped,
and once the service is back every vote cast before the press is stored once and the question has ended.

Scenario "restart": the service is killed while students vote with their clickers and started again on the
same port and store: once the program has reconnected, the attendees window lists every participant the
service holds (their joins were pushed to no socket).

    outage_e2e.py [riding|stop|restart] PROGRAM
"""
import json
import os
import signal
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
import remote_e2e  # noqa: E402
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


def start_polling(program):
    """Signs in, starts a polling session of the first course and opens its poll window."""
    harness.sign_in(program)
    program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
    program.click("the toolbar's POLLING button", name="pollingButton")


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True) as run:
        program, store, station, service, port = run.program, run.store, run.station, run.service, run.port

        start_polling(program)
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


def refused_all(station, first_student, count):
    """Votes the station must drop: voting has ended."""
    replies = harness.cast_votes(station, first_student, count)
    if any(reply.startswith("ok") for reply in replies):
        raise Failure(f"the station took votes after the question was stopped: {replies}")


def question_ended(store, question):
    row = store.one("SELECT end_date FROM questions WHERE id = ?", question)
    return row is not None and row[0] is not None


def stop_during_outage(program, store, station, port, first_student, stop, how):
    """One question: votes before and during an outage, then stop pressed during it; the end waits for the
    service, and every vote before the press is stored once."""
    program.click("the poll window's start button", name="startPollingButton")
    question, _ = wait_for("the question on the service", store.open_question)
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    cast(station, first_student, BEFORE)
    wait_for("the votes before the outage", lambda: store.answers(question) == BEFORE)

    start_outage(port, OUTAGE_SECONDS)
    program.wait_visible("the reconnect panel", name="TWReconnectSessionWindow")
    cast(station, first_student + 100, DURING)
    stop()
    program.wait_visible("the panel saying the question was stopped", name="reconnectQuestionState")
    wait_for("the station to stop taking votes", lambda: " state=2 " not in station.send("status"))
    refused_all(station, first_student + 200, AFTER)
    if question_ended(store, question):
        raise Failure("the question ended on the service while it was away")
    print(f"e2e: stopped by {how} during the outage; the station refused {AFTER} later votes", flush=True)

    wait_for("the program to reconnect", lambda: not program.widgets(name="TWReconnectSessionWindow"),
             timeout=OUTAGE_SECONDS + 40)
    wait_for("the question to end on the service", lambda: question_ended(store, question), timeout=30)
    stored, clickers = stored_once(store, question)
    if stored != BEFORE + DURING or clickers != stored or store.late_answers(question) != 0:
        raise Failure(f"cast before the stop {BEFORE + DURING}, stored {stored} from {clickers} clickers")
    program.wait_visible("the start button after the question", name="startPollingButton")
    print(f"e2e: after the outage the question ended with the {stored} votes cast before the press", flush=True)


def run_stop(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True) as run:
        program, store, station, port = run.program, run.store, run.station, run.port
        start_polling(program)
        stop_during_outage(program, store, station, port, 1000, lambda: remote_e2e.press(station, "a"),
                           "the remote")
        stop_during_outage(program, store, station, port, 2000,
                           lambda: program.click("the panel's Stop Question", name="reconnectStopQuestionButton"),
                           "the pointer")


def run_restart(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True) as run:
        program, store, station, port = run.program, run.store, run.station, run.port
        start_polling(program)
        program.click("the poll window's start button", name="startPollingButton")
        question, _ = wait_for("the question on the service", store.open_question)
        wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
        # Students of the course (their clickers are the roster's), some before and some while the service
        # is down: the gateway holds those and posts them once it is back.
        cast(station, 0, 6)
        wait_for("the first votes", lambda: store.answers(question) == 6)
        session = store.session_of(question)
        os.killpg(run.service.pid, signal.SIGKILL)
        run.service.wait()
        program.wait_visible("the reconnect panel", name="TWReconnectSessionWindow")
        cast(station, 6, 12)
        service = harness.start_group(["/usr/bin/python3", os.path.join(harness.ROOT, "localservice",
                                                                       "local_service.py"),
                                       "--port", str(port), "--db", os.path.join(folder, "service.db"),
                                       "--class-rate", "0"], dict(os.environ), log)
        try:
            wait_for("the program to reconnect", lambda: not program.widgets(name="TWReconnectSessionWindow")
                     and program.widgets(name="pollingButton"), timeout=60)
            wait_for("every vote on the service", lambda: store.answers(question) == 18, timeout=30)
            participants = store.one("SELECT COUNT(*) FROM participants WHERE session_id = ?", session)[0]
            if participants != 18:
                raise Failure(f"the service holds {participants} participants; 18 voted")
            wait_for(f"the toolbar to count the {participants} participants",
                     lambda: program.texts(name="participantsCounter") == [str(participants)], timeout=20)
            program.click("the toolbar's ATTENDEES button", name="participantsButton")
            harness.check_attendees(program, participants)
            print(f"e2e: the service holds {participants} participants; the toolbar counts them all", flush=True)
        finally:
            harness.stop_group(service)


def main():
    scenarios = {"riding": run, "stop": run_stop, "restart": run_restart}
    if len(sys.argv) == 3 and sys.argv[1] in scenarios:
        scenario = sys.argv.pop(1)
    elif len(sys.argv) == 2:
        scenario = "riding"
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return harness.main_of(scenarios[scenario], f"kelo-e2e-outage-{scenario}-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
