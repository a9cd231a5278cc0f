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

Scenario "leave": Cancel on the reconnect panel during an outage while the station holds the class's votes: the
alert says how many and offers to keep waiting; Leave Anyway, and once the service is back every vote cast before
Cancel is stored once, and the question and the session end there (not before the votes). Then the same with the
program quit while the service is still away: the left session is kept on disk (0600), and at the program's next
start (signed in as the same instructor) its votes arrive once and the session ends.

Scenario "comeback": Cancel during an outage with votes held, and the service back while the alert about them is
open (for 8 s); then Leave Anyway, where the alert still shows it: the program runs on, the alert has closed as
the session came back (nothing to leave then), every vote cast is stored once, and the session, live again, ends
by the toolbar with its question and its votes.

    outage_e2e.py [riding|stop|restart|leave|comeback] PROGRAM
"""
import glob
import json
import os
import signal
import stat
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

LEAVE_ENVIRONMENT = {"KELO_GATEWAY_POST_TIMEOUT_MS": "2000", "KELO_ALERTS_AUTO_ANSWER": None}


def kept_files(folder):
    return glob.glob(os.path.join(folder, "xdg_data_home", "**", "*.keptvotes"), recursive=True)


def leave_during_outage(program, store, station, port, folder, first_student):
    """A question with votes before and during an outage; Cancel, the alert, Leave Anyway. Returns (question,
    session) once the toolbar is gone and the left session is written down; the service is still away."""
    program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
    program.click("the toolbar's POLLING button", name="pollingButton")
    program.click("the poll window's start button", name="startPollingButton")
    question, _ = wait_for("the question on the service", store.open_question)
    session = store.session_of(question)
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    cast(station, first_student, BEFORE)
    wait_for("the votes before the outage", lambda: store.answers(question) == BEFORE)

    start_outage(port, 600)
    program.wait_visible("the reconnect panel", name="TWReconnectSessionWindow")
    cast(station, first_student + 100, DURING)
    program.click("the reconnect panel's Cancel", name="reconnectCancelButton")
    asked = f"{DURING} clicker votes are still waiting for the service."
    program.wait_visible("the alert about the held votes", text=asked)
    program.click("Leave Anyway", text="Leave Anyway", **{"class": "QPushButton"})
    wait_for("the session's toolbar to go", lambda: not program.widgets(name="pollingButton")
             and not program.widgets(name="TWReconnectSessionWindow"))
    files = wait_for("the left session written down", lambda: kept_files(folder))
    if len(files) != 1 or stat.S_IMODE(os.stat(files[0]).st_mode) != 0o600:
        raise Failure(f"the left session is not kept in one private file: {files}")
    if question_ended(store, question) or store.session_ended(session) or store.answers(question) != BEFORE:
        raise Failure("the question or the session ended, or votes were stored, while the service was away")
    print(f"e2e: left during the outage with {DURING} votes held; the session is kept in {files[0]}", flush=True)
    return question, session


def check_left_session_through(store, folder, question, session):
    """Every vote cast before Cancel stored once, then the question and the session ended; the file gone."""
    wait_for("the left session to end on the service", lambda: store.session_ended(session), timeout=60)
    stored, clickers = stored_once(store, question)
    if stored != BEFORE + DURING or clickers != stored or store.late_answers(question) != 0:
        raise Failure(f"cast before Cancel {BEFORE + DURING}, stored {stored} from {clickers} clickers "
                      f"({store.late_answers(question)} after the question's end)")
    if not question_ended(store, question):
        raise Failure("the left session ended with its question still running")
    wait_for("the left session's file to go", lambda: not kept_files(folder))
    print(f"e2e: the {stored} votes cast before Cancel were stored once, then the question and the session "
          "ended", flush=True)


def run_leave(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True, env=LEAVE_ENVIRONMENT) as run:
        program, store, station, port = run.program, run.store, run.station, run.port
        harness.sign_in(program)
        question, session = leave_during_outage(program, store, station, port, folder, 1000)
        start_outage(port, 0)
        check_left_session_through(store, folder, question, session)

        # Left, then the program quits before the service is back: the next start sends them.
        program.wait_visible("the dashboard", text="Start Polling Session", **{"class": "QPushButton"})
        question, session = leave_during_outage(program, store, station, port, folder, 2000)
        signalled = time.monotonic()
        os.kill(run.app.pid, signal.SIGTERM)
        if run.app.wait() != 0:
            raise Failure("the program did not end cleanly after SIGTERM")
        print(f"e2e: SIGTERM during the outage ended the program {time.monotonic() - signalled:.2f} s after the "
              "signal", flush=True)
        program.close()
        start_outage(port, 0)
        time.sleep(2.0)
        if store.answers(question) != BEFORE or store.session_ended(session) or len(kept_files(folder)) != 1:
            raise Failure("the left session's votes or end went out with no program running")
        print("e2e: the program quit with the session left; the service is back", flush=True)

        control = os.path.join(folder, "control.sock")
        for stale in (control, os.path.join(folder, "movira.sock")):
            if os.path.exists(stale):
                os.remove(stale)
        environment = harness.program_environment(folder, port, control, os.path.join(folder, "movira.sock"),
                                                  run.display)
        environment.update(LEAVE_ENVIRONMENT)
        environment = {key: value for key, value in environment.items() if value is not None}
        again = harness.start_group([program_path], environment, log)
        try:
            program = harness.Program(control, run.display)
            program.connect(lambda: again.poll() is None)
            harness.sign_in(program)
            check_left_session_through(store, folder, question, session)
            program.close()
        finally:
            harness.stop_group(again)


def run_comeback(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True, env=LEAVE_ENVIRONMENT) as run:
        program, store, station, port = run.program, run.store, run.station, run.port
        start_polling(program)
        program.click("the poll window's start button", name="startPollingButton")
        question, _ = wait_for("the question on the service", store.open_question)
        session = store.session_of(question)
        wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
        cast(station, 1000, BEFORE)
        wait_for("the votes before the outage", lambda: store.answers(question) == BEFORE)

        start_outage(port, 600)
        program.wait_visible("the reconnect panel", name="TWReconnectSessionWindow")
        cast(station, 1100, DURING)
        program.click("the reconnect panel's Cancel", name="reconnectCancelButton")
        asked = {"text": f"{DURING} clicker votes are still waiting for the service."}
        program.wait_visible("the alert about the held votes", **asked)
        start_outage(port, 0)
        # The instructor reads the alert for a while; the service answers meanwhile.
        time.sleep(8.0)
        if not run.alive():
            raise Failure("the program ended while the alert was open and the service came back")
        leave = {"text": "Leave Anyway", "class": "QPushButton"}
        still_asked = bool(program.widgets(**asked)) and bool(program.widgets(**leave))
        if still_asked:
            program.click("Leave Anyway", **leave)
        wait_for("the reconnect panel to go", lambda: not program.widgets(name="TWReconnectSessionWindow"))
        if not run.alive():
            raise Failure("the program ended after Leave Anyway")
        if still_asked:
            raise Failure("the alert about the held votes stayed open after the session came back")
        print("e2e: the alert closed by itself as the session came back; the program runs on", flush=True)

        wait_for("every vote on the service", lambda: store.answers(question) == BEFORE + DURING, timeout=30)
        # Two orders, each sound: the session came back first (the alert answers Keep Waiting and the session
        # goes on), or its held votes got through first (nothing is lost, so the instructor's Cancel goes
        # ahead: the session is left and ended on the service after them).
        wait_for("the toolbar live again, or the session left",
                 lambda: program.widgets(name="pollingButton") or store.session_ended(session), timeout=30)
        if store.session_ended(session):
            wait_for("the question to end on the service", lambda: question_ended(store, question))
            stored, clickers = stored_once(store, question)
            if stored != BEFORE + DURING or clickers != stored or store.late_answers(question) != 0:
                raise Failure(f"cast {BEFORE + DURING}, stored {stored} from {clickers} clickers "
                              f"({store.late_answers(question)} after the question's end)")
            wait_for("the left session's file to go", lambda: not kept_files(folder))
            if not run.alive():
                raise Failure("the program ended after leaving the session")
            print(f"e2e: the votes got through first; the session was left and its {stored} votes stored once",
                  flush=True)
            return
        if store.session_ended(session) or question_ended(store, question):
            raise Failure("the session or its question ended on the service though nothing was left")
        cast(station, 1200, AFTER)
        total = BEFORE + DURING + AFTER
        wait_for("the votes after the outage", lambda: store.answers(question) == total, timeout=30)
        # The session ends with its open question, after the station's votes.
        program.click("the toolbar's exit button", name="exitButton")
        program.click("End Session", text="End Session", **{"class": "QPushButton"})
        wait_for("the session to end on the service", lambda: store.session_ended(session))
        wait_for("the question to end on the service", lambda: question_ended(store, question))
        stored, clickers = stored_once(store, question)
        if stored != total or clickers != total or store.late_answers(question) != 0:
            raise Failure(f"cast {total}, stored {stored} from {clickers} clickers "
                          f"({store.late_answers(question)} after the question's end)")
        if kept_files(folder):
            raise Failure(f"a session was kept though none was left: {kept_files(folder)}")
        if not run.alive():
            raise Failure("the program ended with the session")
        print(f"e2e: the {total} votes cast were stored once; the session ended by the toolbar", flush=True)


def main():
    scenarios = {"riding": run, "stop": run_stop, "restart": run_restart, "leave": run_leave,
                 "comeback": run_comeback}
    return harness.main_of_scenarios(scenarios, "riding", "kelo-e2e-outage-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
