#!/usr/bin/python3
"""A second program of the same user leaves the first one's live session alone.

The same harness as killed_e2e.py: an X server of its own, the local service (no class on devices, so that every
answer is a clicker's and can be counted), the simulated station inside the real program.

    second_program_e2e.py PROGRAM   a live question in the first program; a second program of the same user, with a
                                    desktop and a runtime folder of its own (a second login) but the same home and
                                    data folder, signs in: it says the session is open in another KELO and takes nothing up; the
                                    first's session stays live on the service, and every vote its class casts before,
                                    during and after the second's run is stored once. The second quits; the first is
                                    then killed (SIGKILL), and a later start takes its session up as it takes up any
                                    killed program's: it ends the session and says so; nothing of it is left on the
                                    disk
"""
import glob
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import killed_e2e as killed  # noqa: E402
import live_session_e2e as harness  # noqa: E402
import station_votes_e2e as votes  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

BUTTON = {"class": "QPushButton"}
OPEN_ELSEWHERE = "A session is open in another KELO."
TOLD = killed.TOLD
ENVIRONMENT = votes.ENVIRONMENT


def start_program(run, program_path, folder, log, name, display, runtime=None):
    """Another program on the run's home and data folder, on the display; with a runtime folder of its own when
    one is named (else the first one's). Alerts wait for the pointer. (process, Program)."""
    env = harness.program_environment(folder, run.port, os.path.join(folder, f"control-{name}.sock"),
                                      os.path.join(folder, f"movira-{name}.sock"), display)
    env.update(ENVIRONMENT)
    env.pop("KELO_ALERTS_AUTO_ANSWER", None)
    if runtime:
        env["XDG_RUNTIME_DIR"] = os.path.join(folder, runtime)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    app = harness.start_group([program_path], env, log)
    program = harness.Program(os.path.join(folder, f"control-{name}.sock"), display)
    try:
        program.connect(lambda: app.poll() is None)
    except BaseException:
        harness.stop_group(app)
        raise
    return app, program


def left_on_disk(folder):
    return killed.kept_files(folder) + sorted(glob.glob(os.path.join(folder, "**", "*.lock"), recursive=True))


def run_second(run, program_path, folder, log, display, session, question, cast):
    """The second program signs in while the first runs its live question, and quits: the session stays the
    first's, and the class's votes meanwhile are stored once."""
    store = run.store
    app, second = start_program(run, program_path, folder, log, "second", display, runtime="xdg_runtime_dir-second")
    try:
        harness.sign_in(second)
        # Whichever comes first: the second leaves the session to the first and says so, or takes it up.
        wait_for("the second program to say what it found of the live session",
                 lambda: killed.shown_text(second, OPEN_ELSEWHERE) or killed.shown_text(second, TOLD)
                 or store.session_ended(session), timeout=60)
        if store.session_ended(session) or killed.shown_text(second, TOLD):
            raise Failure("the second program took up the first one's live session and ended it")
        print(f"e2e: the second program said: {OPEN_ELSEWHERE}", flush=True)
        cast.votes(20, "while the second program runs")
        votes.check_exact(store, question, cast, "while the second program runs")
        second.click("OK under what the second program told", text="OK", **BUTTON)
        os.kill(app.pid, signal.SIGTERM)
        code = app.wait()
        if code != 0:
            raise Failure(f"the second program ended with {code} after SIGTERM")
    finally:
        second.close()
        harness.stop_group(app)


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True, env=ENVIRONMENT) as run:
        program, store, station = run.program, run.store, run.station
        harness.sign_in(program)
        question, cast = votes.first_question(program, store, station, "before the second program starts")
        session = store.session_of(question)

        # A second login: a desktop of its own, where the first program's windows do not cover its own.
        second_desktop = os.path.join(folder, "second-desktop")
        os.makedirs(second_desktop)
        with harness.desktop_session(second_desktop, log) as display:
            run_second(run, program_path, folder, log, display, session, question, cast)
        if store.session_ended(session) or store.open_question() is None:
            raise Failure("the first program's session or question ended with the second program")
        cast.votes(10, "after the second program quit")
        votes.check_exact(store, question, cast, "after the second program quit")
        print(f"e2e: the first program's session stayed live; its {len(cast.taken)} votes are stored once",
              flush=True)

        os.kill(run.app.pid, signal.SIGKILL)
        code = run.app.wait()
        if code != -signal.SIGKILL:
            raise Failure(f"the first program ended with {code}, not by the kill")
        if store.session_ended(session):
            raise Failure("the session ended before a later start took it up: nothing proved")

        app, later = start_program(run, program_path, folder, log, "later", run.display)
        try:
            harness.sign_in(later)
            wait_for("the later start to tell what it did with the session that was live",
                     lambda: killed.shown_text(later, TOLD), timeout=60)
            later.click("OK under what the later start told", text="OK", **BUTTON)
            if not store.session_ended(session):
                raise Failure("the session is still open on the service after the later start")
            if store.open_question() is not None:
                raise Failure("a question still runs on the service after the later start")
            expected = sorted((remote,) for remote, _ in cast.taken)
            stored = votes.stored_votes(store, question)
            if stored != expected:
                raise Failure(f"the station took {len(expected)} votes, the service stored {len(stored)} "
                              f"({len(set(stored))} clickers)")
            wait_for("nothing of the session left on the disk", lambda: not left_on_disk(folder))
            print(f"e2e: the later start ended the killed program's session; {len(cast.taken)} votes stored once; "
                  f"nothing left on the disk", flush=True)
        finally:
            later.close()
            harness.stop_group(app)


def main():
    # Ended from outside (SIGTERM): the run's clean-ups end what it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    return harness.main_of(run, "kelo-e2e-second-program-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
