#!/usr/bin/python3
"""Points set by hand survive a hasty Return, end to end, as an instructor changes the scoring.

The same harness as live_session_e2e.py: an X server of its own with openbox, the local service (which seeds an
ended poll in "Biology 110"), the real program used through the X server with real keys and alerts shown (not
answered unattended). The past poll's results window, question 1: 1.5 typed as A's points under the chart;
then the Scoring Settings (the gear), 3 points for a correct response, Save. The program asks whether the new
values also go over the points set by hand: Return, where the focus is drawn, answers No. The service then holds
3 for a correct response and still 1.5 for A. The keys are back in a window of the program: Ctrl+Q ends it.

    hand_points_e2e.py PROGRAM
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


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, env={"KELO_ALERTS_AUTO_ANSWER": None}) as run:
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


def main():
    return harness.main_of(run, "kelo-e2e-hand-points-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
