#!/usr/bin/python3
"""What the instructor types is what the service holds, end to end, as an instructor types it.

The same harness as live_session_e2e.py: an X server of its own, the local service (which seeds an ended poll
and an ended quiz in "Biology 110"), the real program used through the X server. The past poll's Scoring
Settings (the gear of its results window): "1,5" and "-3" typed as points for a correct response are refused
with the reason under the field and nothing is sent (or, where the language writes a decimal comma, 1,5 is
stored as 1.5), never stored as 15 or 3; "1.5" typed is stored as 1.5. Then feedback typed in the past quiz's
answers-and-results window, not yet saved, and Ctrl+Q: the program ends, and the service holds the feedback.

    typed_e2e.py PROGRAM
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from courses_e2e import select_course  # noqa: E402
from ending_e2e import quit_by_ctrl_q  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

COURSE = "Biology 110"
POLL, QUIZ = "Week 1 poll", "Week 1 quiz"
RESULTS_WINDOW = "TWResultsWindow"
SETTINGS_WINDOW = "TWSessionSettingsWindow"
ANSWERS_WINDOW = "TWQuizzingAnswersAndResultsWindow"
FIELD = "pointsCorrectResponseTextField"
FEEDBACK = "Mind the units"


def stored_correct_points(store, session):
    settings = json.loads(store.one("SELECT score_settings FROM sessions WHERE id = ?", session)[0] or "{}")
    return settings.get("pointsCorrectResponse")


def scoring_settings(program, store):
    session = store.one("SELECT id FROM sessions WHERE name = ?", POLL)[0]
    program.click(f"{POLL} in the history", name="sessionNameButton", text=POLL)
    program.wait_visible("the past poll's results window", enabled=False, name=RESULTS_WINDOW)
    program.click("the results window's gear", name="sessionSettingsButton", within=RESULTS_WINDOW)
    program.wait_visible("the Scoring Settings window", name=FIELD, within=SETTINGS_WINDOW)
    before = stored_correct_points(store, session)
    for typed in ("1,5", "-3"):
        program.type(f"{typed} as the points for a correct response", typed, replace=True, name=FIELD,
                     within=SETTINGS_WINDOW)
        program.click("Save", text="Save", within=SETTINGS_WINDOW, **{"class": "QPushButton"})
        refused = wait_for(f"{typed} refused with a reason, or stored as typed", lambda: (
            program.texts(name=FIELD + "RefusalLabel") or stored_correct_points(store, session) != before) and (
            program.texts(name=FIELD + "RefusalLabel") or [None]))
        stored = stored_correct_points(store, session)
        if stored in (15, 3, -3) or (refused[0] is None and stored != 1.5):
            raise Failure(f"{typed} typed: the service holds {stored} points for a correct response")
        if refused[0] is not None and stored != before:
            raise Failure(f"{typed} refused ({refused[0]}), yet the service holds {stored}, not {before}")
        print(f"e2e: {typed} typed: " + (f"refused with \"{refused[0]}\", nothing sent" if refused[0] is not None
                                         else f"stored as {stored}"), flush=True)
        if refused[0] is None:
            # Stored and the window closed: open it again for the next text.
            program.click("the results window's gear", name="sessionSettingsButton", within=RESULTS_WINDOW)
            program.wait_visible("the Scoring Settings window", name=FIELD, within=SETTINGS_WINDOW)
    program.type("1.5 as the points for a correct response", "1.5", replace=True, name=FIELD,
                 within=SETTINGS_WINDOW)
    program.click("Save", text="Save", within=SETTINGS_WINDOW, **{"class": "QPushButton"})
    wait_for("1.5 on the service", lambda: stored_correct_points(store, session) == 1.5)
    wait_for("the Scoring Settings window to close", lambda: not program.widgets(name=SETTINGS_WINDOW))
    print("e2e: 1.5 typed is stored as 1.5", flush=True)
    while count := len(program.widgets(name=RESULTS_WINDOW)):
        program.click("a results window's Close", name="closeButton", within=RESULTS_WINDOW)
        wait_for("a results window to close", lambda: len(program.widgets(name=RESULTS_WINDOW)) < count)
    program.wait_visible("the dashboard after the results", name="TWDashboardWindow")


def feedback_then_quit(program, store, app):
    session = store.one("SELECT id FROM sessions WHERE name = ?", QUIZ)[0]
    question = store.one("SELECT id FROM questions WHERE session_id = ? AND number = 1", session)[0]
    program.click(f"{QUIZ} in the history", name="sessionNameButton", text=QUIZ)
    program.wait_visible("the past quiz's answers-and-results window", enabled=False, name=ANSWERS_WINDOW)
    program.type("the feedback", FEEDBACK, name="feedbackTextView", within=ANSWERS_WINDOW)
    if store.one("SELECT feedback FROM questions WHERE id = ?", question)[0] == FEEDBACK:
        raise Failure("the feedback was saved before the test quit; it tests nothing")
    quit_by_ctrl_q(program, app, "with feedback typed")
    held = store.one("SELECT feedback FROM questions WHERE id = ?", question)[0]
    if held != FEEDBACK:
        raise Failure(f"Ctrl+Q with feedback typed: the service holds {held!r}, not {FEEDBACK!r}")
    print(f"e2e: feedback typed, then Ctrl+Q: the program ended 0 and the service holds {held!r}", flush=True)


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0) as run:
        program, store = run.program, run.store
        harness.sign_in(program)
        program.wait_visible("the dashboard", name="addCourseButton")
        select_course(program, "activeCoursesTable", COURSE)
        program.click("Session History", text="Session History", **{"class": "QPushButton"})
        wait_for("the past poll and quiz in the history", lambda: sorted(program.texts(
            name="sessionNameButton", within="sessionHistoryView")) == [POLL, QUIZ])
        scoring_settings(program, store)
        wait_for("the history again", lambda: sorted(program.texts(
            name="sessionNameButton", within="sessionHistoryView")) == [POLL, QUIZ])
        feedback_then_quit(program, store, run.app)


def main():
    return harness.main_of(run, "kelo-e2e-typed-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
