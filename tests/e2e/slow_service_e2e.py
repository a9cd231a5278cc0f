#!/usr/bin/python3
"""A slow or silent service met as a user meets it: told, never undone, never hammered.

The same harness as live_session_e2e.py and unknown_outcome_e2e.py: an X server of its own with its window manager,
the local service with its simulated class, the simulated station inside the real program, used through the pointer
and the keyboard, alerts on screen (answered with the pointer, not unattended).

    slow_service_e2e.py quit PROGRAM    a question runs while clickers vote; the service answers every request 20 s
                                        late; Stop, and Ctrl+Q 2 s later: the quit question, then "The service has
                                        not confirmed what KELO sent as it quits." with Wait Longer and Quit Anyway;
                                        Wait Longer once (asked again, or the program ends once all is confirmed),
                                        then Quit Anyway: the program ends, its log says "not confirmed", never
                                        "dropped"; the next start on the same data: every vote cast stored once,
                                        the question and the session ended
    slow_service_e2e.py quitheld PROGRAM  the same, with the station's vote posts also taken only after Quit's
                                        wait: the votes are kept and the session left open as the program quits;
                                        the next start sends them, ends the session and says so
    slow_service_e2e.py block PROGRAM   a student blocked in the course's roster (the program has one roster, in the
                                        dashboard, greyed while a change is unsettled) and unblocked as soon as it
                                        lets the instructor, each change meeting the service dropping its replies for
                                        1.2 s: unblocked on the service and in the roster, nothing told as failed
    slow_service_e2e.py launch PROGRAM  the program started with a one-time sign-in link (as the updater hands it on)
                                        while the service drops its replies: the service looks the token up once,
                                        the program never sends it again and says the link works only once and how
                                        to go on; e-mail and password then sign in
    slow_service_e2e.py grade PROGRAM   points typed under an answer in the results window while the service drops
                                        its replies for 30 s: the re-sends thin out (each gap at least about half
                                        the one before, the later ones longer than the first), the grade stored
                                        once, nothing told as failed
"""
import json
import os
import re
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
import station_votes_e2e as votes  # noqa: E402
import unknown_outcome_e2e as unknown  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

BUTTON = {"class": "QPushButton"}
ON_SCREEN = {"KELO_ALERTS_AUTO_ANSWER": None}
NOT_CONFIRMED = "The service has not confirmed what KELO sent as it quits."
RESUMED = "A session left open when KELO last quit has ended."
# The service answers each request this late, longer than Quit waits for it (4 s).
LATE_DELAY = 20
# What a sign-in window would say of a link it took as refused.
FAILED_SIGN_IN = re.compile(r"unknown|used sign-in token|error occurred", re.IGNORECASE)
# In the held walk each vote post of the station waits this long before the service takes it: past Quit's wait.
HELD_DELAY = 30
# The slow service's switches are on for longer than any run, and switched off by the walk.
SLOW_UNTIL_ENDED = 1800
# How long the service drops its replies around a block or an unblock in the roster.
DROP_BLOCKING = 1.2
# How long the service drops every reply after points are typed: long enough for five or six sends to show their
# gaps growing.
DROP_GRADE = 30


def output(folder):
    with open(os.path.join(folder, "run.log"), errors="replace") as log:
        return log.read()


def shown_text(program, text):
    return any(text in shown for shown in program.texts(**{"class": "QLabel"}))


def button_starting(program, prefix):
    """The text of a shown button whose title starts with prefix, or None."""
    for widget in program.widgets(**BUTTON):
        if widget.get("text", "").startswith(prefix):
            return widget["text"]
    return None


def check_quit(run, folder, held):
    """Ctrl+Q 2 s after Stop with the service answering 20 s late (and, when held, taking the station's vote posts
    only after Quit's wait): told, Wait Longer once, Quit Anyway; then the next start."""
    program, store, station = run.program, run.store, run.station
    question = unknown.start_poll(program, store)
    session = store.session_of(question)
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    cast = votes.Cast(station)
    cast.votes(3, "before the service slows down")
    votes.check_exact(store, question, cast, "before the service slows down")
    # On until the program has gone, however long a busy machine takes to get there: the test ends them.
    votes.local_switch(run.port, "late", seconds=SLOW_UNTIL_ENDED, delay=LATE_DELAY)
    if held:
        votes.outage(run.port, seconds=SLOW_UNTIL_ENDED, kind="held", delay=HELD_DELAY)
    cast.votes(4, "with the service slow")
    program.click("the poll window's end button", name="endPollingButton")
    time.sleep(2)  # the instructor's pace: Ctrl+Q two seconds after Stop
    if not run.alive():
        raise Failure("the program ended by itself after Stop")
    program.key("Ctrl+Q 2 s after Stop", "ctrl+q")
    quit_button = wait_for("the quit question", lambda: button_starting(program, "Quit"))
    print(f"e2e: Ctrl+Q asked: {[t for t in program.texts(**{'class': 'QLabel'}) if 'Quit' in t]}", flush=True)
    program.click("the quit question's Quit", text=quit_button, **BUTTON)
    asked = time.monotonic()
    told_not_confirmed(program, "the quit")
    print(f"e2e: told {time.monotonic() - asked:.1f} s after the quit", flush=True)
    program.click("Wait Longer", text="Wait Longer", **BUTTON)
    # Waiting longer ends the program as soon as the service confirms everything, or asks again.
    wait_for("the question to go after Wait Longer", lambda: gone_or(run, lambda: not shown_text(
        program, NOT_CONFIRMED)))
    wait_for("the question asked again, or the program's end", lambda: gone_or(run, lambda: shown_text(
        program, NOT_CONFIRMED)), timeout=40)
    if run.alive():
        print(f"e2e: asked again {time.monotonic() - asked:.1f} s after the quit; Quit Anyway", flush=True)
        program.click("Quit Anyway", text="Quit Anyway", **BUTTON)
    code = run.app.wait()   # a program that hangs is ended by the test's time-out
    if code != 0:
        raise Failure(f"the program ended with {code} after the quit")
    text = output(folder)
    said_dropped = [line for line in text.splitlines() if "dropped" in line and "local service" not in line]
    if said_dropped:
        raise Failure("the quit log says a change was dropped: " + "; ".join(said_dropped))
    if "not confirmed" not in text:
        raise Failure("the quit log does not say what was not confirmed")
    left_open = not store.session_ended(session)
    print(f"e2e: the program ended; on the service the question is "
          f"{'ended' if unknown.ended_at(store, 'questions', question) else 'open'}, the session "
          f"{'open' if left_open else 'ended'}", flush=True)
    if held and not left_open:
        raise Failure("the session ended on the service before its held votes: the walk proved nothing")
    votes.local_switch(run.port, "late", seconds=0)
    if held:
        votes.outage(run.port, seconds=0, kind="held", delay=HELD_DELAY)
    next_start(run, folder, question, cast, told=left_open)


def gone_or(run, condition):
    """True once the program has ended, or when the condition holds while it runs."""
    try:
        return not run.alive() or condition()
    except (Failure, OSError):
        if run.alive():
            raise
        return True


def told_not_confirmed(program, what):
    wait_for(f"the program to say the service has not confirmed what it sent, after {what}",
             lambda: shown_text(program, NOT_CONFIRMED), timeout=30)
    told = [t for t in program.texts(**{"class": "QLabel"}) if "Still waiting for" in t]
    print(f"e2e: {NOT_CONFIRMED} {told}", flush=True)


def next_start(run, folder, question, cast, told):
    """The program started again on the same data: the session it found open (told) ended after its kept votes,
    and told so; every vote cast stored once."""
    store = run.store
    session = store.session_of(question)
    control = os.path.join(folder, "control-next.sock")
    env = harness.program_environment(folder, run.port, control, os.path.join(folder, "movira-next.sock"),
                                      run.display)
    env.pop("KELO_ALERTS_AUTO_ANSWER", None)
    app = harness.start_group([run.program_path], env, run.log)
    second = harness.Program(control, run.display)
    try:
        second.connect(lambda: app.poll() is None)
        harness.sign_in(second)
        if told:
            wait_for("the next start to tell what it did with the session it found open",
                     lambda: shown_text(second, RESUMED), timeout=60)
            print(f"e2e: the next start told: {RESUMED} "
                  f"{[t for t in second.texts(**{'class': 'QLabel'}) if 'clicker votes' in t]}", flush=True)
            second.click("OK under what the next start told", text="OK", **BUTTON)
        second.wait_visible("the dashboard at the next start", name="chooseSessionButton")
        if not store.session_ended(session):
            raise Failure("the session is still open on the service after the next start")
        if store.open_question() is not None:
            raise Failure("a question still runs on the service after the next start")
        votes.check_exact(store, question, cast, "after the next start")
        if store.late_answers(question):
            raise Failure("votes stored after the question's end")
        second.close()
        print(f"e2e: every one of the {len(cast.taken)} votes cast is stored once; the question and the session "
              f"ended", flush=True)
    finally:
        harness.stop_group(app)


def check_block(run, folder):
    """A student blocked in the roster and unblocked as soon as the roster lets the instructor, each change meeting
    the service dropping its replies for 1.2 s: unblocked on the service and in the roster, nothing told as failed,
    and the older block never lands after the unblock."""
    import courses_e2e as courses
    program, store = run.program, run.store
    courses.select_course(program, "activeCoursesTable", courses.CONFLICT_COURSE)
    program.click("the course's Roster button", text="Roster", **BUTTON)
    roster = {"name": "tableView", "within": "rosterView"}
    rows = wait_for("the roster", lambda: courses.table_rows(program, **roster))
    student = next(r[courses.NAME_COLUMN] for r in rows if "," in r[courses.NAME_COLUMN] and r[-1] == "Active")
    last, first = student.split(", ")

    def blocked():
        return store.one("SELECT blocked FROM students WHERE first_name = ? AND last_name = ?", first, last)[0]

    def listed():
        return student in [r[courses.NAME_COLUMN] for r in courses.table_rows(program, **roster)]

    def dropped_click(what, text):
        program._place(what, {"name": "activateRemoveButton", "text": text})
        votes.local_switch(run.port, "drop", seconds=DROP_BLOCKING)
        program.click(what, name="activateRemoveButton", text=text)
        return time.monotonic()
    courses.click_row(program, "the active students", student, courses.CHECK, **roster)
    removed = dropped_click("Remove", "Remove")
    # The roster lists the student as removed at once, while the block is still being sent, and takes the unblock
    # then: it comes as soon as a user can make it, and the last click wins on the service.
    program.wait_visible("the roster's tabs", name="activeAndRemovedStudentsTabView")
    program.click_cell("the removed students' tab", 1, name="activeAndRemovedStudentsTabView")
    wait_for(f"{student} among the removed students", listed, timeout=60)
    courses.click_row(program, "the removed students", student, courses.CHECK, **roster)
    activated = dropped_click("Activate", "Activate")
    print(f"e2e: Activate {activated - removed:.1f} s after Remove", flush=True)
    wait_for(f"the service to unblock {student}", lambda: blocked() == 0, timeout=60)
    wait_for(f"{student} to leave the removed students", lambda: not listed())

    def unblocked():
        return None if blocked() == 0 else f"{student} is blocked again on the service"
    unknown.watch("after the unblock", 5, [unblocked, unknown.no_failure_told(program, folder, "the unblock")])
    left = unknown.withheld(folder, "drop")
    if not any("/block/" in r for r in left) or not any("/unblock/" in r for r in left):
        raise Failure(f"the block and the unblock did not both meet the drop: {left}")
    program.click_cell("the active students' tab", 0, name="activeAndRemovedStudentsTabView")
    wait_for(f"{student} among the active students again", listed)
    print(f"e2e: {student} blocked and unblocked through dropped replies ({sorted(set(left))}): unblocked on the "
          f"service and in the roster, nothing told as failed", flush=True)


def launch_link(port):
    """A one-time sign-in link of the seeded instructor, as the course page makes it, and the service dropping its
    replies from before the program starts until the test ends it: the program's first requests meet it."""
    sys.path.insert(0, os.path.join(harness.ROOT, "tests", "localservice"))
    from local_service_test import signed_headers

    def call(method, path, body, headers):
        request = urllib.request.Request(f"http://127.0.0.1:{port}/{path}", method=method, data=body, headers=headers)
        with urllib.request.urlopen(request, timeout=10) as reply:
            return json.load(reply)
    account = json.dumps({"email": harness.EMAIL, "password": harness.PASSWORD}).encode()
    credentials = call("PUT", "vantry/v2/account/login", account, {"Content-Type": "text/json"})
    token = call("POST", "vantry/v1/account/autologintoken", b"{}",
                 signed_headers(credentials, "POST", b"{}", "text/json"))["token"]
    votes.local_switch(port, "drop", seconds=60)
    # As the updater hands a link on to the program it starts: straight to the sign-in, whose look-up is then the
    # first request (the update check of a start from the browser would meet the drop first).
    return [f"keloLaunchArgs:updated:login:{token}"]


def looked_up(folder):
    return re.findall(r"local service: web-launch token looked up: (.*)", output(folder))


def check_launch(run, folder):
    """The program started by a one-time sign-in link while the service drops its replies: the look-up goes out
    once, its answer lost; the sign-in window says the link works only once and how to go on, and the program never
    sends the token again; e-mail and password then sign in."""
    program = run.program
    wait_for("the look-up of the link's token on the service", lambda: looked_up(folder), timeout=60)
    votes.local_switch(run.port, "drop", seconds=0)
    told = wait_for("the sign-in window to say what became of the link", lambda: [
        t for t in program.texts(name="errorLabel") if "only once" in t], timeout=60)
    print(f"e2e: the sign-in window says: {told[0]}", flush=True)
    lost = [r for r in unknown.withheld(folder, "drop") if "autologintoken" in r]
    if len(lost) != 1:
        raise Failure(f"the service dropped the look-up's answer {len(lost)} times: {lost}")
    if FAILED_SIGN_IN.search(told[0]):
        raise Failure(f"the sign-in window blames the link: {told[0]}")
    harness.sign_in(program)
    program.wait_visible("the dashboard after signing in with e-mail and password", name="chooseSessionButton")
    if looked_up(folder) != ["taken"] or "/v1/account/autologin " in output(folder):
        raise Failure(f"the link's token was sent again: the service looked it up {looked_up(folder)}")
    print("e2e: the link's token looked up once (its answer dropped), never sent again; e-mail and password "
          "signed in", flush=True)


def withheld_at(folder, request):
    """The times of day (seconds) at which the service dropped the reply to requests whose line names request."""
    times = []
    for line in output(folder).splitlines():
        found = re.search(r"local service: (.*) carried out; \w+ closed unanswered at (\d+):(\d+):([\d.]+)", line)
        if found and request in found.group(1):
            hours, minutes, seconds = found.group(2, 3, 4)
            times.append(int(hours) * 3600 + int(minutes) * 60 + float(seconds))
    # A run past midnight goes on counting.
    return [t + 86400 if t < times[0] else t for t in times]


def check_grade(run, folder):
    """Points typed under an answer in the results window while the service drops every reply for 30 s: the sends
    of the grade thin out (each gap at least about half the one before, the later ones longer than the first), the
    grade is stored once, nothing is told as failed."""
    import grades_e2e
    program, store = run.program, run.store
    question = unknown.ask_and_stop(program, store)
    program.click("the toolbar's RESULTS button", name="resultsButton")
    program.wait_visible("the results window's chart", within=unknown.RESULTS_WINDOW, **{"class": "TWGraphView"})
    program.type("B's points under the chart", "3", replace=True, name="answerScoreField_b",
                 within=unknown.RESULTS_WINDOW)
    votes.local_switch(run.port, "drop", seconds=DROP_GRADE)
    dropped_from = time.monotonic()
    program.key("Return in B's points", "Return")
    wait_for("B's points on the service", lambda: grades_e2e.stored_points(store, question).get("b") == 3.0)

    def kept():
        shown = program.texts(name="answerScoreField_b", within=unknown.RESULTS_WINDOW)
        return f"the field under B shows {shown[0]!r}, not the 3 typed" if shown and shown[0] != "3" else None
    # Through the drop's 30 s; then the first send after it is answered.
    unknown.watch("while the service drops every reply", DROP_GRADE - (time.monotonic() - dropped_from),
                  [kept, unknown.no_failure_told(program, folder, "the points")])
    wait_for("the program to learn the grade was taken", lambda: not sending(program), timeout=60)
    sends = withheld_at(folder, "/question/grade/update/")
    gaps = [round(b - a, 2) for a, b in zip(sends, sends[1:])]
    print(f"e2e: the grade was sent {len(sends)} times into the drop; the gaps between them (s): {gaps}", flush=True)
    if len(gaps) < 3:
        raise Failure(f"the grade met the drop {len(sends)} times: too few to see the re-sends thin out")
    shrunk = [(a, b) for a, b in zip(gaps, gaps[1:]) if b < a / 2 - 0.1]
    if shrunk or not all(g > gaps[0] for g in gaps[2:]):
        raise Failure(f"the re-sends do not thin out: gaps {gaps}")
    entries = [e for e in grade_entries(store, question) if str(e["answerKey"]).lower() == "b"]
    if len(entries) != 1 or float(entries[0]["answerScore"]) != 3.0:
        raise Failure(f"the service holds B's points as {entries}")
    fault = kept() or unknown.no_failure_told(program, folder, "the points")()
    if fault:
        raise Failure(fault)
    print("e2e: B's 3 points stored once and still shown, nothing told as failed", flush=True)


def grade_entries(store, question):
    return json.loads(store.one("SELECT answer_scoring FROM questions WHERE id = ?", question)[0] or "[]")


def sending(program):
    return [t for t in program.texts(**{"class": "QLabel"}) if "Still sending" in t]


# (the check, whether the station is plugged in, the class's rate on its devices, the program's environment, the
# program's arguments as a function of the service's port)
SCENARIOS = {"quit": (lambda run, folder: check_quit(run, folder, False), True, 0, ON_SCREEN),
             "quitheld": (lambda run, folder: check_quit(run, folder, True), True, 0, ON_SCREEN),
             "block": (check_block, False, 0, ON_SCREEN),
             "launch": (check_launch, False, 0, ON_SCREEN, launch_link),
             "grade": (check_grade, False, unknown.CLASS_RATE, ON_SCREEN)}


def scenario_run(check, station, class_rate, env, args=None):
    def run_it(program_path, folder, log):
        with harness.program_run(program_path, folder, log, class_rate, station=station, env=env,
                                 args=args or (lambda port: ())) as run:
            run.log, run.program_path = log, program_path
            if args is None:
                harness.sign_in(run.program)
                run.program.wait_visible("the dashboard", name="chooseSessionButton")
            check(run, folder)
    return run_it


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    name = sys.argv.pop(1)
    return harness.main_of(scenario_run(*SCENARIOS[name]), f"kelo-e2e-slow-{name}-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
