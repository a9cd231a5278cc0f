#!/usr/bin/python3
"""Points set by hand survive a hasty Return, end to end, as an instructor changes the scoring.

The same harness as live_session_e2e.py: an X server of its own with openbox, the local service (which seeds an
ended poll in "Biology 110"), the real program used through the X server with real keys and alerts shown (not
answered unattended). The past poll's results window, question 1: 1.5 typed as A's points under the chart;
then the Scoring Settings (the gear), 3 points for a correct response, Save. The program asks whether the new
values also go over the points set by hand: Return, where the focus is drawn, answers No. The service then holds
3 for a correct response and still 1.5 for A. The keys are back in a window of the program: Ctrl+Q ends it.

The strip scenario: the same past poll's results window (it opens with its question strip), "-3" typed as B's points of
question 1, then a click on question 2's thumbnail in the strip, as a user clicks it: the program asks about the
refused entry before it changes question; Keep Editing keeps question 1 with "-3" in the field; the same click and
Discard shows question 2. Then 2.5 typed as B's points of question 2 and a click on question 1's thumbnail: the
entry goes out for question 2 as the window moves. The service never holds the -3.

    hand_points_e2e.py [strip] PROGRAM
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from ending_e2e import RESULTS_WINDOW, open_past_poll, quit_by_ctrl_q, stored_points  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402
from typed_e2e import stored_correct_points  # noqa: E402

SETTINGS_WINDOW = "TWSessionSettingsWindow"
ALERT_WINDOW = "TWAlertWindow"
FIELD = "answerScoreField_a"
CORRECT_FIELD = "pointsCorrectResponseTextField"
STRIP = "questionImagesCollectionView"
STRIP_FIELD = "answerScoreField_b"
REAL_ALERTS = {"KELO_ALERTS_AUTO_ANSWER": None}


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, env=REAL_ALERTS) as run:
        program, store, app = run.program, run.store, run.app
        session, question = open_past_poll(program, store)

        program.type("1.5 as A's points under the chart", "1.5", replace=True, name=FIELD, within=RESULTS_WINDOW)
        program.key("Return in A's points", "Return")
        wait_for("A's 1.5 on the service", lambda: stored_points(store, question).get("a") == 1.5)

        program.click("the results window's gear", name="sessionSettingsButton", within=RESULTS_WINDOW)
        program.wait_visible("the Scoring Settings window", name=CORRECT_FIELD, within=SETTINGS_WINDOW)
        program.type("3 as the points for a correct response", "3", replace=True, name=CORRECT_FIELD,
                     within=SETTINGS_WINDOW)
        program.click("Save", text="Save", within=SETTINGS_WINDOW, **{"class": "QPushButton"})
        program.wait_visible("the question about points set by hand", name=ALERT_WINDOW)
        # A real instructor reads the question first: its window has the keys, on the button drawn with the focus.
        wait_for("the question to take the keys", lambda: any(
            program.ask(cmd="locate", name=button, within=ALERT_WINDOW).get("focused")
            for button in ("defaultButton", "alternateButton")))
        program.key("Return on the question", "Return")
        wait_for("3 points for a correct response on the service", lambda: stored_correct_points(store, session) == 3)
        wait_for("the Scoring Settings window to close", lambda: not program.widgets(name=SETTINGS_WINDOW))
        held = stored_points(store, question)
        if held.get("a") != 1.5:
            raise Failure(f"Return on the question put the new values over A's 1.5 set by hand: {held}")
        print(f"e2e: A's 1.5 set by hand, Scoring Settings saved with 3, Return on the question: the service "
              f"holds {held}", flush=True)

        quit_by_ctrl_q(program, app, "after the question was answered")
        print("e2e: Ctrl+Q right after the question: the keys were back in the program, which ended 0", flush=True)


def shown_question(program):
    return program.texts(name="questionNumberLabel", within=RESULTS_WINDOW)


def strip_field(program):
    return program.ask(cmd="property", property="text", name=STRIP_FIELD, within=RESULTS_WINDOW).get("value")


def session_points(store, session):
    """{question number: {answer: points}} stored for every question of the session."""
    return {number: stored_points(store, question) for question, number in store.all(
        "SELECT id, number FROM questions WHERE session_id = ?", session)}


def click_thumbnail(program, number):
    program.click_cell(f"question {number}'s thumbnail in the strip", number - 1, name=STRIP, within=RESULTS_WINDOW)


def answer_refusal_question(program, answer):
    """The question about the refused entry is up: answered by a click on answer; its message."""
    program.wait_visible("the question about the refused entry", name=ALERT_WINDOW)
    message = " ".join(program.texts(within=ALERT_WINDOW, **{"class": "QLabel"}))
    if "is not saved" not in message:
        raise Failure(f"a click in the strip with a refused -3 asked something else: {message!r}")
    program.click(answer, text=answer, within=ALERT_WINDOW, **{"class": "QPushButton"})
    wait_for("the question to go", lambda: not program.widgets(name=ALERT_WINDOW))
    return message


def run_strip(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, env=REAL_ALERTS) as run:
        program, store = run.program, run.store
        session, _ = open_past_poll(program, store)
        before = session_points(store, session)
        if shown_question(program) != ["Question 1"] or len(before) < 2:
            raise Failure(f"the past poll's window opened on {shown_question(program)}, {len(before)} questions")
        # A past session's window opens with its question strip beside the chart.
        wait_for("question 2's thumbnail in the strip",
                 lambda: program.ask(cmd="locate", name=STRIP, within=RESULTS_WINDOW, row=1).get("ok"))

        program.type("-3 as B's points under the chart", "-3", replace=True, name=STRIP_FIELD, within=RESULTS_WINDOW)
        click_thumbnail(program, 2)
        message = answer_refusal_question(program, "Keep Editing")
        wait_for("the reason under B's points (kept editing)",
                 lambda: program.texts(name=STRIP_FIELD + "RefusalLabel", within=RESULTS_WINDOW) or None)
        if shown_question(program) != ["Question 1"] or strip_field(program) != "-3":
            raise Failure(f"Keep Editing left {shown_question(program)} with {strip_field(program)!r} in B's points")
        print(f"e2e: -3 typed, then a click on question 2's thumbnail: asked ({message!r}); Keep Editing keeps "
              "question 1 with -3", flush=True)

        click_thumbnail(program, 2)
        answer_refusal_question(program, "Discard")
        wait_for("question 2 in the window", lambda: shown_question(program) == ["Question 2"])
        if strip_field(program) == "-3":
            raise Failure("Discard left -3 in B's points of question 2")
        print(f"e2e: the same click and Discard: question 2 shows, {strip_field(program)!r} in B's points",
              flush=True)

        program.type("2.5 as B's points of question 2", "2.5", replace=True, name=STRIP_FIELD, within=RESULTS_WINDOW)
        click_thumbnail(program, 1)
        wait_for("question 1 in the window", lambda: shown_question(program) == ["Question 1"])
        wait_for("B's 2.5 for question 2 on the service", lambda: session_points(store, session)[2].get("b") == 2.5)
        held = session_points(store, session)
        # Question 2's other answers go with B at the points the window showed for them.
        if any(held[n] != before[n] for n in held if n != 2) or any(v < 0 for p in held.values() for v in p.values()):
            raise Failure(f"the service holds {held}; before the walk {before}")
        print(f"e2e: 2.5 typed, then a click on question 1's thumbnail: question 1 shows and the service holds "
              f"{held} (no -3)", flush=True)


def main():
    scenarios = {"settings": run, "strip": run_strip}
    return harness.main_of_scenarios(scenarios, "settings", "kelo-e2e-hand-points-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
