#!/usr/bin/python3
"""A whole quiz, end to end, as an instructor runs it.

The same harness as live_session_e2e.py: an X server of its own, the local service with its simulated class
answering from devices, the simulated station inside the real program, used through the X server.
Create a quiz from the course panel's session pull-down, start it from the quizzing toolbar; the class answers
every question on its devices while clickers of no student of the course answer at the station, as the simulated
station's class of scripts/run does. The
answers-and-results window shows them live: step through the questions and read the graph's counts. Grade a
question by clicking a bar, type feedback, end the quiz and the session. The service then holds, question by
question, the answers the window showed and the class cast, the grade and the feedback, and the session history
lists the quiz as ended.

    quiz_e2e.py PROGRAM
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

sys.path.insert(0, os.path.join(harness.ROOT, "moviraapi", "tools"))
import movira_station  # noqa: E402

QUIZ_NAME = "Week 2 quiz"
QUESTIONS = 3
# Answers per second of the class on its devices: 24 students join, answer every question and submit.
CLASS_RATE = 20
# Clickers of no student of the course, numbered past the roster; each answers every question once.
CLICKERS = [300, 301, 302, 303, 304]
CLICKER_CHOICES = "abcde"
FEEDBACK = "Check the units before you pick."
BUTTON = {"class": "QPushButton"}
WINDOW = "TWQuizzingAnswersAndResultsWindow"


def letters(store, question):
    """{letter: count} of the question's stored answers, case-blind (a clicker's "A" is a device's "a")."""
    counts = {}
    for (answer,) in store.all("SELECT answer FROM answers WHERE question_id = ?", question):
        counts[answer.upper()] = counts.get(answer.upper(), 0) + 1
    return counts


def quiz_questions(store, session):
    return [q for (q,) in store.all("SELECT id FROM questions WHERE session_id = ? ORDER BY number", session)]


def create_quiz(program, store):
    """The course panel's pull-down offers the quiz; its form takes the name and the number of questions."""
    program.click("the session button's pull-down", name="chooseSessionButton")
    program.wait_visible("the session pull-down's menu", name="sessionMenu")
    program.click_cell("Start Quizzing Session in the pull-down", 2, name="sessionMenu")
    program.wait_visible("the create-quiz form", name="TWCreateQuizzingSessionWindow")
    program.type("the quiz name", QUIZ_NAME, replace=True, name="quizNameField")
    program.type("the number of questions", str(QUESTIONS), replace=True, name="numberOfQuestionsField")
    program.click("Start Session", name="startSessionButton", within="TWCreateQuizzingSessionWindow")
    session = wait_for("the quiz on the service", lambda: (store.one(
        "SELECT id FROM sessions WHERE type = 3 AND name = ?", QUIZ_NAME) or [None])[0])
    wait_for("the create-quiz form to close", lambda: not program.widgets(name="TWCreateQuizzingSessionWindow"))
    program.wait_visible("the quizzing toolbar", name="expandedQuizButton")
    if len(quiz_questions(store, session)) != QUESTIONS:
        raise Failure(f"the service holds {len(quiz_questions(store, session))} questions, not {QUESTIONS}")
    print(f"e2e: created the quiz \"{QUIZ_NAME}\" of {QUESTIONS} questions from the course panel", flush=True)
    return session


def start_quiz(program, station):
    if not program.widgets(name="TWStartQuizWindow"):
        program.click("the toolbar's QUIZ button", name="expandedQuizButton")
    program.click("Start Quiz", name="startQuizButton", within="TWStartQuizWindow")
    program.wait_visible("End Quiz", name="endQuizButton", within="TWStartQuizWindow")
    # The station runs the quiz once the program has told it the number of questions.
    wait_for("the station to run the quiz", lambda: movira_station.quiz_questions(station) == QUESTIONS)


def frame(program, name):
    values = [program.ask(cmd="property", name=name, property=key).get("value")
              for key in ("x", "y", "width", "height")]
    return tuple(int(v) for v in values) if None not in values else None


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_in_sight(program):
    """The toolbar, the quiz window and the answers-and-results window lie side by side: none hides a part of
    another from the user."""
    answers = frame(program, WINDOW)
    toolbar = frame(program, "TWQuizzingSessionWindow")
    quiz = frame(program, "TWStartQuizWindow")
    if overlap(toolbar, answers) or overlap(quiz, answers) or overlap(quiz, toolbar):
        raise Failure(f"windows over one another: answers {answers}, toolbar {toolbar}, quiz window {quiz}")


def clickers_answer(station, port, folder):
    """The simulated station's class, as scripts/run plays it: each clicker answers every question once, in order,
    with an answer of the question's kind (the local service tells the class the types; the station runs the quiz
    in text mode). Returns ({question number: {letter: count}}, {remote id: {question number: letter}})."""
    record = os.path.join(folder, "station-class.jsonl")
    station.record = movira_station.Record(record)
    try:
        dropped = movira_station.play(station, len(CLICKERS), CLICKER_CHOICES, 2.0,
                                      service=f"http://127.0.0.1:{port}/", first=CLICKERS[0])
    finally:
        os.close(station.record.fd)
        station.record = movira_station.Record(None)
    if dropped:
        raise Failure(f"the station dropped {dropped} quiz answers of the class")
    cast, typed = {}, {}
    with open(record) as lines:
        for line in lines:
            took = json.loads(line)
            letter = took["text"].upper()
            if letter not in CLICKER_CHOICES.upper():
                raise Failure(f"a clicker answered a multiple-choice question with {took['text']!r}")
            cast.setdefault(took["question"], {}).setdefault(letter, 0)
            cast[took["question"]][letter] += 1
            typed.setdefault(took["remote"], {})[took["question"]] = letter
    if len(typed) != len(CLICKERS) or any(len(answers) != QUESTIONS for answers in typed.values()):
        raise Failure(f"the station's class did not answer every question: {typed}")
    return cast, typed


def shown(program):
    """(the number of the question shown, {letter: count}) of the answers-and-results window as it shows now."""
    # The bottom toolbar's label; the question list's cells have labels of that name too.
    labels = program.texts(name="questionNumberLabel", within="bottomToolbarView")
    digits = "".join(c for c in (labels[0] if labels else "") if c.isdigit())
    bars = {}
    for graph in program.widgets(name="graphView", within=WINDOW):
        bars = {letter: int(count) for letter, count in (bar.split(":") for bar in graph["text"].split())}
    return (int(digits) if digits else None), bars


def show_question(program, number):
    """Steps with Previous and Next to the question of that number."""
    def there():
        current = shown(program)[0]
        if current == number:
            return True
        if current is not None:
            program.click("Next" if current < number else "Previous",
                          name="nextQuestionButton" if current < number else "previousQuestionButton", within=WINDOW)
            wait_for(f"the window to leave question {current}", lambda: shown(program)[0] != current)
        return False
    wait_for(f"question {number} in the answers-and-results window", there)


def watch_arrivals(program, expected_total, clickers_answer):
    """The first question's graph grows while the window is open, as the answers arrive: it is read before the
    clickers answer (the devices may all have answered by then, the clickers not), and then until it holds every
    answer. Returns what clickers_answer returns."""
    show_question(program, 1)
    seen = [sum(shown(program)[1].values())]
    if seen[0] >= expected_total:
        raise Failure(f"question 1's graph shows {seen[0]} answers before the clickers answered")
    answered = clickers_answer()

    def grown():
        total = sum(shown(program)[1].values())
        if seen[-1] != total:
            seen.append(total)
        return seen[-1] == expected_total
    wait_for(f"question 1's graph to grow to {expected_total} answers", grown, timeout=60)
    print(f"e2e: question 1's graph grew live: {seen}", flush=True)
    return answered


def read_answers(program, store, questions, expected_total):
    """Once every device and clicker has answered every question (the class changes no answer after that), steps
    through the questions in the answers-and-results window; each graph shows the stored counts. Returns the counts
    shown, question by question."""
    wait_for("every answer on the service", lambda: all(
        sum(letters(store, question).values()) == expected_total for question in questions), timeout=60)
    shown_counts = []
    for index, question in enumerate(questions):
        show_question(program, index + 1)

        def settled():
            number, bars = shown(program)
            nonzero = {k: v for k, v in bars.items() if v}
            return number == index + 1 and nonzero == letters(store, question) and nonzero
        bars = wait_for(f"question {index + 1}'s graph to show the stored counts", settled)
        if sum(bars.values()) != expected_total:
            raise Failure(f"question {index + 1}: the window shows {bars}, {expected_total} answered")
        shown_counts.append(bars)
        print(f"e2e: question {index + 1}: the window shows {bars}", flush=True)
    return shown_counts


def check_clickers(store, questions, cast):
    """The service holds each clicker's answer to each question as it was pressed at the station."""
    for number, question in enumerate(questions, 1):
        stored = {}
        for (answer,) in store.all("SELECT answer FROM answers WHERE question_id = ? AND clicker_id IS NOT NULL",
                                   question):
            stored[answer.upper()] = stored.get(answer.upper(), 0) + 1
        if stored != cast[number]:
            raise Failure(f"question {number}: the clickers cast {cast[number]}, the service holds {stored}")


def grade_and_feedback(program, store, question):
    """On the first question: a click on the graph's middle, where C's bar stands of the five, grades C correct;
    feedback is typed and, on leaving the question, saved."""
    show_question(program, 1)
    program.click("the graph's middle bar", name="graphView", within=WINDOW)
    wait_for("the grade on the service",
             lambda: store.one("SELECT graded, correct FROM questions WHERE id = ?", question) == (1, '["c"]'))
    program.wait_visible("the GRADED badge", name="gradedBadgeView", within=WINDOW)
    program.type("the feedback", FEEDBACK, name="feedbackTextView", within=WINDOW)
    program.click("Next", name="nextQuestionButton", within=WINDOW)
    wait_for("the feedback on the service",
             lambda: store.one("SELECT feedback FROM questions WHERE id = ?", question) == (FEEDBACK,))
    print("e2e: graded question 1 (C correct) and gave feedback; the service holds both", flush=True)


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, CLASS_RATE, station=True) as run:
        program, store, station, service = run.program, run.store, run.station, run.service

        harness.sign_in(program)
        program.wait_visible("the dashboard", name="chooseSessionButton")

        session = create_quiz(program, store)
        questions = quiz_questions(store, session)
        start_quiz(program, station)
        program.click("the toolbar's ANSWERS & RESULTS button", name="expandedAnswerAndResultsButton")
        program.wait_visible("the answers-and-results window", name="graphView", within=WINDOW)
        check_in_sight(program)
        expected = harness.CLASS_SIZE + len(CLICKERS)
        cast, _ = watch_arrivals(program, expected, lambda: clickers_answer(station, run.port, folder))
        shown_counts = read_answers(program, store, questions, expected)
        check_clickers(store, questions, cast)

        grade_and_feedback(program, store, questions[0])

        if not program.widgets(name="endQuizButton"):
            program.click("the toolbar's QUIZ button", name="expandedQuizButton")
        program.wait_visible("End Quiz", name="endQuizButton", within="TWStartQuizWindow")
        print(f"e2e: the quiz window says {program.texts(name='submittedLabel', within='TWStartQuizWindow')}",
              flush=True)
        program.click("End Quiz", name="endQuizButton", within="TWStartQuizWindow")
        program.click("End Session (of the quiz)", text="End Session", within="TWAlertWindow", **BUTTON)
        wait_for("the service to end the quiz's questions", lambda: not store.all(
            "SELECT id FROM questions WHERE session_id = ? AND end_date IS NULL", session))
        late = station.send("answer %s 0 1 a" % movira_station.remote_id(CLICKERS[0]))
        if not late.startswith("error dropped"):
            raise Failure(f"the station took an answer after the quiz ended: {late}")

        program.click("the toolbar's close button", name="closeButton", within="TWQuizzingSessionWindow")
        program.click("End Session", text="End Session", within="TWAlertWindow", **BUTTON)
        wait_for("the service to end the session", lambda: store.session_ended(session))
        program.wait_visible("the dashboard after the quiz", name="TWDashboardWindow")

        # What the service holds after the end: the window's counts, the grade and the feedback.
        for number, (question, bars) in enumerate(zip(questions, shown_counts), 1):
            stored = letters(store, question)
            if stored != {k: v for k, v in bars.items() if v} or sum(stored.values()) != expected:
                raise Failure(f"question {number}: the window showed {bars}, the service holds {stored}")
        first = store.one("SELECT graded, correct, feedback FROM questions WHERE id = ?", questions[0])
        if first != (1, '["c"]', FEEDBACK):
            raise Failure(f"question 1 is stored as {first}")

        program.click("Session History", text="Session History", **BUTTON)
        program.wait_visible("the quiz in the history", name="sessionNameButton", text=QUIZ_NAME)
        wait_for("the history to show the quiz ended",
                 lambda: not program.widgets(name="inProgressLabel", within="sessionHistoryView")
                 and program.widgets(name="dateLabel", within="sessionHistoryView"))
        print(f"e2e: the history lists {QUIZ_NAME} as ended: "
              f"{program.texts(name='dateLabel', within='sessionHistoryView')}", flush=True)


def main():
    return harness.main_of(run, "kelo-e2e-quiz-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
