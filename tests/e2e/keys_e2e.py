#!/usr/bin/python3
"""A live session's windows and the keyboard, end to end, through real keys under openbox.

The same harness as live_session_e2e.py: an X server of its own with openbox, the local service with its
simulated class, the program driven through real X events. First the application's keys: Ctrl+Q right after a
click on the poll window's start button, from the attendees window and from the toolbar after a click on its
title strip asks the Quit question (answered "Don't Quit" by the unattended alerts); after the session the
attendees window (the first course runs an attendance session, so it stays open) is an ordinary window that
the dashboard goes above when clicked.

    keys_e2e.py PROGRAM
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

QUIT_QUESTION = "alert: Quit KELO Dedezeraz?"
COURSES = "activeCoursesTable"


def quit_questions(log_path):
    with open(log_path, errors="replace") as log:
        return log.read().count(QUIT_QUESTION)


def ask_quit_from(program, log_path, what):
    """Ctrl+Q on whatever has the focus: the Quit question comes (and is answered "Don't Quit")."""
    before = quit_questions(log_path)
    program.key(f"Ctrl+Q {what}", "ctrl+q")
    wait_for(f"the Quit question after Ctrl+Q {what}", lambda: quit_questions(log_path) > before, timeout=10)
    print(f"e2e: Ctrl+Q {what} asks the Quit question", flush=True)


def stacking(display):
    """The program's top-level X windows as the window manager stacks them, bottom first (client ids)."""
    out = subprocess.run(["xprop", "-display", display, "-root", "_NET_CLIENT_LIST_STACKING"],
                         capture_output=True, text=True, timeout=30).stdout
    return [int(part.strip(), 16) for part in out.split("#", 1)[-1].split(",") if part.strip().startswith("0x")]


def x_window(program, **selector):
    place = program.ask(cmd="locate", **selector)
    return int(place["window"]) if place.get("ok") and place.get("window") else None


def active(program, **selector):
    return bool(program.ask(cmd="locate", **selector).get("active"))


def run_application_keys(program_path, folder, log):
    log_path = log.name
    with harness.program_run(program_path, folder, log, harness.CLASS_RATE) as run:
        program, store = run.program, run.store
        harness.sign_in(program)
        program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        program.click("the toolbar's POLLING button", name="pollingButton")
        program.click("the toolbar's PARTICIPANTS button", name="participantsButton")
        program.click("the poll window's start button", name="startPollingButton")
        question, _ = wait_for("the question on the service", store.open_question)
        program.wait_visible("the stop button", name="endPollingButton")
        ask_quit_from(program, log_path, "after a click on the poll window's start button")

        program.click("the attendees window's title", name="titleLabel", within="attendeesWindow")
        wait_for("the attendees window to take the focus", lambda: active(program, name="attendeesWindow"))
        ask_quit_from(program, log_path, "from the attendees window")

        program.click("the toolbar's title strip", name="toolbarTitle")
        wait_for("the toolbar to take the focus", lambda: active(program, name="TWMasterToolbarPanel"))
        ask_quit_from(program, log_path, "from the toolbar after a click on its title strip")

        program.click("the poll window's end button", name="endPollingButton")
        program.wait_visible("the start button after the question", name="startPollingButton")
        program.click("the toolbar's exit button", name="exitButton")
        program.click("End Session", text="End Session", **{"class": "QPushButton"})
        program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
        wait_for("the service to end the session", lambda: store.session_ended(store.session_of(question)))

        # The first course runs an attendance session: its attendees window stays open, as an ordinary window.
        attendees = wait_for("the attendees window after the session", lambda: x_window(program, name="attendeesWindow"))
        # A click on the dashboard where the attendees window leaves it in sight, as a user clicks it.
        for what, selector in (("the dashboard's Session History button", {"text": "Session History",
                                                                          "class": "QPushButton"}),
                               ("the dashboard's course list", {"name": COURSES}),
                               ("the dashboard's menu bar", {"name": "dashboardMenuBar"})):
            if not program.ask(cmd="locate", **selector).get("coveredBy"):
                program.click(what, **selector)
                break
        else:
            raise Failure("the attendees window covers the dashboard's places to click")
        dashboard = x_window(program, name="TWDashboardWindow")

        def dashboard_above():
            order = stacking(run.display)
            return attendees in order and dashboard in order and order.index(dashboard) > order.index(attendees)
        if not wait_for("the dashboard to go above the attendees window when clicked", dashboard_above, timeout=10,
                        fail=False):
            raise Failure(f"after the session the attendees window stays above the dashboard: "
                          f"stacking {[hex(w) for w in stacking(run.display)]}, attendees {hex(attendees)}, "
                          f"dashboard {hex(dashboard)}")
        print("e2e: after the session the attendees window is an ordinary window below the clicked dashboard",
              flush=True)


def run(program_path, folder, log):
    first = os.path.join(folder, "application-keys")
    os.makedirs(first)
    run_application_keys(program_path, first, log)


def main():
    return harness.main_of(run, "kelo-e2e-keys-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
