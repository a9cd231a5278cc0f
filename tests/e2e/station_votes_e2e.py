#!/usr/bin/python3
"""Every vote and answer of the station counted once, end to end: through outages of every kind, at Stop, in a
quiz, and with the instructor's remote.

The same harness as live_session_e2e.py: an X server of its own, the local service (no class on devices, so that
every answer is a clicker's and can be counted), the simulated station inside the real program.

    station_votes_e2e.py poll PROGRAM   a question through three outages of the service while clickers vote
                                        (503 refusals, the service stopped and started again on the same port and
                                        store, replies held past the gateway's time-out): votes cast = shown =
                                        stored, exactly; then a question stopped while clickers still press: every
                                        vote the station took before the press counts, none after; then the remote's
                                        keys, and a key pressed under the end-session alert doing nothing
    station_votes_e2e.py quiz PROGRAM   a quiz through an outage: the quiz keeps running, the station keeps taking
                                        answers, every answer reaches the service once; SIGTERM then ends the
                                        quizzing session on the service
    station_votes_e2e.py held PROGRAM   Stop while the service holds each vote post longer than the end's wait: the
                                        instructor is asked (Stop by the remote, the alerts answered with the
                                        pointer), waits longer, then ends now, and is told how many were not counted
                                        once the service refused them as late (not before); cast = shown + told
    station_votes_e2e.py frozen PROGRAM the service freezes 10 s into a question while clickers vote; Stop at
                                        +30 s, End Now when asked; the end gets no answer until the service wakes
                                        at +90 s: the voting stays closed and the question shows as ending, no
                                        failure is told, the question ends once; cast = stored + told not counted
    station_votes_e2e.py lost PROGRAM   the service stopped (SIGSTOP) during a question; Stop, End Now, then the
                                        service killed and started again, the end lost with it: the end is sent
                                        again until the question ended there; no vote taken after Stop, no
                                        failure told, the voting never reopened
    station_votes_e2e.py signals PROGRAM  each signal the program quits on (SIGHUP first: a closed terminal) sent
                                        while clickers vote on a live question: the program exits 0, every vote
                                        the station took is stored, the session ended on the service

Outages last a few seconds, not minutes: the program's reconnect and the gateway's posting again behave the same,
and the gateway's time-out is shortened for the run (KELO_GATEWAY_POST_TIMEOUT_MS).
"""
import json
import os
import re
import signal
import sys
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

sys.path.insert(0, os.path.join(harness.ROOT, "moviraapi", "tools"))
import movira_station  # noqa: E402

OUTAGE_SECONDS = 6
POST_TIMEOUT_MS = 2000
SLOW_DELAY = 3
ENVIRONMENT = {"KELO_GATEWAY_POST_TIMEOUT_MS": str(POST_TIMEOUT_MS)}
BUTTON = {"class": "QPushButton"}


def local_switch(port, switch, **body):
    """POST /local/<switch> of the local service: "outage" or "freeze"."""
    request = urllib.request.Request(f"http://127.0.0.1:{port}/local/{switch}", method="POST",
                                     data=json.dumps(body).encode(), headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        json.load(reply)


def outage(port, **body):
    local_switch(port, "outage", **body)


class Presser:
    """Clickers pressing one after another at the station (each a new one) until stopped: [(remote, reply)]. A
    connection to the station of its own, beside the run's."""

    def __init__(self, station_path, first_student, letter, interval):
        station = movira_station.Station(station_path)
        self.replies = []
        self._done = threading.Event()

        def press():
            student = first_student
            while not self._done.is_set():
                remote = movira_station.remote_id(student)
                try:
                    reply = station.send(f"vote {remote} {letter}")
                except OSError:
                    return
                # The station is gone with the program that holds it.
                if not reply:
                    return
                self.replies.append((remote, reply))
                student += 1
                time.sleep(interval)
        self._thread = threading.Thread(target=press, daemon=True)
        self._thread.start()

    def stop(self):
        self._done.set()
        self._thread.join()
        return self.replies


class Service:
    """The run's local service, which a scenario may stop and start again on the same port and store."""

    def __init__(self, run, folder, log):
        self.run, self.folder, self.log = run, folder, log
        self.process = run.service

    def restart_after(self, seconds):
        harness.stop_group(self.process)
        time.sleep(seconds)
        port_file = os.path.join(self.folder, "service.port")
        os.remove(port_file)
        self.process = harness.start_group(
            ["/usr/bin/python3", os.path.join(harness.ROOT, "localservice", "local_service.py"), "--port",
             str(self.run.port), "--port-file", port_file, "--db", os.path.join(self.folder, "service.db"),
             "--class-rate", "0"], dict(os.environ), self.log)
        wait_for("the local service to listen again", lambda: os.path.exists(port_file))

    def stop(self):
        harness.stop_group(self.process)


class Cast:
    """The clickers' votes or answers the station took: {(remote id, quiz question or None): text}."""

    def __init__(self, station):
        self.station = station
        self.taken = {}
        self.next_student = 100

    def votes(self, count, what):
        for _ in range(count):
            remote = movira_station.remote_id(self.next_student)
            self.next_student += 1
            reply = self.station.send(f"vote {remote} a")
            if reply != "ok":
                raise Failure(f"the station refused a vote {what}: {reply}")
            self.taken[(remote, None)] = "a"

    def answers(self, clickers, number, what):
        for student in clickers:
            remote = movira_station.remote_id(student)
            reply = self.station.send(f"answer {remote} 0 {number} b")
            if reply != "ok":
                raise Failure(f"the station refused an answer {what}: {reply}")
            self.taken[(remote, number)] = "b"


def stored_votes(store, question):
    return sorted(store.all("SELECT clicker_id FROM answers WHERE question_id = ?", question))


def check_exact(store, question, cast, what):
    """Each vote the station took is stored exactly once, and nothing else."""
    expected = sorted((remote,) for remote, _ in cast.taken)
    wait_for(f"the votes {what} on the service", lambda: len(stored_votes(store, question)) >= len(expected),
             timeout=40)
    time.sleep(1.0)
    stored = stored_votes(store, question)
    if stored != expected:
        raise Failure(f"{what}: the station took {len(expected)} votes, the service stored {len(stored)} "
                      f"({len(set(stored))} clickers)")


def ride_out(program, what, began):
    """The reconnect panel shows, then goes by itself; the toolbar is back."""
    program.wait_visible(f"the reconnect panel during {what}", name="TWReconnectSessionWindow")
    wait_for(f"the program to reconnect after {what}", lambda: not program.widgets(name="TWReconnectSessionWindow")
             and program.widgets(name="pollingButton"), timeout=60)
    print(f"e2e: {what}: reconnected {time.monotonic() - began:.1f} s after it began", flush=True)


def first_question(program, store, station, what):
    """A polling session and its first question, with three votes stored: (question, cast)."""
    program.click("Start Polling Session", text="Start Polling Session", **BUTTON)
    program.click("the toolbar's POLLING button", name="pollingButton")
    program.click("the poll window's start button", name="startPollingButton")
    question, _ = wait_for("the question on the service", store.open_question)
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    cast = Cast(station)
    cast.votes(3, what)
    check_exact(store, question, cast, what)
    return question, cast


def outages_mid_poll(program, store, station, service, port):
    question, cast = first_question(program, store, station, "before the outages")

    began = time.monotonic()
    outage(port, seconds=OUTAGE_SECONDS)
    cast.votes(4, "while the service refuses with 503")
    ride_out(program, "503 refusals", began)
    check_exact(store, question, cast, "after 503 refusals")

    began = time.monotonic()
    threading.Thread(target=service.restart_after, args=(OUTAGE_SECONDS,), daemon=True).start()
    time.sleep(0.5)
    cast.votes(4, "while the service is stopped")
    ride_out(program, "a stopped service", began)
    check_exact(store, question, cast, "after the service came back")

    outage(port, seconds=OUTAGE_SECONDS, kind="slow", delay=SLOW_DELAY)
    cast.votes(4, "while the service answers late")
    time.sleep(OUTAGE_SECONDS)
    cast.votes(2, "after the outages")
    check_exact(store, question, cast, "after replies held past the time-out")

    total = len(cast.taken)
    wait_for(f"the poll window to count {total} votes", lambda: harness.vote_count(program) == total, timeout=15)
    program.click("the poll window's end button", name="endPollingButton")
    program.wait_visible("the start button after the question", name="startPollingButton")
    check_exact(store, question, cast, "after the stop")
    if harness.vote_count(program) != total:
        raise Failure(f"the poll window shows {harness.vote_count(program)} votes, {total} were cast")
    print(f"e2e: {total} votes cast through three outages; shown {total}, stored {total}", flush=True)


def stop_while_voting(program, store, station_path):
    """Clickers keep pressing while the instructor presses Stop: what the station took before counts."""
    program.click("the poll window's start button", name="startPollingButton")
    question, _ = wait_for("the second question on the service", store.open_question)
    station = movira_station.Station(station_path)   # a second connection, beside the run's own
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    presser = Presser(station_path, 700, "c", 0.03)
    time.sleep(2.0)
    program.click("the poll window's end button", name="endPollingButton")
    program.wait_visible("the start button after the question", name="startPollingButton")
    time.sleep(1.0)
    replies = presser.stop()
    taken = sorted((remote,) for remote, reply in replies if reply == "ok")
    refused = [reply for _, reply in replies if reply != "ok"]
    if not taken or not refused or any(not reply.startswith("error dropped") for reply in refused):
        raise Failure(f"expected votes taken before the stop and dropped after it: {len(taken)} taken, {refused[:3]}")
    # The stop ends the question on the service once the station's votes are in: from then on, nothing more
    # can be stored.
    wait_for("the question's end on the service", lambda: store.open_question() is None)
    stored = stored_votes(store, question)
    if stored != taken:
        raise Failure(f"the station took {len(taken)} votes before the stop, the service stored {len(stored)}")
    if store.late_answers(question):
        raise Failure("the service stored votes after the question's end")
    print(f"e2e: Stop pressed while clickers voted: {len(taken)} taken before it, all stored; "
          f"{len(refused)} pressed after it, none stored", flush=True)


def remote_keys(program, store, station):
    """Every key of the remote acts as the toolbar would; under the end-session alert, none does."""
    def press(key):
        reply = station.send("key %s %d" % (movira_station.INSTRUCTOR_REMOTE, movira_station.REMOTE_KEYS[key]))
        if reply != "ok":
            raise Failure(f"the station refused the remote's {key}: {reply}")

    def type_shown():
        reply = program.ask(cmd="property", within="pollView", property="currentText", **{"class": "QComboBox"})
        return reply.get("value") if reply.get("ok") else None

    questions = lambda: len(store.all("SELECT id FROM questions"))  # noqa: E731
    before = questions()
    press("down")
    wait_for("down to pick Short Answer", lambda: type_shown() == "Short Answer")
    press("up")
    wait_for("up to pick Multiple Choice", lambda: type_shown() == "Multiple Choice")
    press("a")
    wait_for("A to start a question", lambda: questions() == before + 1 and store.open_question())
    # The service has the question before the program has its reply; a press before that is ignored.
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    press("a")
    wait_for("A to stop it", lambda: store.open_question() is None)
    program.wait_visible("the start button after the question", name="startPollingButton")
    results = lambda: bool(program.widgets(name="TWResultsWindow"))  # noqa: E731
    shown = results()
    press("b")
    wait_for("B to toggle the results window", lambda: results() != shown)
    for key in ("c", "d", "e", "left", "right"):
        press(key)   # the highlight, the selection and the slides: the program goes on taking keys
    press("b")
    wait_for("B to toggle the results window back", lambda: results() == shown)

    program.click("the toolbar's exit button", name="exitButton")
    program.wait_visible("the end-session alert", text="End Session", **BUTTON)
    for key in ("a", "b", "down"):
        press(key)
    time.sleep(2.0)
    if questions() != before + 1 or store.open_question() or results() != shown:
        raise Failure("a key of the remote acted under the end-session alert")
    if type_shown() != "Multiple Choice":
        raise Failure(f"down changed the question type under the end-session alert: {type_shown()}")
    program.click("Don't End", text="Don't End", **BUTTON)
    press("down")
    wait_for("the remote to act again after the alert", lambda: type_shown() == "Short Answer")
    print("e2e: the remote's keys acted, and did nothing under the end-session alert", flush=True)


def check_nothing_written_down(folder, what):
    """A session whose end the service confirmed leaves nothing for the next start: no record of it as live, none
    of its votes."""
    import glob
    left = [path for pattern in ("*.livesession", "*.votejournal")
            for path in glob.glob(os.path.join(folder, "**", pattern), recursive=True)]
    if left:
        raise Failure(f"{what}: the ended session is still written down for the next start: {left}")


def refused_in_log(folder):
    """How many votes the gateway says the service refused, by the program's output."""
    with open(os.path.join(folder, "run.log"), errors="replace") as output:
        return sum(int(n) for n in re.findall(r"the service refused (\d+) votes", output.read()))


def stop_with_votes_held(program, store, station, port, folder):
    """Stop while the service holds the station's posts past the end's wait: the instructor is asked, waits
    longer once, then ends now; every vote cast is either shown (and stored) or told as not counted."""
    question, cast = first_question(program, store, station, "before the service holds the posts")
    wait_for("the poll window to count 3 votes", lambda: harness.vote_count(program) == 3, timeout=15)
    # Each post waits far longer than the end's wait (and is given up by the gateway after its time-out).
    outage(port, seconds=120, kind="held", delay=60)
    held = 4
    cast.votes(held, "while the service holds the posts")
    # Stop by the instructor's remote (the toolbar may lie over the poll window this early).
    reply = station.send("key %s %d" % (movira_station.INSTRUCTOR_REMOTE, movira_station.REMOTE_KEYS["a"]))
    if reply != "ok":
        raise Failure(f"the station refused the remote's A: {reply}")
    asked = f"{held} clicker votes have not been confirmed by the service yet."
    program.wait_visible("the question about the held votes", text=asked)
    program.click("Wait Longer", text="Wait Longer", **BUTTON)
    wait_for("the question to be gone", lambda: not program.widgets(text=asked))
    program.wait_visible("the question asked again after the longer wait", text=asked)
    if store.open_question() is None:
        raise Failure("the question ended on the service before the instructor chose to end it")
    program.click("End Now", text="End Now", **BUTTON)
    program.wait_visible("the start button after the question", name="startPollingButton")
    wait_for("the question to end on the service", lambda: store.open_question() is None)
    # Nothing is told while the posts wait for their answers: the service may still store them.
    told = f"{held} clicker votes were not counted."
    if program.widgets(text=told):
        raise Failure("votes told as not counted before the service answered them")
    outage(port, seconds=0, kind="held")
    wait_for("the service to refuse the held votes as late", lambda: refused_in_log(folder) >= held, timeout=30)
    program.wait_visible("the count of votes not counted, once the service refused them", text=told)
    program.click("OK under the count", text="OK", **BUTTON)
    stored = stored_votes(store, question)
    shown = harness.vote_count(program)
    if len(stored) != shown or shown + held != len(cast.taken) or refused_in_log(folder) != held:
        raise Failure(f"{len(cast.taken)} votes cast, {shown} shown, {len(stored)} stored, {held} told as not counted")
    print(f"e2e: Stop with {held} votes held: asked twice, ended now; {len(cast.taken)} cast = {shown} shown "
          f"+ {held} told as not counted", flush=True)


def told_not_counted(program):
    """The votes the alerts on screen tell as not counted."""
    return sum(int(m.group(1)) for text in program.texts(**{"class": "QLabel"})
               for m in [re.match(r"(\d+) clicker votes? (?:was|were) not counted\.", text)] if m)


def stop_while_frozen(program, store, station_path, port, folder):
    """Clickers vote; the service freezes 10 s into the question; Stop at +30 s, End Now when asked; the service
    wakes at +90 s. The end's request gets no answer meanwhile: the voting stays closed, the question shows as
    ending and no failure is told; once the service answers, the question ends, once."""
    program.click("Start Polling Session", text="Start Polling Session", **BUTTON)
    program.click("the toolbar's POLLING button", name="pollingButton")
    program.click("the poll window's start button", name="startPollingButton")
    began = time.monotonic()
    question, _ = wait_for("the question on the service", store.open_question)
    station = movira_station.Station(station_path)
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    presser = Presser(station_path, 1000, "b", 0.05)
    time.sleep(max(0.0, began + 10 - time.monotonic()))
    local_switch(port, "freeze", seconds=began + 90 - time.monotonic())
    print(f"e2e: the service froze {time.monotonic() - began:.1f} s into the question", flush=True)
    time.sleep(max(0.0, began + 30 - time.monotonic()))
    program.click("the poll window's end button", name="endPollingButton")
    print(f"e2e: Stop at +{time.monotonic() - began:.1f} s", flush=True)
    asked = re.compile(r"\d+ clicker votes? (?:has|have) not been confirmed by the service yet\.")
    wait_for("the question about the held votes",
             lambda: any(asked.match(t) for t in program.texts(**{"class": "QLabel"})), timeout=30)
    program.click("End Now", text="End Now", **BUTTON)
    print(f"e2e: End Now at +{time.monotonic() - began:.1f} s", flush=True)
    # Until the service wakes: no failure told, the voting closed, the question not running again.
    while time.monotonic() < began + 89:
        if program.widgets(text="Failed to end question"):
            raise Failure("the end without an answer was told as a failure")
        if " state=2 " in station.send("status"):
            raise Failure(f"the station took votes again at +{time.monotonic() - began:.1f} s")
        if program.widgets(name="startPollingButton"):
            raise Failure("the question ended before the service answered")
        if [w for w in program.widgets(name="endPollingButton") if w["enabled"]]:
            raise Failure(f"the Stop button came back at +{time.monotonic() - began:.1f} s")
        time.sleep(0.5)
    replies = presser.stop()
    program.wait_visible("the start button once the service answered", name="startPollingButton")
    print(f"e2e: the question ended at +{time.monotonic() - began:.1f} s", flush=True)
    wait_for("the question's end on the service", lambda: store.open_question() is None)
    taken = sorted(remote for remote, reply in replies if reply == "ok")
    dropped = [reply for _, reply in replies if reply != "ok"]
    if any(not reply.startswith("error dropped") for reply in dropped):
        raise Failure(f"the station refused votes oddly: {dropped[:3]}")
    # Each vote the station took is stored or, once the service refused it, told as not counted.
    wait_for("every vote cast stored or told as not counted",
             lambda: len(stored_votes(store, question)) + told_not_counted(program) >= len(taken), timeout=120)
    time.sleep(1.0)
    stored = stored_votes(store, question)
    told = told_not_counted(program)
    ends = store.one("SELECT COUNT(*) FROM questions WHERE id = ? AND end_date IS NOT NULL", question)[0]
    if store.late_answers(question):
        raise Failure("the service stored votes after the question's end")
    if sorted(r for (r,) in stored) != sorted(set(r for (r,) in stored)):
        raise Failure("a vote was stored twice")
    if len(stored) + told != len(taken) or refused_in_log(folder) != told or ends != 1:
        raise Failure(f"{len(taken)} votes cast, {len(stored)} stored, {told} told as not counted, "
                      f"{refused_in_log(folder)} refused")
    print(f"e2e: frozen at the end: {len(taken)} cast = {len(stored)} stored + {told} told as not counted; "
          f"{len(dropped)} pressed after Stop, none taken", flush=True)


def end_lost_to_a_restart(program, store, station_path, service):
    """Clickers vote; the service is stopped (SIGSTOP) 8 s into the question; Stop, End Now when asked; the end
    goes out to the stopped service, which is then killed and started again on the same port and store: the end
    never reached it. On reconnecting, the program finds the question still running there: the end is sent again
    and the question ends; meanwhile the voting stays closed (no vote taken after Stop), no failure is told, and
    no Stop button comes back."""
    program.click("Start Polling Session", text="Start Polling Session", **BUTTON)
    program.click("the toolbar's POLLING button", name="pollingButton")
    program.click("the poll window's start button", name="startPollingButton")
    began = time.monotonic()
    question, _ = wait_for("the question on the service", store.open_question)
    station = movira_station.Station(station_path)
    wait_for("the station to take votes", lambda: " state=2 " in station.send("status"))
    presser = Presser(station_path, 3000, "c", 0.05)
    time.sleep(max(0.0, began + 8 - time.monotonic()))
    os.killpg(service.process.pid, signal.SIGSTOP)
    print(f"e2e: the service stopped (SIGSTOP) {time.monotonic() - began:.1f} s into the question", flush=True)
    time.sleep(2)
    program.click("the poll window's end button", name="endPollingButton")
    stopped_at = len(presser.replies)
    print(f"e2e: Stop at +{time.monotonic() - began:.1f} s", flush=True)
    asked = re.compile(r"\d+ clicker votes? (?:has|have) not been confirmed by the service yet\.")
    wait_for("the question about the held votes",
             lambda: any(asked.match(t) for t in program.texts(**{"class": "QLabel"})), timeout=30)
    program.click("End Now", text="End Now", **BUTTON)
    ended_now = time.monotonic()
    print(f"e2e: End Now at +{ended_now - began:.1f} s", flush=True)
    time.sleep(3)
    # Killed while stopped: what it read of the end is gone with it.
    os.killpg(service.process.pid, signal.SIGKILL)
    service.process.wait()
    service.restart_after(2)
    print(f"e2e: the service killed and started again at +{time.monotonic() - began:.1f} s", flush=True)

    def watched():
        if program.widgets(text="Failed to end question"):
            raise Failure("the lost end was told as a failure")
        if " state=2 " in station.send("status"):
            raise Failure(f"the station took votes again at +{time.monotonic() - began:.1f} s")
        if [w for w in program.widgets(name="endPollingButton") if w["enabled"]]:
            raise Failure(f"the Stop button came back at +{time.monotonic() - began:.1f} s")
        return program.widgets(name="startPollingButton") and store.open_question() is None
    wait_for("the question to end on the service, the voting closed meanwhile", watched, timeout=120)
    print(f"e2e: the question ended on the service at +{time.monotonic() - began:.1f} s", flush=True)
    # A few seconds more: nothing reopens afterwards either.
    until = time.monotonic() + 5
    while time.monotonic() < until:
        if " state=2 " in station.send("status"):
            raise Failure("the station took votes again after the end")
        time.sleep(0.5)
    replies = presser.stop()
    after_stop = [reply for _, reply in replies[stopped_at:]]
    taken_after = [reply for reply in after_stop if reply == "ok"]
    if taken_after:
        raise Failure(f"{len(taken_after)} votes taken after Stop")
    if store.late_answers(question):
        raise Failure("the service stored votes after the question's end")
    ends = store.one("SELECT COUNT(*) FROM questions WHERE id = ? AND end_date IS NOT NULL", question)[0]
    if ends != 1:
        raise Failure("the question did not end on the service")
    print(f"e2e: end lost to a restart: {len(after_stop)} votes pressed after Stop, none taken; the question "
          f"ended on the service", flush=True)


def run_lost(program_path, folder, log):
    environment = dict(ENVIRONMENT, KELO_ALERTS_AUTO_ANSWER=None)
    with harness.program_run(program_path, folder, log, 0, station=True, env=environment) as run:
        service = Service(run, folder, log)
        try:
            harness.sign_in(run.program)
            end_lost_to_a_restart(run.program, run.store, os.path.join(folder, "movira.sock"), service)
        finally:
            service.stop()


def vote_through_a_signal(program_path, folder, log, number):
    """A live question with clickers pressing at the station, then the signal: the program ends with 0, every vote
    the station took is stored once, and the session has ended on the service."""
    name = signal.Signals(number).name
    os.makedirs(folder)
    with harness.program_run(program_path, folder, log, 0, station=True, env=ENVIRONMENT) as run:
        program, store, station = run.program, run.store, run.station
        harness.sign_in(program)
        question, cast = first_question(program, store, station, f"before {name}")
        session = store.session_of(question)
        presser = Presser(os.path.join(folder, "movira.sock"), 700, "c", 0.03)
        wait_for("the class to vote", lambda: sum(reply == "ok" for _, reply in presser.replies) >= 10)
        try:
            harness.end_by_signal(run.app, store, session, "polling session", number)
        finally:
            replies = presser.stop()
        taken = sorted([(remote,) for remote, _ in cast.taken]
                       + [(remote,) for remote, reply in replies if reply == "ok"])
        stored = stored_votes(store, question)
        if stored != taken:
            raise Failure(f"{name}: the station took {len(taken)} votes, the service stored {len(stored)}")
        check_nothing_written_down(folder, name)
        print(f"e2e: {name} while the class voted: {len(taken)} votes taken, all stored", flush=True)


def run_signals(program_path, folder, log):
    """SIGHUP first (a closed terminal), then every other signal the program says it quits on."""
    vote_through_a_signal(program_path, os.path.join(folder, "SIGHUP"), log, signal.SIGHUP)
    with open(os.path.join(folder, "run.log"), errors="replace") as output:
        found = re.search(r"Quitting on ((?:SIG[A-Z0-9]+)(?:, SIG[A-Z0-9]+)*)", output.read())
    if not found:
        raise Failure("the program did not say which signals it quits on")
    names = found.group(1).split(", ")
    if "SIGHUP" not in names or "SIGTERM" not in names:
        raise Failure(f"the program quits on {names} only")
    for name in names:
        if name != "SIGHUP":
            vote_through_a_signal(program_path, os.path.join(folder, name), log, signal.Signals[name])


def run_frozen(program_path, folder, log):
    environment = dict(ENVIRONMENT, KELO_ALERTS_AUTO_ANSWER=None)
    with harness.program_run(program_path, folder, log, 0, station=True, env=environment) as run:
        harness.sign_in(run.program)
        stop_while_frozen(run.program, run.store, os.path.join(folder, "movira.sock"), run.port, folder)


def run_held(program_path, folder, log):
    environment = dict(ENVIRONMENT, KELO_ALERTS_AUTO_ANSWER=None)
    with harness.program_run(program_path, folder, log, 0, station=True, env=environment) as run:
        harness.sign_in(run.program)
        stop_with_votes_held(run.program, run.store, run.station, run.port, folder)


def run_poll(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True, env=ENVIRONMENT) as run:
        service = Service(run, folder, log)
        try:
            harness.sign_in(run.program)
            outages_mid_poll(run.program, run.store, run.station, service, run.port)
            stop_while_voting(run.program, run.store, os.path.join(folder, "movira.sock"))
            remote_keys(run.program, run.store, run.station)
        finally:
            service.stop()


def run_quiz(program_path, folder, log):
    import quiz_e2e
    with harness.program_run(program_path, folder, log, 0, station=True, env=ENVIRONMENT) as run:
        program, store, station = run.program, run.store, run.station
        service = Service(run, folder, log)
        try:
            harness.sign_in(program)
            session = quiz_e2e.create_quiz(program, store)
            quiz_e2e.start_quiz(program, station)
            cast = Cast(station)
            clickers = [400, 401, 402, 403]
            cast.answers(clickers, 1, "before the outage")
            began = time.monotonic()
            outage(run.port, seconds=OUTAGE_SECONDS)
            program.wait_visible("the reconnect panel", name="TWReconnectSessionWindow")
            cast.answers(clickers, 2, "during the outage")
            wait_for("the program to reconnect", lambda: not program.widgets(name="TWReconnectSessionWindow"),
                     timeout=60)
            program.wait_visible("the quizzing toolbar after the outage", name="expandedQuizButton")
            print(f"e2e: the quiz rode out the outage, reconnected {time.monotonic() - began:.1f} s after it began",
                  flush=True)
            cast.answers(clickers, 3, "after the outage")
            questions = quiz_e2e.quiz_questions(store, session)
            expected = sorted((remote, number) for remote, number in cast.taken)

            def stored():
                rows = store.all("SELECT a.clicker_id, q.number FROM answers a JOIN questions q ON q.id = "
                                 "a.question_id WHERE q.session_id = ?", session)
                return sorted((remote, int(number)) for remote, number in rows)
            wait_for("every answer on the service", lambda: len(stored()) >= len(expected), timeout=40)
            time.sleep(1.0)
            if stored() != expected:
                raise Failure(f"the station took {len(expected)} answers, the service stored {stored()}")
            if len(questions) != quiz_e2e.QUESTIONS:
                raise Failure(f"the quiz has {len(questions)} questions")
            with open(os.path.join(folder, "run.log")) as output:
                if "Could not create Quizzing session" in output.read():
                    raise Failure("the program said the quizzing session could not be created")
            print(f"e2e: {len(expected)} quiz answers cast before, during and after the outage, each stored once",
                  flush=True)

            harness.end_by_signal(run.app, store, session, "quizzing session")
            check_nothing_written_down(folder, "the quizzing session ended by SIGTERM")
        finally:
            service.stop()


def main():
    scenarios = {"poll": run_poll, "quiz": run_quiz, "held": run_held, "frozen": run_frozen, "lost": run_lost,
                 "signals": run_signals}
    if len(sys.argv) != 3 or sys.argv[1] not in scenarios:
        print(__doc__, file=sys.stderr)
        return 2
    scenario = sys.argv.pop(1)
    return harness.main_of(scenarios[scenario], f"kelo-e2e-votes-{scenario}-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
