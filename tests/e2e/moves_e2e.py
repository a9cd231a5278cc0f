#!/usr/bin/python3
"""A refused entry and a move inside its window, and the keys after a question, end to end, with real keys.

The same harness as live_session_e2e.py: an X server of its own with openbox, the local service (which seeds an
ended poll in "Biology 110") and its simulated class, the real program used through the X server with real alerts
(not answered unattended). First the past poll's results window: "-3" typed as B's points of question 1, then a
click on question 2's thumbnail in the strip: the program asks ("... is not saved"); Keep Editing keeps
question 1 with "-3" in the field; the same click again and Discard: the window shows question 2, and the service
holds question 1's points as before. Then, in a second run, a live quiz: its answers-and-results window's feedback
box typed into, Ctrl+Q and Escape on the Quit question (Don't Quit): the keys are back in the feedback box, in
front, and what is typed next goes on into it.

    moves_e2e.py PROGRAM
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from ending_e2e import RESULTS_WINDOW, open_past_poll, stored_points  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402
from quiz_e2e import WINDOW as ANSWERS_WINDOW, create_quiz, start_quiz  # noqa: E402

ALERT_WINDOW = "TWAlertWindow"
FIELD = "answerScoreField_b"
STRIP = "questionImagesCollectionView"
BUTTON = {"class": "QPushButton"}
REAL_ALERTS = {"KELO_ALERTS_AUTO_ANSWER": None}


def shown_question(program):
    return program.texts(name="questionNumberLabel", within=RESULTS_WINDOW)


def field_text(program):
    return program.ask(cmd="property", property="text", name=FIELD, within=RESULTS_WINDOW).get("value")


def click_thumbnail_and_answer(program, answer):
    program.click("question 2's thumbnail in the strip", text="Question 2", within=STRIP, **{"class": "QLabel"})
    program.wait_visible("the question about the refused entry", name=ALERT_WINDOW)
    message = " ".join(program.texts(within=ALERT_WINDOW, **{"class": "QLabel"}))
    if "is not saved" not in message:
        raise Failure(f"a click in the strip with a refused -3 asked something else: {message!r}")
    program.click(answer, text=answer, within=ALERT_WINDOW, **BUTTON)
    wait_for("the question to go", lambda: not program.widgets(name=ALERT_WINDOW))
    return message


def run_strip(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, env=REAL_ALERTS) as run:
        program, store = run.program, run.store
        _, question = open_past_poll(program, store)
        before = stored_points(store, question)
        if shown_question(program) != ["Question 1"]:
            raise Failure(f"the past poll's window opened on {shown_question(program)}")

        program.type("-3 as B's points under the chart", "-3", replace=True, name=FIELD, within=RESULTS_WINDOW)
        message = click_thumbnail_and_answer(program, "Keep Editing")
        wait_for("the reason under B's points (kept editing)",
                 lambda: program.texts(name=FIELD + "RefusalLabel", within=RESULTS_WINDOW) or None)
        if shown_question(program) != ["Question 1"] or field_text(program) != "-3":
            raise Failure(f"Keep Editing left {shown_question(program)} with {field_text(program)!r} in B's points")
        print(f"e2e: -3 typed, then a click on question 2 in the strip: asked ({message!r}); Keep Editing keeps "
              "question 1 with -3", flush=True)

        click_thumbnail_and_answer(program, "Discard")
        wait_for("question 2 in the window", lambda: shown_question(program) == ["Question 2"])
        if field_text(program) == "-3":
            raise Failure("Discard left -3 in B's points of question 2")
        if stored_points(store, question) != before:
            raise Failure(f"the refused -3 reached the service: {stored_points(store, question)}, not {before}")
        print(f"e2e: the same click and Discard: question 2 shows ({field_text(program)!r} in B's points) and the "
              f"service holds {before} for question 1", flush=True)


def focused(program, **selector):
    return bool(program.ask(cmd="locate", **selector).get("focused"))


def feedback_text(program):
    return program.ask(cmd="property", property="plainText", name="feedbackTextView",
                       within=ANSWERS_WINDOW).get("value")


def run_keys_after_quit_question(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 20, station=True, env=REAL_ALERTS) as run:
        program = run.program
        harness.sign_in(program)
        program.wait_visible("the dashboard", name="chooseSessionButton")
        create_quiz(program, run.store)
        start_quiz(program, run.station)
        program.click("the toolbar's ANSWERS & RESULTS button", name="expandedAnswerAndResultsButton")
        program.wait_visible("the answers-and-results window", name="graphView", within=ANSWERS_WINDOW)
        program.type("the feedback", "Well", name="feedbackTextView", within=ANSWERS_WINDOW)
        program.key("Ctrl+Q in the feedback box", "ctrl+q")
        program.wait_visible("the Quit question", name=ALERT_WINDOW)
        program.key("Escape on the Quit question", "Escape")
        wait_for("the Quit question to go", lambda: not program.widgets(name=ALERT_WINDOW))
        if not run.alive():
            raise Failure("Escape on the Quit question quit the program")
        wait_for("the keys back in the feedback box", lambda: focused(
            program, name="feedbackTextView", within=ANSWERS_WINDOW), timeout=10)
        for key in ("space", "d", "o", "n", "e"):
            program.key("typing on in the feedback box", key)
        wait_for("the typed text in the feedback box", lambda: feedback_text(program) == "Well done", timeout=10)
        if not program.widgets(name="TWQuizzingSessionWindow"):
            raise Failure("the quiz window went")
        print("e2e: a live quiz's feedback box, Ctrl+Q and Escape (Don't Quit): the keys are back in the feedback "
              f"box, which reads {feedback_text(program)!r}", flush=True)


def run(program_path, folder, log):
    # Each run in a folder of its own: a service and a program of its own.
    for name, each in (("strip", run_strip), ("keys", run_keys_after_quit_question)):
        os.makedirs(os.path.join(folder, name))
        each(program_path, os.path.join(folder, name), log)


def main():
    return harness.main_of(run, "kelo-e2e-moves-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
