#!/usr/bin/python3
"""Grades and exported gradebooks, end to end, as an instructor grades and exports them.

The same harness as live_session_e2e.py: an X server of its own, the local service with its simulated class
answering from devices, the simulated station inside the real program, driven through real X events. A polling
session of two multiple-choice questions (started and stopped with the instructor's remote): the first graded by
a click on its chart and one answer given its points by hand, the second left as answered; the session ended,
opened from the history and exported as a gradebook; there 0 points typed under E change E's students alone.
Then a quiz whose first question is graded and given
feedback, ended, opened from the history and exported as a gradebook.
Each gradebook's scores are those the test works out from what the service stored: in the poll, the points
grading set for an answer, else 1 for answering and 1 more when correct; in the quiz, only a correct answer
counts, its question's points.

    grades_e2e.py PROGRAM
"""
import csv
import glob
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
import quiz_e2e  # noqa: E402
import remote_e2e  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

CLASS_RATE = 20
RESULTS_WINDOW = "TWResultsWindow"
ANSWERS_WINDOW = quiz_e2e.WINDOW
BUTTON = {"class": "QPushButton"}


def latest_answers(store, question):
    """{user id: answer text} of the question's latest answer by each student."""
    latest = {}
    for user, answer in store.all("SELECT user_id, answer FROM answers WHERE question_id = ? ORDER BY id", question):
        latest[user] = str(answer).lower()
    return latest


def stored_points(store, question):
    """{answer, lower case: points} grading stored for the question's answers."""
    text = store.one("SELECT answer_scoring FROM questions WHERE id = ?", question)[0]
    return {str(e["answerKey"]).lower(): float(e["answerScore"]) for e in json.loads(text or "[]")}


def expected_scores(store, session):
    """{user id: points} of the session, worked out from the stored answers, grades and points."""
    kind, quiz = store.one("SELECT type, quiz FROM sessions WHERE id = ?", session)
    per_question = float(json.loads(quiz).get("pointsPerQuestion", 1)) if kind == 3 else None
    scores = {}
    for question, correct in store.all("SELECT id, correct FROM questions WHERE session_id = ?", session):
        right = {str(c).lower() for c in json.loads(correct)}
        points = stored_points(store, question)
        for user, answer in latest_answers(store, question).items():
            if answer in points:
                earned = points[answer]
            elif per_question is not None:
                earned = per_question if answer in right else 0.0
            else:
                earned = 2.0 if answer in right else 1.0
            scores[user] = scores.get(user, 0.0) + earned
    return scores


def exported_gradebook(folder):
    """{student id or name: score} of the one gradebook exported into folder, once it is whole."""
    files = glob.glob(os.path.join(folder, "*.csv"))
    if len(files) != 1:
        return None
    with open(files[0], newline="") as file:
        rows = list(csv.reader(file))
    if len(rows) < 2 or rows[0][:5] != ["Last name", "First name", "E-mail", "Student id", "Clicker"]:
        return None
    os.rename(files[0], files[0] + ".read")
    return {row[3] or row[0]: float(row[5]) for row in rows[1:]}


def check_gradebook(store, session, gradebook, what):
    """The gradebook's score of every student who answered is the one the stored answers give."""
    students = dict(store.all("SELECT id, student_id FROM students"))
    names = dict(store.all("SELECT user_id, name FROM participants WHERE session_id = ?", session))
    expected = {students.get(user) or names.get(user, user): points
                for user, points in expected_scores(store, session).items()}
    shown = {key: gradebook.get(key) for key in expected}
    if shown != expected:
        raise Failure(f"{what}: the gradebook gives {shown}, the stored answers {expected}")
    silent = {key: points for key, points in gradebook.items() if key not in expected and points != 0}
    if silent:
        raise Failure(f"{what}: the gradebook pays students who did not answer: {silent}")
    print(f"e2e: {what}: the gradebook's scores of {len(expected)} students are those of the stored answers "
          f"({sorted(set(expected.values()))})", flush=True)


def ask_question(program, store, station, previous=None):
    """Starts a multiple-choice question with the instructor's remote (A), lets the class answer it from devices
    and stops it (A again)."""
    remote_e2e.press(station, "a")
    question, _ = wait_for("the question on the service",
                           lambda: (store.open_question() or (previous,))[0] != previous and store.open_question())
    wait_for("the class's answers", lambda: store.answers(question) >= harness.CLASS_SIZE, timeout=45)
    remote_e2e.press(station, "a")
    wait_for("the service to end the question", lambda: not store.open_question())
    program.wait_visible("the start button after the question", name="startPollingButton")
    return question


def export_from_history(program, name, window, exports, what):
    """Opens the session from the history, presses its window's Export (the unattended save panel writes the
    gradebook) and returns the gradebook."""
    program.click("Session History", text="Session History", **BUTTON)
    program.click(f"{name} in the history", name="sessionNameButton", text=name)
    program.wait_visible(f"the {what}", enabled=False, name=window)
    program.click(f"the {what}'s Export button", name="exportButton", within=window)
    return wait_for(f"the gradebook of {name}", lambda: exported_gradebook(exports))


def polling_session(program, store, station, exports):
    program.click("Start Polling Session", text="Start Polling Session", **BUTTON)
    program.click("the toolbar's POLLING button", name="pollingButton")
    first = ask_question(program, store, station)
    session = store.session_of(first)
    # The first question graded: a click on its chart's middle, where C's bar stands of the five.
    program.click("the toolbar's RESULTS button", name="resultsButton")
    program.wait_visible("the results window's chart", within=RESULTS_WINDOW, **{"class": "TWGraphView"})
    # As a user waits for the chart to offer its bars (they light up under the pointer) before clicking one.
    wait_for("the chart to take a grade", lambda: program.ask(
        cmd="property", property="allowSelection", within=RESULTS_WINDOW, **{"class": "TWGraphView"}).get("value")
        == "true")
    program.click("the chart's middle bar", within=RESULTS_WINDOW, **{"class": "TWGraphView"})
    wait_for("the grade on the service",
             lambda: store.one("SELECT correct FROM questions WHERE id = ?", first) == ('["c"]',))
    # B's points set by hand, as a teacher types them under its bar: 3 in place of 1 for answering.
    program.type("B's points under the chart", "3", replace=True, name="answerScoreField_b", within=RESULTS_WINDOW)
    program.key("Return in B's points", "Return")
    wait_for("B's points on the service", lambda: stored_points(store, first).get("b") == 3.0)
    # The second question left to the session's score settings.
    ask_question(program, store, station, first)
    print("e2e: question 1 graded C correct with B worth 3 points, question 2 left as answered", flush=True)

    program.click("the toolbar's exit button", name="exitButton")
    program.click("End Session", text="End Session", **BUTTON)
    wait_for("the service to end the session", lambda: store.session_ended(session))
    program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
    name = store.one("SELECT name FROM sessions WHERE id = ?", session)[0]
    gradebook = export_from_history(program, name, RESULTS_WINDOW, exports, "results window")
    check_gradebook(store, session, gradebook, "the poll")
    past_poll_points(program, store, session, first, exports, gradebook)
    while count := len(program.widgets(name=RESULTS_WINDOW)):
        program.click("a results window's Close", name="closeButton", within=RESULTS_WINDOW)
        wait_for("a results window to close", lambda: len(program.widgets(name=RESULTS_WINDOW)) < count)
    program.wait_visible("the dashboard after the results", name="TWDashboardWindow")


def gradebook_keys(store, session):
    """{user id: the gradebook's key of that student (student id, else name)} of the session's participants."""
    students = dict(store.all("SELECT id, student_id FROM students"))
    names = dict(store.all("SELECT user_id, name FROM participants WHERE session_id = ?", session))
    return {user: students.get(user) or names.get(user, user) for user in names}


def past_poll_points(program, store, session, first, exports, before):
    """The past poll's results window, question 1 shown (C correct, no points of its own; B given 3 by hand): the
    field under C shows what the gradebook pays C (1 for answering, 1 for correct), and 0 typed under E changes E
    alone: every other answer keeps its points, and only the students whose answer was E lose a point."""
    shown = wait_for("C's points under the past poll's chart", lambda: program.texts(
        name="answerScoreField_c", within=RESULTS_WINDOW) or None)
    if shown[0] != "2":
        raise Failure(f"the field under C, the correct answer, shows {shown[0]}; the gradebook pays 2")
    earlier = stored_points(store, first)
    program.type("E's points under the past poll's chart", "0", replace=True, name="answerScoreField_e",
                 within=RESULTS_WINDOW)
    program.key("Return in E's points", "Return")
    wait_for("E's points on the service", lambda: stored_points(store, first).get("e") == 0.0)
    expected = {"a": 1.0, "b": 3.0, "c": 2.0, "d": 1.0, **{k: v for k, v in earlier.items() if k != "e"}, "e": 0.0}
    if stored_points(store, first) != expected:
        raise Failure(f"after 0 under E the service holds {stored_points(store, first)}, not {expected}")
    program.click("the past poll's Export button again", name="exportButton", within=RESULTS_WINDOW)
    after = wait_for("the gradebook after E's points", lambda: exported_gradebook(exports))
    check_gradebook(store, session, after, "the poll after E's points")
    keys = gradebook_keys(store, session)
    chose_e = {keys[user] for user, answer in latest_answers(store, first).items() if answer == "e"}
    changed = {key: (before.get(key), after.get(key)) for key in set(before) | set(after)
               if after.get(key) != (before.get(key) - 1 if key in chose_e else before.get(key))}
    if changed:
        raise Failure(f"0 under E changed the points of students who did not answer E: {changed}")
    print(f"e2e: the past poll: 0 under E took a point from the {len(chose_e)} students who answered E and "
          f"changed no one else's", flush=True)


def quiz(program, store, station, exports, port, folder):
    program.click("the course strip's Course button", text="Course", **BUTTON)
    program.wait_visible("the course panel", name="chooseSessionButton")
    session = quiz_e2e.create_quiz(program, store)
    questions = quiz_e2e.quiz_questions(store, session)
    quiz_e2e.start_quiz(program, station)
    program.click("the toolbar's ANSWERS & RESULTS button", name="expandedAnswerAndResultsButton")
    program.wait_visible("the answers-and-results window", name="graphView", within=ANSWERS_WINDOW)
    _, typed = quiz_e2e.clickers_answer(station, port, folder)
    expected = harness.CLASS_SIZE + len(quiz_e2e.CLICKERS)
    wait_for("every answer on the service", lambda: all(
        sum(quiz_e2e.letters(store, question).values()) == expected for question in questions), timeout=60)
    quiz_e2e.grade_and_feedback(program, store, questions[0])

    if not program.widgets(name="endQuizButton"):
        program.click("the toolbar's QUIZ button", name="expandedQuizButton")
    program.click("End Quiz", name="endQuizButton", within="TWStartQuizWindow")
    program.click("End Session (of the quiz)", text="End Session", within="TWAlertWindow", **BUTTON)
    program.click("the toolbar's close button", name="closeButton", within="TWQuizzingSessionWindow")
    program.click("End Session", text="End Session", within="TWAlertWindow", **BUTTON)
    wait_for("the service to end the quiz", lambda: store.session_ended(session))
    program.wait_visible("the dashboard after the quiz", name="TWDashboardWindow")
    gradebook = export_from_history(program, quiz_e2e.QUIZ_NAME, ANSWERS_WINDOW, exports,
                                    "answers-and-results window")
    check_gradebook(store, session, gradebook, "the quiz")
    # Only the first question is graded: a student has its points or nothing.
    points = float(json.loads(store.one("SELECT quiz FROM sessions WHERE id = ?", session)[0])["pointsPerQuestion"])
    if not set(gradebook.values()) <= {0.0, points}:
        raise Failure(f"the quiz's gradebook pays other than the graded question's {points}: {gradebook}")
    # The station's class typed its choices: each clicker has the points of the choice it typed to question 1.
    paid = {remote: gradebook.get(f"Clicker {remote}") for remote in typed}
    earned = {remote: points if answers[1] == "C" else 0.0 for remote, answers in typed.items()}
    if paid != earned:
        raise Failure(f"the clickers typed {typed}; the gradebook pays {paid}, not {earned}")
    print(f"e2e: the quiz's gradebook pays each of the {len(typed)} clickers for the choice it typed", flush=True)


def run(program_path, folder, log):
    exports = os.path.join(folder, "exports")
    os.makedirs(exports)
    env = {"KELO_SAVE_PANEL_AUTO_ANSWER": exports, "KELO_SAVE_PANEL_AUTO_FORMAT": "csv"}
    with harness.program_run(program_path, folder, log, CLASS_RATE, station=True, env=env) as run:
        program, store, station = run.program, run.store, run.station
        harness.sign_in(program)
        program.wait_visible("the dashboard", name="chooseSessionButton")
        polling_session(program, store, station, exports)
        quiz(program, store, station, exports, run.port, folder)


def main():
    return harness.main_of(run, "kelo-e2e-grades-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
