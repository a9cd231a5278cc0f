#!/usr/bin/python3
"""Quitting while the service is slow, end to end: told, not left behind in silence, and the next start tells.

The same harness as live_session_e2e.py: an X server of its own with its window manager, the local service with
its simulated class, the simulated station inside the real program, used through the pointer and the keyboard,
alerts on screen (not answered unattended). A question runs and clickers vote; the service switches to "late"
(it carries out each request at once and answers 65 s later, for 20 s); more clickers vote, then Stop, and
Ctrl+Q 2 s later. The program asks whether to quit (Quit KELO), then, the service not having confirmed the
session's end within Quit's wait, says so and offers Wait Longer or Quit Anyway; Quit Anyway ends it with 0, and
its log says "not confirmed", never "dropped". The next start of the program on the same data then ends the
session it finds open after sending its kept clicker votes, and says so; every vote cast is stored.

    slow_quit_e2e.py PROGRAM
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import live_session_e2e as harness  # noqa: E402
import station_votes_e2e as votes  # noqa: E402
import unknown_outcome_e2e as unknown  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

BUTTON = {"class": "QPushButton"}
NOT_CONFIRMED = "The service has not confirmed what KELO sent as it quits."
RESUMED = "A session left open when KELO last quit has ended."


def button_starting(program, prefix):
    """The text of the shown button whose title starts with prefix, or None."""
    for widget in program.widgets(**BUTTON):
        if widget.get("visible", True) and widget.get("text", "").startswith(prefix):
            return widget["text"]
    return None


def shown_text(program, text):
    return any(text in shown for shown in program.texts(**{"class": "QLabel"}))


def output(folder):
    with open(os.path.join(folder, "run.log"), errors="replace") as log:
        return log.read()


def run(program_path, folder, log):
    environment = {"KELO_ALERTS_AUTO_ANSWER": None}
    with harness.program_run(program_path, folder, log, 0, station=True, env=environment) as first:
        program, store, station = first.program, first.store, first.station
        harness.sign_in(program)
        program.wait_visible("the dashboard", name="chooseSessionButton")
        question = unknown.start_poll(program, store)
        session = store.session_of(question)
        wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
        cast = votes.Cast(station)
        cast.votes(3, "before the service slows down")
        votes.check_exact(store, question, cast, "before the service slows down")
        votes.local_switch(first.port, "late", seconds=20)
        cast.votes(4, "with the service slow")
        program.click("the poll window's end button", name="endPollingButton")
        time.sleep(2)
        program.key("Ctrl+Q 2 s after Stop", "ctrl+q")
        quit_button = wait_for("the quit question", lambda: button_starting(program, "Quit KELO"))
        program.click("the quit question's Quit", text=quit_button, **BUTTON)
        asked = time.monotonic()
        wait_for("the program to say the service has not confirmed the end",
                 lambda: shown_text(program, NOT_CONFIRMED), timeout=20)
        print(f"e2e: told {time.monotonic() - asked:.1f} s after the quit: {NOT_CONFIRMED}", flush=True)
        shot = folder.rstrip("/") + "-not-confirmed.png"
        if desktop.screenshot(first.display, shot):
            print(f"e2e: the question on screen: {shot}", flush=True)
        program.click("Quit Anyway", text="Quit Anyway", **BUTTON)
        try:
            code = first.app.wait(timeout=20)
        except Exception:
            raise Failure("the program did not end after Quit Anyway")
        if code != 0:
            raise Failure(f"the program ended with {code} after Quit Anyway")
        text = output(folder)
        if "dropped" in text:
            raise Failure("the quit log says a change was dropped: " + "; ".join(
                line for line in text.splitlines() if "dropped" in line))
        if "not confirmed" not in text:
            raise Failure("the quit log does not say what was not confirmed")
        kept = store.session_ended(session)
        print(f"e2e: quit anyway; the session {'ended' if kept else 'still open'} on the service", flush=True)
        # The late replies come; the service is itself again before the next start.
        time.sleep(1)

        control = os.path.join(folder, "control2.sock")
        station_socket = os.path.join(folder, "movira2.sock")
        env = harness.program_environment(folder, first.port, control, station_socket, first.display)
        env.pop("KELO_ALERTS_AUTO_ANSWER", None)
        app = harness.start_group([program_path], env, log)
        try:
            second = harness.Program(control, first.display)
            second.connect(lambda: app.poll() is None)
            harness.sign_in(second)
            wait_for("the next start to say what it did with the session it found open",
                     lambda: shown_text(second, RESUMED), timeout=90)
            told = [t for t in second.texts(**{"class": "QLabel"}) if "clicker votes" in t]
            print(f"e2e: the next start told: {RESUMED} {told}", flush=True)
            shot = folder.rstrip("/") + "-next-start.png"
            if desktop.screenshot(first.display, shot):
                print(f"e2e: the next start's alert on screen: {shot}", flush=True)
            if not store.session_ended(session):
                raise Failure("the session is still open on the service after the next start")
            if store.open_question() is not None:
                raise Failure("a question still runs on the service after the next start")
            votes.check_exact(store, question, cast, "after the next start")
            second.close()
        finally:
            harness.stop_group(app)


def main():
    return harness.main_of(run, "kelo-e2e-slow-quit-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
