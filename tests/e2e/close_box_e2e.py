#!/usr/bin/python3
"""A refused entry and the window's close box, end to end, as an instructor leaves a results window.

The same harness as live_session_e2e.py: an X server of its own with openbox, the local service (which seeds an
ended poll in "Biology 110"), the real program used through the X server with real keys and alerts shown (not
answered unattended). The past poll's results window, question 1: "1,5" typed as B's points under the chart,
then the window's close box as the window manager works it (openbox, asked to close the window, sends it
WM_DELETE_WINDOW as for a click on a title bar's close button): the program asks ("... is not saved") and the
window stays; Keep Editing leaves it open with "1,5" in the field, its reason under it, and the service holds B's
points as before. Then "2.5" typed in the same field and the close box again: the window closes without a
question and the service holds 2.5 for B.

    close_box_e2e.py PROGRAM
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from ending_e2e import RESULTS_WINDOW, open_past_poll, stored_points  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

ALERT_WINDOW = "TWAlertWindow"
FIELD = "answerScoreField_b"
BUTTON = {"class": "QPushButton"}


def close_by_window_manager(program, name):
    """The window's close box as the window manager works it: asked to close the window, openbox sends it
    WM_DELETE_WINDOW (the results window draws its own title bar, without openbox's frame)."""
    place = program.ask(cmd="locate", name=name)
    if not place.get("ok") or not place.get("window"):
        raise Failure(f"{name} is not on the X server")
    program.xdisplay.close_window(int(place["window"]))


def field_text(program):
    return program.ask(cmd="property", property="text", name=FIELD, within=RESULTS_WINDOW).get("value")


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, env={"KELO_ALERTS_AUTO_ANSWER": None}) as run:
        program, store = run.program, run.store
        _, question = open_past_poll(program, store)
        before = stored_points(store, question)
        if before.get("b") == 2.5:
            raise Failure("the seed already holds 2.5 for B; the test would show nothing")

        program.type("1,5 as B's points under the chart", "1,5", replace=True, name=FIELD, within=RESULTS_WINDOW)
        close_by_window_manager(program, RESULTS_WINDOW)
        program.wait_visible("the question about the refused entry", name=ALERT_WINDOW)
        message = " ".join(program.texts(within=ALERT_WINDOW, **{"class": "QLabel"}))
        if "is not saved" not in message:
            raise Failure(f"the close box with a refused 1,5 asked something else: {message!r}")
        program.click("Keep Editing", text="Keep Editing", within=ALERT_WINDOW, **BUTTON)
        wait_for("the question to go", lambda: not program.widgets(name=ALERT_WINDOW))
        reason = wait_for("the reason under B's points (kept editing)", lambda: program.texts(
            name=FIELD + "RefusalLabel", within=RESULTS_WINDOW) or None)
        if not program.widgets(name=RESULTS_WINDOW):
            raise Failure("Keep Editing closed the results window")
        if field_text(program) != "1,5":
            raise Failure(f"Keep Editing left {field_text(program)!r} in B's points, not the typed 1,5")
        if stored_points(store, question) != before:
            raise Failure(f"the refused 1,5 reached the service: {stored_points(store, question)}, not {before}")
        print(f"e2e: 1,5 typed, then the close box: asked ({message!r}); Keep Editing: the window stays with 1,5, "
              f"the reason \"{reason[0]}\" shows and the service holds {before}", flush=True)

        program.type("2.5 as B's points under the chart", "2.5", replace=True, name=FIELD, within=RESULTS_WINDOW)
        close_by_window_manager(program, RESULTS_WINDOW)
        wait_for("the results window to close", lambda: not program.widgets(name=RESULTS_WINDOW))
        held = wait_for("B's 2.5 on the service", lambda: stored_points(store, question).get("b") == 2.5
                        and stored_points(store, question))
        if program.widgets(name=ALERT_WINDOW):
            raise Failure("the close box with an accepted 2.5 asked a question")
        if not run.alive():
            raise Failure("the program ended with the results window")
        print(f"e2e: 2.5 typed, then the close box: the window closed without a question and the service holds "
              f"{held}", flush=True)


def main():
    return harness.main_of(run, "kelo-e2e-close-box-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
