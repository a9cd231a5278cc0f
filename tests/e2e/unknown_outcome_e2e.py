#!/usr/bin/python3
"""What the instructor does while the service carries it out and never answers: done once, never told as failed,
never undone.

The same harness as live_session_e2e.py: an X server of its own, the local service with its simulated class, the
simulated station inside the real program, used through the pointer and the keyboard. In each run one change is
made while the service withholds its replies: "drop" (it carries out each request and closes the connection
without a reply) or "late" (it carries out each request and answers after the program's time-outs). Afterwards
the store holds the change exactly once, no alert says it failed, the program shows it as made, and voting
never opens again unless the instructor opens it.

    unknown_outcome_e2e.py stop MODE PROGRAM         a question's Stop; clickers pressing afterwards are not taken
    unknown_outcome_e2e.py end MODE PROGRAM          a polling session's End Session
    unknown_outcome_e2e.py endquiz MODE PROGRAM      End Quiz (and its End Session alert)
    unknown_outcome_e2e.py grade MODE PROGRAM        points typed under an answer in the results window
    unknown_outcome_e2e.py createquiz MODE PROGRAM   Create Quiz from the course panel: one quizzing session
    unknown_outcome_e2e.py visibility MODE PROGRAM   a past session's Share results switch
    unknown_outcome_e2e.py lostend PROGRAM           a question runs while clickers vote; the service freezes;
                                                     Stop, End Now; the frozen service is killed (the end lost)
                                                     and started again on the same store and port: the end is
                                                     sent again, no vote after End Now is taken or stored

MODE is "drop" or "late".
"""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
import quiz_e2e  # noqa: E402
import station_votes_e2e as votes  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

sys.path.insert(0, os.path.join(harness.ROOT, "moviraapi", "tools"))
import movira_station  # noqa: E402

BUTTON = {"class": "QPushButton"}
RESULTS_WINDOW = "TWResultsWindow"
CLASS_RATE = 12
# Both switched on just before the click or key that makes the change, and long enough to cover it: a question's
# end goes out only once the station's votes are delivered (up to 10 s after Stop). A drop also swallows the
# program's own quick re-sends; it ends well within a run so that the program reconnects.
DROP_SECONDS = 20
# Each reply comes past the program's time-outs: 60 s for a REST request, 20 s for a socket one.
LATE_SECONDS = 15
LATE_DELAY = 65
FAILED = re.compile(r"failed|could not", re.IGNORECASE)


def withhold(port, mode, at):
    """Switches the service to carry out what comes and withhold the reply; returns how long the program may take
    to learn the outcome by itself (the reply's time, or the drop's end, plus a reconnect). at names the change's
    request (a part of its description in the service's log): the drop or the late replies begin with that
    request, however long a busy machine makes the program take to send it."""
    if mode == "drop":
        votes.local_switch(port, "drop", seconds=DROP_SECONDS, at=at)
        return DROP_SECONDS + 40
    votes.local_switch(port, "late", seconds=LATE_SECONDS, delay=LATE_DELAY, at=at)
    return LATE_DELAY + 25


def withheld_click(run, mode, what, at, **selector):
    """A click that makes a change, with the service withholding its reply: the switch goes on once the widget can
    be clicked (a window over it may take a while to move), so that the change comes within the switch's time."""
    run.program._place(what, selector)
    span = withhold(run.port, mode, at)
    run.program.click(what, **selector)
    return span


WITHHELD = {"drop": re.compile(r"local service: (.*) carried out; \w+ closed unanswered"),
            "late": re.compile(r"local service: (.*) carried out; reply held")}


def withheld(folder, mode):
    """The requests the service carried out and left unanswered (drop) or answered late (late), by its output."""
    with open(os.path.join(folder, "run.log"), errors="replace") as output:
        text = output.read()
    return [m.group(1) for m in WITHHELD[mode].finditer(text)]


def watched_withheld(folder, mode, what, at):
    """The change must have been one of the requests whose reply the service withheld, or the run proved
    nothing: the walk met the fault it names."""
    requests = withheld(folder, mode)
    if not any(at in request for request in requests):
        raise Failure(f"{what}: the service withheld ({mode}) no reply to a request of {at!r}, only to "
                      f"{sorted(set(requests))}: the change went by outside the fault")
    print(f"e2e: {what}: the service withheld ({mode}) the replies to {sorted(set(requests))}", flush=True)


def told_failed(program, folder):
    """Every alert or label the program has shown that says something failed: alerts answered unattended are in
    the run's output, those on screen are read off it."""
    told = []
    with open(os.path.join(folder, "run.log"), errors="replace") as output:
        told += [line.strip() for line in output if "alert:" in line and FAILED.search(line)]
    told += [text for text in program.texts(**{"class": "QLabel"}) if FAILED.search(text)]
    return told


def watch(what, span, checks):
    """Runs every check twice a second for span seconds; a check returns the fault it sees, or None."""
    end = time.monotonic() + span
    while time.monotonic() < end:
        for check in checks:
            fault = check()
            if fault:
                raise Failure(f"{what}: {fault}")
        time.sleep(0.5)


def no_failure_told(program, folder, what):
    def check():
        told = told_failed(program, folder)
        return f"the program told a failure of what was done: {told}" if told else None
    return check


def settled(program):
    """The program is back at work: no reconnect panel."""
    return not program.widgets(name="TWReconnectSessionWindow")


def start_poll(program, store):
    program.click("Start Polling Session", text="Start Polling Session", **BUTTON)
    program.click("the toolbar's POLLING button", name="pollingButton")
    program.click("the poll window's start button", name="startPollingButton")
    question, _ = wait_for("the question on the service", store.open_question)
    return question


def ask_and_stop(program, store):
    """A question started and stopped by the pointer with the service answering; its id."""
    question = start_poll(program, store)
    wait_for("the class's answers", lambda: store.answers(question, devices_only=True) >= 3, timeout=45)
    program.click("the poll window's end button", name="endPollingButton")
    wait_for("the question's end on the service", lambda: store.open_question() is None)
    program.wait_visible("the start button after the question", name="startPollingButton")
    return question


def ended_at(store, table, key):
    return store.one(f"SELECT end_date FROM {table} WHERE id = ?", key)[0]


def check_stop(run, folder, mode):
    """Stop while the service withholds the reply: the question ends on the service once, the station takes no
    vote afterwards, no failure is told, and the question does not run again."""
    program, store, station = run.program, run.store, run.station
    question = start_poll(program, store)
    session = store.session_of(question)
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    cast = votes.Cast(station)
    cast.votes(3, "before the Stop")
    votes.check_exact(store, question, cast, "before the Stop")
    span = withheld_click(run, mode, "the poll window's end button", at="endQuestion", name="endPollingButton")
    stopped = time.monotonic()
    wait_for("the question's end on the service", lambda: ended_at(store, "questions", question), timeout=span)
    ended = ended_at(store, "questions", question)
    pressed = iter(range(2000, 3000))

    def closed():
        remote = movira_station.remote_id(next(pressed))
        reply = station.send(f"vote {remote} b")
        return None if reply.startswith("error dropped") else f"the station took a vote after Stop: {reply}"

    def still_one():
        count = store.one("SELECT COUNT(*) FROM questions WHERE session_id = ?", session)[0]
        if count != 1 or store.open_question() is not None:
            return f"{count} questions on the service, one running: {store.open_question()}"
        if ended_at(store, "questions", question) != ended:
            return "the question's end was changed on the service"
        if [w for w in program.widgets(name="endPollingButton") if w["enabled"]] and settled(program):
            return "the Stop button came back: the question shows as running"
        return None
    watch(f"after Stop ({mode})", span, [closed, still_one, no_failure_told(program, folder, "Stop")])
    watched_withheld(folder, mode, "Stop", "endQuestion")
    wait_for("the program to reconnect", lambda: settled(program), timeout=60)
    program.wait_visible("the start button after the question", name="startPollingButton")
    votes.check_exact(store, question, cast, "after the Stop")
    if store.late_answers(question):
        raise Failure("the service stored votes after the question's end")
    print(f"e2e: Stop ({mode}): the question ended once, {next(pressed) - 2000} presses after it refused, "
          f"no failure told, {time.monotonic() - stopped:.0f} s watched", flush=True)


def check_end(run, folder, mode):
    """End Session while the service withholds the reply: ended once, the dashboard, no failure told."""
    program, store = run.program, run.store
    question = ask_and_stop(program, store)
    session = store.session_of(question)
    open_before = set(store.all("SELECT id FROM sessions WHERE end_date IS NULL AND id != ?", session))
    program.click("the toolbar's exit button", name="exitButton")
    span = withheld_click(run, mode, "End Session", at="session/end", text="End Session", **BUTTON)
    wait_for("the session's end on the service", lambda: store.session_ended(session), timeout=span)
    ended = ended_at(store, "sessions", session)

    def once():
        if ended_at(store, "sessions", session) != ended:
            return "the session's end was changed on the service"
        if set(store.all("SELECT id FROM sessions WHERE end_date IS NULL")) - open_before:
            return "a session runs again on the service"
        return None
    watch(f"after End Session ({mode})", span, [once, no_failure_told(program, folder, "End Session")])
    watched_withheld(folder, mode, "End Session", "session/end")
    program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
    if program.widgets(name="pollingButton"):
        raise Failure("the session's toolbar is still shown after its end")
    print(f"e2e: End Session ({mode}): ended once on the service, the dashboard shown, no failure told", flush=True)


def check_endquiz(run, folder, mode):
    """End Quiz while the service withholds the reply: the quiz's questions end once, the station takes no answer
    afterwards, the quiz does not run again, no failure is told."""
    program, store, station = run.program, run.store, run.station
    session = quiz_e2e.create_quiz(program, store)
    quiz_e2e.start_quiz(program, station)
    wait_for("the class's answers to the quiz",
             lambda: store.one("SELECT COUNT(*) FROM answers WHERE session_id = ?", session)[0] >= 3, timeout=45)
    program.click("End Quiz", name="endQuizButton", within="TWStartQuizWindow")
    span = withheld_click(run, mode, "End Session (of the quiz)", at="endQuiz", text="End Session",
                          within="TWAlertWindow", **BUTTON)
    wait_for("the quiz's end on the service", lambda: not store.all(
        "SELECT id FROM questions WHERE session_id = ? AND end_date IS NULL", session), timeout=span)
    ends = store.all("SELECT id, end_date FROM questions WHERE session_id = ? ORDER BY number", session)
    pressed = iter(range(2000, 3000))

    def closed():
        reply = station.send("answer %s 0 1 a" % movira_station.remote_id(next(pressed)))
        return None if reply.startswith("error") else f"the station took an answer after End Quiz: {reply}"

    def once():
        now = store.all("SELECT id, end_date FROM questions WHERE session_id = ? ORDER BY number", session)
        if now != ends:
            return f"the quiz's questions changed on the service after its end: {ends} -> {now}"
        if [w for w in program.widgets(name="startQuizButton", within="TWStartQuizWindow") if w["enabled"]]:
            return "the quiz window offers Start Quiz again"
        return None
    watch(f"after End Quiz ({mode})", span, [closed, once, no_failure_told(program, folder, "End Quiz")])
    watched_withheld(folder, mode, "End Quiz", "endQuiz")
    late = store.one("SELECT COUNT(*) FROM answers a JOIN questions q ON a.question_id = q.id "
                     "WHERE q.session_id = ? AND a.date_added > q.end_date", session)[0]
    if late:
        raise Failure(f"the service stored {late} answers after the quiz's end")
    print(f"e2e: End Quiz ({mode}): the quiz ended once, no answer taken after it, no failure told", flush=True)


def check_grade(run, folder, mode):
    """Points typed under B in the results window while the service withholds the reply: stored, still shown,
    no failure told."""
    program, store = run.program, run.store
    import grades_e2e
    question = ask_and_stop(program, store)
    program.click("the toolbar's RESULTS button", name="resultsButton")
    program.wait_visible("the results window's chart", within=RESULTS_WINDOW, **{"class": "TWGraphView"})
    program.type("B's points under the chart", "3", replace=True, name="answerScoreField_b", within=RESULTS_WINDOW)
    span = withhold(run.port, mode, "grade/update")
    program.key("Return in B's points", "Return")
    wait_for("B's points on the service", lambda: grades_e2e.stored_points(store, question).get("b") == 3.0,
             timeout=span)

    def kept():
        points = grades_e2e.stored_points(store, question)
        if points.get("b") != 3.0:
            return f"the service holds {points} after B's 3"
        shown = program.texts(name="answerScoreField_b", within=RESULTS_WINDOW)
        if shown and shown[0] != "3":
            return f"the field under B shows {shown[0]!r}, not the 3 typed"
        return None
    watch(f"after B's points ({mode})", span, [kept, no_failure_told(program, folder, "the points")])
    watched_withheld(folder, mode, "the points", "grade/update")
    print(f"e2e: a grade ({mode}): B's 3 points stored and still shown, no failure told", flush=True)


def check_createquiz(run, folder, mode):
    """Create Quiz while the service withholds the reply: one quizzing session on the service, never told as not
    created."""
    program, store = run.program, run.store
    program.click("the session button's pull-down", name="chooseSessionButton")
    program.wait_visible("the session pull-down's menu", name="sessionMenu")
    program.click_cell("Start Quizzing Session in the pull-down", 2, name="sessionMenu")
    program.wait_visible("the create-quiz form", name="TWCreateQuizzingSessionWindow")
    program.type("the quiz name", quiz_e2e.QUIZ_NAME, replace=True, name="quizNameField")
    program.type("the number of questions", str(quiz_e2e.QUESTIONS), replace=True, name="numberOfQuestionsField")
    # The seed has a past quiz of its own: only what this Create Quiz made counts.
    before = {row[0] for row in store.all("SELECT id FROM sessions WHERE type = 3")}

    def made():
        return [row[0] for row in store.all("SELECT id FROM sessions WHERE type = 3") if row[0] not in before]
    span = withheld_click(run, mode, "Start Session", "quiz/create", name="startSessionButton",
                          within="TWCreateQuizzingSessionWindow")
    wait_for("the quiz on the service", made, timeout=span)

    def once():
        count = len(made())
        return f"{count} quizzing sessions on the service after one Create Quiz" if count != 1 else None
    watch(f"after Create Quiz ({mode})", span, [once, no_failure_told(program, folder, "Create Quiz")])
    watched_withheld(folder, mode, "Create Quiz", "quiz/create")
    program.wait_visible("the quizzing toolbar", name="expandedQuizButton")
    (session,) = made()
    if len(quiz_e2e.quiz_questions(store, session)) != quiz_e2e.QUESTIONS:
        raise Failure(f"the quiz has {len(quiz_e2e.quiz_questions(store, session))} questions")
    print(f"e2e: Create Quiz ({mode}): one quizzing session, its toolbar shown, no failure told", flush=True)


SHARE_RESULTS = {"name": "resultsShareButton", "within": RESULTS_WINDOW}
SHARE_RESULTS_SENT = "setCombinedResultsVisibility"


def check_visibility(run, folder, mode):
    """A past session's Share results switched while the service withholds the reply: the service holds the
    switch as the instructor set it, the program does not turn it back, no failure is told. Under late, the
    switch is switched back while the first change's reply is held: the window takes the click (it is not
    greyed), says it is still sending, and the last click wins on the service."""
    program, store = run.program, run.store
    question = ask_and_stop(program, store)
    session = store.session_of(question)
    program.click("the toolbar's exit button", name="exitButton")
    program.click("End Session", text="End Session", **BUTTON)
    wait_for("the session's end on the service", lambda: store.session_ended(session))
    program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
    name = store.one("SELECT name FROM sessions WHERE id = ?", session)[0]
    program.click("Session History", text="Session History", **BUTTON)
    program.click(f"{name} in the history", name="sessionNameButton", text=name)
    program.wait_visible("the past session's results window", enabled=False, name=RESULTS_WINDOW)
    flags = "SELECT results_viewable, screenshots_viewable FROM sessions WHERE id = ?"
    before = store.one(flags, session)
    wanted = (1 - before[0], before[1])
    span = withheld_click(run, mode, "Share results", SHARE_RESULTS_SENT, **SHARE_RESULTS)
    wait_for("the switch on the service", lambda: store.one(flags, session) == wanted, timeout=span)
    if mode == "late":
        program.wait_visible("\"Still sending\" beside Share results", name="resultsShareSendingLabel",
                             within=RESULTS_WINDOW)
        # The first change's reply is still held (its late window began with it): this click comes while it is
        # being sent, and is sent after it.
        program.click("Share results again", **SHARE_RESULTS)
        wanted = before
        wait_for("the second click's switch on the service", lambda: store.one(flags, session) == wanted,
                 timeout=span)
        wait_for("\"Still sending\" to go once the service answered",
                 lambda: not program.widgets(name="resultsShareSendingLabel", within=RESULTS_WINDOW), timeout=span)

    def kept():
        now = store.one(flags, session)
        return f"the service's switches went from {wanted} to {now}" if now != wanted else None
    watch(f"after Share results ({mode})", span, [kept, no_failure_told(program, folder, "Share results")])
    watched_withheld(folder, mode, "Share results", SHARE_RESULTS_SENT)
    print(f"e2e: Share results ({mode}): set to {wanted[0]} on the service and kept, no failure told", flush=True)


def check_lost_end(run, folder):
    """A question runs while clickers vote; the service freezes; Stop, End Now; the frozen service is killed, so
    that the end it took is lost, and started again on the same store and port. The program reconnects and sends
    the end again: the question ends on the service, the station never takes a vote after End Now, none is stored
    after it, and "Failed to end question" is never shown."""
    program, store = run.program, run.store
    station_path = os.path.join(folder, "movira.sock")
    service = votes.Service(run, folder, run.log)
    try:
        question = start_poll(program, store)
        station = movira_station.Station(station_path)
        wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
        presser = votes.Presser(station_path, 1000, "b", 0.05)
        wait_for("votes on the service", lambda: len(votes.stored_votes(store, question)) >= 5)
        votes.local_switch(run.port, "freeze", seconds=600)
        wait_for("a vote the frozen service holds", lambda: sum(1 for _, r in presser.replies if r == "ok")
                 > len(votes.stored_votes(store, question)) + 3, timeout=30)
        program.click("the poll window's end button", name="endPollingButton")
        asked = re.compile(r"\d+ clicker votes? (?:has|have) not been confirmed by the service yet\.")
        wait_for("the question about the held votes",
                 lambda: any(asked.match(t) for t in program.texts(**{"class": "QLabel"})), timeout=30)
        program.click("End Now", text="End Now", **BUTTON)
        ended_now = len(presser.replies)
        print(f"e2e: End Now after {ended_now} presses", flush=True)

        def no_failure():
            return "\"Failed to end question\" shown" if program.widgets(text="Failed to end question") else None

        def closed():
            return "the station took votes again after End Now" if " state=2 " in station.send("status") else None
        watch("while the service is frozen", 3, [no_failure, closed])
        service.restart_after(1)
        began = time.monotonic()

        def ended():
            for check in (no_failure, closed):
                fault = check()
                if fault:
                    raise Failure(f"before the question ended on the service again: {fault}")
            return ended_at(store, "questions", question)
        wait_for("the question's end on the service", ended, timeout=90)
        watch("after the service came back", 20, [no_failure, closed])
        wait_for("the program to reconnect", lambda: settled(program), timeout=60)
        replies = presser.stop()
        after = [remote for remote, reply in replies[ended_now:] if reply == "ok"]
        if after:
            raise Failure(f"the station took {len(after)} votes after End Now")
        stored = {remote for (remote,) in votes.stored_votes(store, question)}
        later = stored & {remote for remote, _ in replies[ended_now:]}
        if later or store.late_answers(question):
            raise Failure(f"votes pressed after End Now stored for the question: {len(later)}")
        if program.widgets(text="Failed to end question"):
            raise Failure("\"Failed to end question\" shown")
        print(f"e2e: the lost end: the question ended on the service {time.monotonic() - began:.1f} s after the "
              f"restart; {len(replies) - ended_now} presses after End Now, none taken or stored", flush=True)
    finally:
        service.stop()


# (the check, whether the station is plugged in, the class's rate on its devices: none where every vote stored
# must be a clicker's the test cast)
SCENARIOS = {"stop": (check_stop, True, 0), "end": (check_end, False, CLASS_RATE),
             "endquiz": (check_endquiz, True, CLASS_RATE), "grade": (check_grade, False, CLASS_RATE),
             "createquiz": (check_createquiz, False, CLASS_RATE), "visibility": (check_visibility, False, CLASS_RATE)}


def scenario_run(check, mode, station, class_rate):
    def run_it(program_path, folder, log):
        with harness.program_run(program_path, folder, log, class_rate, station=station) as run:
            run.log = log
            harness.sign_in(run.program)
            program = run.program
            program.wait_visible("the dashboard", name="chooseSessionButton")
            check(run, folder, mode)
    return run_it


def lost_end_run(program_path, folder, log):
    environment = dict(votes.ENVIRONMENT, KELO_ALERTS_AUTO_ANSWER=None)
    with harness.program_run(program_path, folder, log, 0, station=True, env=environment) as run:
        run.log = log
        harness.sign_in(run.program)
        check_lost_end(run, folder)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "lostend":
        sys.argv.pop(1)
        return harness.main_of(lost_end_run, "kelo-e2e-unknown-lostend-", __doc__)
    if len(sys.argv) != 4 or sys.argv[1] not in SCENARIOS or sys.argv[2] not in ("drop", "late"):
        print(__doc__, file=sys.stderr)
        return 2
    (check, station, class_rate), mode = SCENARIOS[sys.argv.pop(1)], sys.argv.pop(1)
    return harness.main_of(scenario_run(check, mode, station, class_rate), f"kelo-e2e-unknown-{mode}-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
