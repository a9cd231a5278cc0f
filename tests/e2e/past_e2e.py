#!/usr/bin/python3
"""Past sessions, end to end, as an instructor looks back at them.

The same harness as live_session_e2e.py: an X server of its own, the local service (which seeds an ended poll
and an ended quiz in "Biology 110"), the real program used through the X server. Open the
course's session history; open the past poll (its results windows come up and the dashboard goes), export it,
close the results (the dashboard comes back with its history loaded again); open the past quiz in the
answers-and-results window, export it, close it. The program runs unattended, so its save panel answers with a
file in a folder of the test (KELO_SAVE_PANEL_AUTO_ANSWER, in the JSON sessions format); each exported file
holds, question by question, what the service stored: the answers' counts, the correct answers, the scores.

    past_e2e.py PROGRAM
"""
import json
import os
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from courses_e2e import select_course  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

sys.path.insert(0, os.path.join(harness.ROOT, "tests", "localservice"))
from local_service_test import signed_headers  # noqa: E402

COURSE = "Biology 110"
POLL, QUIZ = "Week 1 poll", "Week 1 quiz"
# The quiz's name after the instructor renamed it elsewhere (the service's web pages) while the poll was open.
RENAMED_QUIZ = "Week 1 quiz, reviewed"
RESULTS_WINDOW = "TWResultsWindow"
ANSWERS_WINDOW = "TWQuizzingAnswersAndResultsWindow"
# The seed gives each past session three questions.
QUESTIONS = 3


def history_names(program):
    return sorted(program.texts(name="sessionNameButton", within="sessionHistoryView"))


def dashboard_shown(program):
    return bool(program.widgets(name="TWDashboardWindow"))


def exported(path):
    """The export's contents once the whole file is there, else None."""
    try:
        with open(path) as file:
            return json.load(file)
    except (OSError, ValueError):
        return None


def check_graph(program, store, session, what, **graph):
    """The window's chart of the first question counts what the service stored for it."""
    stored = dict(store.all("SELECT a.answer, COUNT(*) FROM answers a JOIN questions q ON a.question_id = q.id "
                            "JOIN sessions s ON q.session_id = s.id WHERE s.name = ? AND q.number = 1 "
                            "GROUP BY a.answer", session))

    def bars():
        for text in program.texts(**graph):
            counts = {label: int(count) for label, count in (bar.split(":") for bar in text.split())}
            return {label: count for label, count in counts.items() if count}
        return None
    shown = wait_for(f"{what}'s chart to count {stored}", lambda: bars() == stored and bars())
    print(f"e2e: {what} of {session} charts question 1 as {shown}, as the service holds it", flush=True)


def export_from(program, what, folder, session, **button):
    """Presses the window's Export; the unattended save panel puts the file in folder under the session's
    name and the sessions format's own."""
    path = os.path.join(folder, f"{session}_sessions.json")
    program.click(f"the {what}'s Export button", **button)
    contents = wait_for(f"the export of {session} in {path}", lambda: exported(path))
    print(f"e2e: exported {session} from the {what} to {os.path.basename(path)}", flush=True)
    return contents


def check_export(store, contents, name):
    """The export holds, question by question, what the service stored."""
    session_id = store.one("SELECT id FROM sessions WHERE name = ?", name)[0]
    sessions = [s for s in contents.get("sessions", []) if s.get("id", "").upper() == session_id.upper()]
    if len(contents.get("sessions", [])) != 1 or not sessions:
        raise Failure(f"the export of {name} holds {[s.get('id') for s in contents.get('sessions', [])]}, "
                      f"not the one session {session_id}")
    session = sessions[0]
    stored = store.all("SELECT id, number, correct FROM questions WHERE session_id = ? ORDER BY number", session_id)
    questions = sorted(session.get("questions", []), key=lambda q: int(q.get("questionNumber", 0)))
    if [int(q.get("questionNumber", 0)) for q in questions] != [int(n) for _, n, _ in stored]:
        raise Failure(f"the export of {name} has questions {[q.get('questionNumber') for q in questions]}, the "
                      f"service {[n for _, n, _ in stored]}")
    latest = {}
    for (question_id, number, correct), question in zip(stored, questions):
        counts = dict(store.all("SELECT answer, COUNT(*) FROM answers WHERE question_id = ? GROUP BY answer",
                                question_id))
        shown = {}
        for answer in question.get("answers", []):
            shown[answer["answer"]] = shown.get(answer["answer"], 0) + 1
        if shown != counts:
            raise Failure(f"{name}, question {number}: the export counts {shown}, the service {counts}")
        if question.get("correctAnswerData") != json.loads(correct):
            raise Failure(f"{name}, question {number}: the export's correct answers are "
                          f"{question.get('correctAnswerData')}, the service's {correct}")
        right = {str(c).lower() for c in json.loads(correct)}
        for user, answer in store.all("SELECT user_id, answer FROM answers WHERE question_id = ? ORDER BY id",
                                      question_id):
            latest[(user, question_id)] = str(answer).lower() in right
        print(f"e2e: {name}, question {number}: {sum(counts.values())} answers {dict(sorted(counts.items()))}, "
              f"correct {json.loads(correct)}; the export holds the same", flush=True)
    # Each answered question gives a point, a correct answer one more (the seed's score settings).
    scores = {}
    for (user, _), right in latest.items():
        scores[user.upper()] = scores.get(user.upper(), 0) + 1 + int(right)
    exported_scores = {user.upper(): points for user, points in session.get("scores", {}).items()}
    if exported_scores != scores:
        raise Failure(f"{name}: the export's scores {exported_scores}, the service's answers give {scores}")
    print(f"e2e: {name}: the export's scores of {len(scores)} students are those of the stored answers",
          flush=True)


def rename_elsewhere(store, port, session, name):
    """Renames a past quiz on the service as the instructor's other device does, with a signed request."""
    user, seckey = store.one("SELECT id, seckey FROM users LIMIT 1")
    session_id = store.one("SELECT id FROM sessions WHERE name = ?", session)[0]
    body = json.dumps({"sessionName": name, "numberOfQuestions": QUESTIONS}).encode()
    content_type = "application/json"
    request = urllib.request.Request(
        f"http://127.0.0.1:{port}/vantry/v1/session/quiz/update/{session_id}", data=body, method="POST",
        headers=signed_headers({"userid": user, "seckey": seckey}, "POST", body, content_type))
    with urllib.request.urlopen(request, timeout=10) as reply:
        reply.read()
    if not store.one("SELECT id FROM sessions WHERE name = ?", name):
        raise Failure(f"the service did not rename {session} {name}")


def open_past_poll(program, store, port, folder):
    program.click(f"{POLL} in the history", name="sessionNameButton", text=POLL)
    program.wait_visible("the past poll's results window", enabled=False, name=RESULTS_WINDOW)
    wait_for("the dashboard to go", lambda: not dashboard_shown(program))
    check_graph(program, store, POLL, "the results window", within=RESULTS_WINDOW, **{"class": "TWGraphView"})
    contents = export_from(program, "results window", folder, POLL, name="exportButton", within=RESULTS_WINDOW)
    check_export(store, contents, POLL)
    # The history is loaded again once the results close: it shows what changed on the service meanwhile.
    rename_elsewhere(store, port, QUIZ, RENAMED_QUIZ)
    # Each results window closes by its own Close; the last one brings the dashboard back.
    while count := len(program.widgets(name=RESULTS_WINDOW)):
        program.click("a results window's Close", name="closeButton", within=RESULTS_WINDOW)
        wait_for("a results window to close", lambda: len(program.widgets(name=RESULTS_WINDOW)) < count)
    wait_for("the dashboard to come back", lambda: dashboard_shown(program))


def open_past_quiz(program, store, folder):
    program.click(f"{RENAMED_QUIZ} in the history", name="sessionNameButton", text=RENAMED_QUIZ)
    program.wait_visible("the past quiz's answers-and-results window", enabled=False, name=ANSWERS_WINDOW)
    wait_for("the dashboard to go", lambda: not dashboard_shown(program))
    check_graph(program, store, RENAMED_QUIZ, "the answers-and-results window", name="graphView",
                within=ANSWERS_WINDOW)
    contents = export_from(program, "answers-and-results window", folder, RENAMED_QUIZ, name="exportButton",
                           within=ANSWERS_WINDOW)
    check_export(store, contents, RENAMED_QUIZ)
    program.click("the answers-and-results window's Close", name="closeButton", within=ANSWERS_WINDOW)
    wait_for("the answers-and-results window to close", lambda: not program.widgets(name=ANSWERS_WINDOW))
    wait_for("the dashboard to come back", lambda: dashboard_shown(program))


def run(program_path, folder, log):
    exports = os.path.join(folder, "exports")
    os.makedirs(exports)
    env = {"KELO_SAVE_PANEL_AUTO_ANSWER": exports, "KELO_SAVE_PANEL_AUTO_FORMAT": "json"}
    with harness.program_run(program_path, folder, log, 0, env=env) as run:
        program, store, port = run.program, run.store, run.port

        harness.sign_in(program)
        program.wait_visible("the dashboard", name="addCourseButton")

        select_course(program, "activeCoursesTable", COURSE)
        program.click("Session History", text="Session History", **{"class": "QPushButton"})
        names = wait_for("the past poll and quiz in the history",
                         lambda: history_names(program) == [POLL, QUIZ] and history_names(program))
        print(f"e2e: the history of {COURSE} lists {names}", flush=True)

        open_past_poll(program, store, port, exports)
        wait_for("the history loaded again, with the quiz's new name",
                 lambda: history_names(program) == [POLL, RENAMED_QUIZ])
        print(f"e2e: the results windows closed; the dashboard is back, its history loaded again with the quiz "
              f"renamed {RENAMED_QUIZ} meanwhile", flush=True)
        open_past_quiz(program, store, exports)
        wait_for("the history with both sessions", lambda: history_names(program) == [POLL, RENAMED_QUIZ])
        print("e2e: the answers-and-results window closed; the dashboard is back with its history", flush=True)


def main():
    return harness.main_of(run, "kelo-e2e-past-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
