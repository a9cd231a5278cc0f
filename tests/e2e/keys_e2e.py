#!/usr/bin/python3
"""A live session's windows and the keyboard, end to end, through real keys under openbox.

The same harness as live_session_e2e.py: an X server of its own with openbox, the local service with its
simulated class, the program driven through real X events. First the application's keys: Ctrl+Q right after a
click on the poll window's start button, from the attendees window and from the toolbar after a click on its
title strip asks the Quit question (answered "Don't Quit" by the unattended alerts); after the session the
attendees window (the first course runs an attendance session, so it stays open) is an ordinary window that
the dashboard goes above when clicked. Then the main road by keys alone, in a second run: sign in, choose a
course, start a polling session from its button, open the poll window, start and stop a question, close the
poll window, end the session, and start and end another from the Session menu's key: every step a key press on
what has the focus, checked on the service.

The feedback scenario: the keys after the Quit question answered Don't Quit (Escape), in a third and a fourth
run. A live quiz with its answers-and-results window's feedback box typed into, Ctrl+Q, Escape: the keys are back
in the feedback box (what is typed next goes on into the same text; Return makes a new line there and leaves the
small Quiz window open); with the Quiz window put away, Escape then closes the answers-and-results window, and the
keys go to the toolbar, which takes none by itself. The same in a live poll with its results window's points field typed into: the keys are
back in the field, what is typed next goes on into it, and Return sends it (the service holds it) with the poll
window still open.

    keys_e2e.py [feedback] PROGRAM
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from courses_e2e import table_rows  # noqa: E402
from ending_e2e import RESULTS_WINDOW, stored_points  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402
from quiz_e2e import WINDOW as ANSWERS_WINDOW, create_quiz, start_quiz  # noqa: E402

QUIT_QUESTION = "alert: Quit KELO Dedezeraz?"
START_SESSION_KEYS = "ctrl+shift+s"
COURSES = "activeCoursesTable"
# Tab presses it may take to reach a control: more than any window of the road holds.
MAX_TABS = 40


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


def focused(program, **selector):
    return bool(program.ask(cmd="locate", **selector).get("focused"))


def active(program, **selector):
    return bool(program.ask(cmd="locate", **selector).get("active"))


def focus_widget(program):
    """(class, name, text) of the widget that has the keyboard focus, or None."""
    for widget in program.widgets():
        if widget.get("focused"):
            return widget["class"], widget["name"], widget["text"]
    return None


def tab_to(program, what, **selector):
    """Presses Tab until the control has the keyboard focus, each press once the focus has moved (a user looking
    at the focus ring)."""
    seen = []
    for _ in range(MAX_TABS):
        if focused(program, **selector):
            return
        before = focus_widget(program)
        seen.append(before)
        program.key(f"Tab towards {what}", "Tab")
        # The press has arrived when the focus moved (or, with a single control, a moment later it has not).
        wait_for("the focus to move on Tab", lambda: focus_widget(program) != before, timeout=3, fail=False)
    raise Failure(f"Tab never reaches {what}; the focus went through {seen}")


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


def open_session(store):
    """(id, course name) of the session that runs on the service, or None."""
    return store.one("SELECT s.id, json_extract(c.record, '$.name') FROM sessions s JOIN courses c "
                     "ON lower(c.id) = lower(s.course_id) WHERE s.end_date IS NULL")


def end_session_by_keys(program, store, session):
    """From the toolbar that has the focus: Tab to its exit button, Space, Tab to End Session, Space."""
    tab_to(program, "the toolbar's exit button", name="exitButton")
    program.key("Space on the exit button", "space")
    end = {"text": "End Session", "class": "QPushButton"}
    program.wait_visible("the End Session question", **end)
    tab_to(program, "End Session", **end)
    program.key("Space on End Session", "space")
    program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
    wait_for("the service to end the session", lambda: store.session_ended(session))


def start_question_by_keys(program, store):
    """From the toolbar that has the focus: Tab to POLLING, Space, Tab to the poll window's start button, Space;
    returns the question once it runs on the service."""
    tab_to(program, "the toolbar's POLLING button", name="pollingButton")
    program.key("Space on POLLING", "space")
    wait_for("the poll window to take the focus", lambda: active(program, name="pollView"))
    tab_to(program, "the poll window's start button", name="startPollingButton")
    program.key("Space on the start button", "space")
    question, _ = wait_for("the question on the service", lambda: store.open_question())
    return question


def run_keys_alone(program_path, folder, log):
    with harness.program_run(program_path, folder, log, harness.CLASS_RATE) as run:
        program, store, key = run.program, run.store, run.program.key
        # Sign in: the e-mail field has the focus as the window opens.
        wait_for("the e-mail field to have the focus", lambda: focused(program, name="emailField"))
        program.pointer.type(harness.EMAIL)
        key("Tab to the password", "Tab")
        wait_for("the password field to have the focus", lambda: focused(program, name="passwordField"))
        program.pointer.type(harness.PASSWORD)
        key("Return to sign in", "Return")
        program.wait_visible("the dashboard", name="TWDashboardWindow")
        wait_for("the dashboard to have the focus", lambda: active(program, name="TWDashboardWindow"))

        # Choose the next course with the arrow key: the row after the one shown selected.
        names = [row[0] for row in wait_for("the courses", lambda: len(table_rows(program, name=COURSES)) >= 3
                                           and table_rows(program, name=COURSES))]

        def shown_course():
            return next((text for text in program.texts(name="titleLabel") if text in names), None)
        before = wait_for("the course panel to show a course", shown_course)
        expected = names[(names.index(before) + 1) % len(names)]
        key("Down to the next course", "Down")
        chosen = wait_for("the course panel to show the course the key chose",
                          lambda: shown_course() not in (None, before) and shown_course())
        if chosen != expected:
            raise Failure(f"Down from {before} chose {chosen}, not the next course {expected} (list {names})")
        print(f"e2e: Down in the course list chose {chosen} (was {before})", flush=True)

        # Tab reaches Start Polling Session, Return presses it.
        tab_to(program, "Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        key("Return on Start Polling Session", "Return")
        wait_for("the toolbar to take the focus", lambda: active(program, name="TWMasterToolbarPanel"))
        session, course = wait_for("the session on the service", lambda: open_session(store))
        if course != chosen:
            raise Failure(f"the session started for {course}, not for the chosen course {chosen}")
        print(f"e2e: Return on Start Polling Session started a session of {course}; the toolbar has the focus",
              flush=True)

        question = start_question_by_keys(program, store)
        wait_for("the class's answers", lambda: store.answers(question) > 0, timeout=45)
        program.wait_visible("the stop button", name="endPollingButton")
        # The stop button takes the focus from the start button the key pressed.
        wait_for("the stop button to have the focus", lambda: focused(program, name="endPollingButton"))
        key("Return on the stop button", "Return")
        wait_for("the question to end on the service", lambda: store.open_question() is None)
        program.wait_visible("the start button after the question", name="startPollingButton")
        wait_for("the start button to have the focus again", lambda: focused(program, name="startPollingButton"))
        print(f"e2e: Space started and Return stopped a question ({store.answers(question)} answers)", flush=True)

        tab_to(program, "the poll window's close button", name="pollCloseButton")
        key("Return on the poll window's close button", "Return")
        wait_for("the toolbar to take the focus back", lambda: active(program, name="TWMasterToolbarPanel"))
        end_session_by_keys(program, store, session)
        print("e2e: the keys alone signed in, chose a course, ran a question and ended the session", flush=True)

        # The Session menu's key starts a session for the chosen course as well.
        wait_for("the dashboard to have the focus", lambda: active(program, name="TWDashboardWindow"))
        key("the menu's Start Polling Session key", START_SESSION_KEYS)
        wait_for("the toolbar to take the focus", lambda: active(program, name="TWMasterToolbarPanel"))
        session, course = wait_for("the second session on the service", lambda: open_session(store))
        if course != chosen:
            raise Failure(f"the menu's key started a session for {course}, not for the chosen course {chosen}")
        end_session_by_keys(program, store, session)
        print(f"e2e: the menu's key started a session of {course}, ended by keys", flush=True)


CLICKER_VOTES = 9


def sign_in_by_keys(program):
    wait_for("the e-mail field to have the focus", lambda: focused(program, name="emailField"))
    program.pointer.type(harness.EMAIL)
    program.key("Tab to the password", "Tab")
    wait_for("the password field to have the focus", lambda: focused(program, name="passwordField"))
    program.pointer.type(harness.PASSWORD)
    program.key("Return to sign in", "Return")
    program.wait_visible("the dashboard", name="TWDashboardWindow")
    wait_for("the dashboard to have the focus", lambda: active(program, name="TWDashboardWindow"))


def toolbar_has_the_keys(program, after):
    if not wait_for(f"the toolbar to have the keys after {after}",
                    lambda: active(program, name="TWMasterToolbarPanel"), timeout=10, fail=False):
        raise Failure(f"after {after} no window of the session has the keys (focus: {focus_widget(program)})")
    print(f"e2e: after {after} the toolbar has the keys", flush=True)


def run_questions_by_keys(program_path, folder, log):
    """The session's questions answered by the keys a user presses to dismiss them (the alerts are not answered
    unattended): End Your Session? and the Quit question, each dismissed by Escape, leave the session running and
    give the keys back to the toolbar; the course window opened from the toolbar, closed by the window manager's
    key, too. Then the session ends by the keys, without quitting, with every vote cast stored once."""
    with harness.program_run(program_path, folder, log, 0, station=True,
                             env={"KELO_ALERTS_AUTO_ANSWER": None}) as run:
        program, store, station, key = run.program, run.store, run.station, run.program.key
        sign_in_by_keys(program)
        key("the menu's Start Polling Session key", START_SESSION_KEYS)
        wait_for("the toolbar to take the focus", lambda: active(program, name="TWMasterToolbarPanel"))
        session, _ = wait_for("the session on the service", lambda: open_session(store))

        question = start_question_by_keys(program, store)
        wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
        replies = harness.cast_votes(station, 300, CLICKER_VOTES)
        if replies != ["ok"] * CLICKER_VOTES:
            raise Failure(f"the station refused votes while the question was open: {replies}")
        wait_for("the service to store every vote", lambda: store.answers(question) == CLICKER_VOTES)
        wait_for("the stop button to have the focus", lambda: focused(program, name="endPollingButton"))
        key("Return on the stop button", "Return")
        wait_for("the question to end on the service", lambda: store.open_question() is None)
        tab_to(program, "the poll window's close button", name="pollCloseButton")
        key("Return on the poll window's close button", "Return")
        toolbar_has_the_keys(program, "the poll window closed")

        # End Your Session?, dismissed.
        tab_to(program, "the toolbar's exit button", name="exitButton")
        key("Space on the exit button", "space")
        program.wait_visible("the End Session question", text="End Session", **{"class": "QPushButton"})
        key("Escape on End Your Session?", "Escape")
        wait_for("the question to go", lambda: not program.widgets(text="End Session", **{"class": "QPushButton"}))
        toolbar_has_the_keys(program, "Escape on End Your Session?")
        if store.session_ended(session):
            raise Failure("Escape on End Your Session? ended the session")

        # The Quit question, dismissed: the program runs on, the session open on the service.
        key("Ctrl+Q in the live session", "ctrl+q")
        program.wait_visible("the Quit question", text="Don't Quit", **{"class": "QPushButton"})
        key("Escape on the Quit question", "Escape")
        wait_for("the Quit question to go", lambda: not program.widgets(text="Don't Quit", **{"class": "QPushButton"}))
        if not run.alive():
            raise Failure("Escape on the Quit question quit the program")
        toolbar_has_the_keys(program, "Escape on the Quit question")
        if store.session_ended(session):
            raise Failure("Escape on the Quit question ended the session on the service")
        print("e2e: Escape on the Quit question leaves the program running and the session open", flush=True)

        # The course window opened from the toolbar, closed by the window manager's key.
        tab_to(program, "the toolbar's settings button", name="settingsButton")
        key("Space on the settings button", "space")
        wait_for("the course window to take the focus", lambda: active(program, name="TWCreateCourseWindow"),
                 timeout=10)
        key("Alt+F4 on the course window", "alt+F4")
        toolbar_has_the_keys(program, "the course window closed")

        end_session_by_keys(program, store, session)
        if not run.alive():
            raise Failure("the program ended with the session")
        stored, clickers = store.one("SELECT COUNT(*), COUNT(DISTINCT clicker_id) FROM answers WHERE question_id = ?",
                                     question)
        if stored != CLICKER_VOTES or clickers != CLICKER_VOTES or store.late_answers(question) != 0:
            raise Failure(f"cast {CLICKER_VOTES}, stored {stored} from {clickers} clickers")
        print(f"e2e: the session ended by keys alone; the {stored} votes cast are stored once", flush=True)


DONT_QUIT = {"text": "Don't Quit", "class": "QPushButton"}


def text_of(program, prop, **selector):
    return program.ask(cmd="property", property=prop, **selector).get("value")


def keys_back_after_dont_quit(run, what, prop, typed, more, **field):
    """Ctrl+Q with typed in the field that has the keys, Escape on the Quit question (Don't Quit): the keys are back
    in that field, in its window, and more typed goes on into the same text."""
    program = run.program
    program.key(f"Ctrl+Q in {what}", "ctrl+q")
    program.wait_visible("the Quit question", **DONT_QUIT)
    # A user reads the question first: its window has the keys.
    wait_for("the Quit question to take the keys",
             lambda: focused(program, name="TWAlertWindow") and active(program, name="TWAlertWindow"))
    program.key("Escape on the Quit question", "Escape")
    wait_for("the Quit question to go", lambda: not program.widgets(**DONT_QUIT))
    if not run.alive():
        raise Failure("Escape on the Quit question quit the program")
    if not wait_for(f"the keys back in {what}", lambda: focused(program, **field) and active(program, **field),
                    timeout=10, fail=False):
        raise Failure(f"after Don't Quit the keys are not back in {what} (focus: {focus_widget(program)})")
    program.pointer.type(more)
    shown = []
    if not wait_for(f"{what} to read {typed + more!r}", lambda: shown.append(text_of(program, prop, **field))
                    or shown[-1] == typed + more, timeout=10, fail=False):
        raise Failure(f"typed {more!r} after Don't Quit: {what} reads {shown[-1]!r}, not {typed + more!r} (focus: "
                      f"{focus_widget(program)})")
    print(f"e2e: {what}: Ctrl+Q, Escape (Don't Quit): the keys are back, it reads {shown[-1]!r}", flush=True)


def run_feedback_quiz(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 20, station=True,
                             env={"KELO_ALERTS_AUTO_ANSWER": None}) as run:
        program = run.program
        harness.sign_in(program)
        program.wait_visible("the dashboard", name="chooseSessionButton")
        create_quiz(program, run.store)
        start_quiz(program, run.station)
        program.click("the toolbar's ANSWERS & RESULTS button", name="expandedAnswerAndResultsButton")
        program.wait_visible("the answers-and-results window", name="graphView", within=ANSWERS_WINDOW)
        feedback = {"name": "feedbackTextView", "within": ANSWERS_WINDOW}
        program.type("the feedback box", "Well", **feedback)
        keys_back_after_dont_quit(run, "the feedback box", "plainText", "Well", " done", **feedback)

        program.key("Return in the feedback box", "Return")
        shown = []
        if not wait_for("a new line in the feedback box", lambda: shown.append(text_of(
                program, "plainText", **feedback)) or shown[-1] == "Well done\n", timeout=10, fail=False):
            raise Failure(f"Return after Don't Quit did not reach the feedback box, which reads {shown[-1]!r} "
                          f"(the Quiz window {'open' if program.widgets(name='TWStartQuizWindow') else 'closed'}, "
                          f"focus: {focus_widget(program)})")
        if not program.widgets(name="TWStartQuizWindow"):
            raise Failure("Return in the feedback box closed the Quiz window")
        print("e2e: Return went on into the feedback box; the Quiz window stays open", flush=True)

        # With the Quiz window put away (the toolbar's QUIZ button again), the toolbar, which takes no keys by
        # itself, is the window that stays: Escape closes the answers-and-results window, and the keys go to it.
        program.click("the toolbar's QUIZ button", name="expandedQuizButton")
        wait_for("the Quiz window to go", lambda: not program.widgets(name="TWStartQuizWindow"))
        program.click("the feedback box", **feedback)
        wait_for("the feedback box to have the keys", lambda: focused(program, **feedback)
                 and active(program, **feedback))
        program.key("Escape in the feedback box", "Escape")
        wait_for("the answers-and-results window to close",
                 lambda: not program.widgets(name="feedbackTextView", within=ANSWERS_WINDOW))
        if not wait_for("the toolbar to have the keys", lambda: active(program, name="TWQuizzingSessionWindow"),
                        timeout=10, fail=False):
            raise Failure("after Escape closed the answers-and-results window no window of the program has the keys "
                          f"(focus: {focus_widget(program)})")
        print("e2e: after Escape closed the answers-and-results window the toolbar has the keys", flush=True)


def run_feedback_poll(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, env={"KELO_ALERTS_AUTO_ANSWER": None}) as run:
        program, store = run.program, run.store
        harness.sign_in(program)
        program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        program.click("the toolbar's POLLING button", name="pollingButton")
        program.click("the poll window's start button", name="startPollingButton")
        question, _ = wait_for("the question on the service", store.open_question)
        program.click("the poll window's end button", name="endPollingButton")
        program.wait_visible("the start button after the question", name="startPollingButton")
        program.click("the toolbar's RESULTS button", name="resultsButton")
        points = {"name": "answerScoreField_a", "within": RESULTS_WINDOW}
        program.type("A's points under the chart", "2", replace=True, **points)
        keys_back_after_dont_quit(run, "A's points", "text", "2", ".5", **points)

        program.key("Return in A's points", "Return")
        wait_for("A's 2.5 on the service", lambda: stored_points(store, question).get("a") == 2.5)
        if not program.widgets(name="pollView"):
            raise Failure("Return in A's points closed the poll window")
        print(f"e2e: Return in A's points sent {stored_points(store, question)}; the poll window stays open",
              flush=True)


def run_feedback(program_path, folder, log):
    for name, each in (("quiz", run_feedback_quiz), ("poll", run_feedback_poll)):
        os.makedirs(os.path.join(folder, name))
        each(program_path, os.path.join(folder, name), log)


def run(program_path, folder, log):
    first = os.path.join(folder, "application-keys")
    second = os.path.join(folder, "keys-alone")
    third = os.path.join(folder, "questions-by-keys")
    for each in (first, second, third):
        os.makedirs(each)
    run_application_keys(program_path, first, log)
    run_keys_alone(program_path, second, log)
    run_questions_by_keys(program_path, third, log)


def main():
    scenarios = {"road": run, "feedback": run_feedback}
    return harness.main_of_scenarios(scenarios, "road", "kelo-e2e-keys-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
