#!/usr/bin/python3
"""Points typed and not yet taken when the program ends, end to end, as an instructor quits.

The same harness as live_session_e2e.py: an X server of its own, the local service (which seeds an ended poll
in "Biology 110"), the real program used through the X server. The past poll's results window, question 1: "-3"
typed as C's points under the chart, the focus still in the field, then Ctrl+Q: the program asks (unattended,
it stays: the first answer), shows the reason under the field, and the service holds C's points as before. Then
"2.5" typed in the same field and Ctrl+Q: the program ends with 0, and the service holds 2.5 for C.

    ending_e2e.py PROGRAM
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from courses_e2e import select_course  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

COURSE = "Biology 110"
POLL = "Week 1 poll"
RESULTS_WINDOW = "TWResultsWindow"
FIELD = "answerScoreField_c"


def stored_points(store, question):
    """{answer, lower case: points} grading stored for the question's answers."""
    text = store.one("SELECT answer_scoring FROM questions WHERE id = ?", question)[0]
    return {str(e["answerKey"]).lower(): float(e["answerScore"]) for e in json.loads(text or "[]")}


def quit_by_ctrl_q(program, app, what):
    """Ctrl+Q on whatever has the focus: the program ends, with 0. Its own bounds end it however slow the
    machine; a program that hangs is ended by the test's time-out."""
    program.key(f"Ctrl+Q {what}", "ctrl+q")
    code = app.wait()
    if code != 0:
        raise Failure(f"the program ended with {code} after Ctrl+Q {what}")


def open_past_poll(program, store):
    """Signs in, opens the seeded past poll from the course's history: its results window shows question 1.
    The ids of the session and of question 1."""
    harness.sign_in(program)
    program.wait_visible("the dashboard", name="addCourseButton")
    select_course(program, "activeCoursesTable", COURSE)
    program.click("Session History", text="Session History", **{"class": "QPushButton"})
    wait_for("the past poll in the history", lambda: POLL in program.texts(
        name="sessionNameButton", within="sessionHistoryView"))
    session = store.one("SELECT id FROM sessions WHERE name = ?", POLL)[0]
    question = store.one("SELECT id FROM questions WHERE session_id = ? AND number = 1", session)[0]
    program.click(f"{POLL} in the history", name="sessionNameButton", text=POLL)
    program.wait_visible("the past poll's results window", enabled=False, name=RESULTS_WINDOW)
    return session, question


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0) as run:
        program, store, app = run.program, run.store, run.app
        _, question = open_past_poll(program, store)
        before = stored_points(store, question)
        if before.get("c") == 2.5:
            raise Failure("the seed already holds 2.5 for C; the test would show nothing")

        program.type("-3 as C's points under the chart", "-3", replace=True, name=FIELD, within=RESULTS_WINDOW)
        program.key("Ctrl+Q with -3 in C's points", "ctrl+q")
        reason = wait_for("the reason under C's points after the question (stayed)", lambda: program.texts(
            name=FIELD + "RefusalLabel", within=RESULTS_WINDOW) or None)
        if app.poll() is not None:
            raise Failure(f"Ctrl+Q with a refused -3 ended the program ({app.poll()}) without a question")
        if stored_points(store, question) != before:
            raise Failure(f"the refused -3 reached the service: {stored_points(store, question)}, not {before}")
        print(f"e2e: -3 typed, then Ctrl+Q: asked, the program stays, the reason \"{reason[0]}\" shows and the "
              f"service holds {before}", flush=True)

        program.type("2.5 as C's points under the chart", "2.5", replace=True, name=FIELD, within=RESULTS_WINDOW)
        quit_by_ctrl_q(program, app, "with 2.5 in C's points")
        held = stored_points(store, question)
        if held.get("c") != 2.5:
            raise Failure(f"2.5 typed under C, then Ctrl+Q: the service holds {held}, before {before}")
        print(f"e2e: 2.5 typed under C, then Ctrl+Q: the program ended 0 and the service holds {held}", flush=True)


def main():
    return harness.main_of(run, "kelo-e2e-ending-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
