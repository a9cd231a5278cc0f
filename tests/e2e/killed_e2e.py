#!/usr/bin/python3
"""An end the program does not choose loses nothing the class pressed: the station's votes are on the disk before
they go out, and the live session is written down while it is open.

The same harness as live_session_e2e.py and station_votes_e2e.py: an X server of its own, the local service (no
class on devices, so that every answer is a clicker's and can be counted), the simulated station inside the real
program.

    killed_e2e.py kill PROGRAM  a live question; clickers vote while the service holds each vote post (the "held"
                                outage); once the program says every vote is written down, it is killed (SIGKILL)
                                with the posts unanswered. The next start, signed in as the same instructor, sends
                                every vote the service had not answered, ends the question and the session on the
                                service and says so: cast = stored, each vote once; nothing of the run left behind
    killed_e2e.py torn PROGRAM  the same, with a record torn by a power cut appended to the votes on the disk: it is
                                skipped with a line in the log; the rest is as above
    killed_e2e.py piled PROGRAM a live question; the service refuses every vote post (503, its socket dropped), so
                                the vote thread re-sends one batch while the class's later votes pile up in memory,
                                in no batch; once the program says each vote is written down as taken, it is killed
                                (SIGKILL). The next start sends them all once: cast = stored, as above
"""
import glob
import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
import station_votes_e2e as votes  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

BUTTON = {"class": "QPushButton"}
TOLD = "A session that was live when KELO ended has been ended."
# The class's votes cast while the first held post waits: the vote thread takes them as its next pass.
HELD_VOTES = 40
# The first held post waits this long before the service takes it: longer than the class takes to cast its votes.
FIRST_HELD = 20
# Each later vote post waits this long before the service looks at it: far past the kill and the next start.
HELD_DELAY = 600
# The class's votes cast while the vote thread re-sends a refused batch: they wait in memory, in no batch.
PILED_VOTES = 40
# A post waits for its reply as long as the service holds it: the vote thread takes its next pass once the first
# post is answered, not at a time-out.
ENVIRONMENT = {"KELO_GATEWAY_POST_TIMEOUT_MS": str(HELD_DELAY * 1000)}


def output(folder):
    with open(os.path.join(folder, "run.log"), errors="replace") as log:
        return log.read()


def written_down(folder, session):
    """How many votes of the session the gateway says it wrote down before their post."""
    return sum(int(n) for n in re.findall(
        r"(\d+) votes of session %s written down before their post" % re.escape(session), output(folder),
        re.IGNORECASE))


def taken_down(folder, session):
    """How many votes of the session the gateway says it wrote down as the station handed them over."""
    return sum(int(n) for n in re.findall(
        r"(\d+) votes of session %s written down as the station handed them over" % re.escape(session),
        output(folder), re.IGNORECASE))


def kept_files(folder):
    return sorted(path for pattern in ("*.livesession", "*.keptvotes", "*.votejournal")
                  for path in glob.glob(os.path.join(folder, "**", pattern), recursive=True))


def shown_text(program, text):
    return any(text in shown for shown in program.texts(**{"class": "QLabel"}))


def killed_while_posting(program_path, folder, log, torn):
    with harness.program_run(program_path, folder, log, 0, station=True, env=ENVIRONMENT) as run:
        program, store, station = run.program, run.store, run.station
        harness.sign_in(program)
        question, cast = votes.first_question(program, store, station, "before the service holds the posts")
        session = store.session_of(question)
        if not any(path.endswith(".livesession") for path in kept_files(folder)):
            raise Failure("the live session is not written down while it is open")
        # A first post held a while, the class's votes queued behind it meanwhile; then every later post held for
        # good: the votes leave in one pass, written down, whose post the service holds when the kill comes.
        votes.outage(run.port, seconds=HELD_DELAY * 2, kind="held", delay=FIRST_HELD)
        cast.votes(1, "while the service holds the posts")
        wait_for("the first held vote to be written down", lambda: written_down(folder, session) == 4, timeout=30)
        cast.votes(HELD_VOTES - 1, "behind the first held post")
        votes.outage(run.port, seconds=HELD_DELAY * 2, kind="held", delay=HELD_DELAY)
        if written_down(folder, session) != 4:
            raise Failure("the service took the first held post before the class had voted: nothing proved")
        wait_for("every vote taken to be written down", lambda: written_down(folder, session) == len(cast.taken),
                 timeout=FIRST_HELD + 30)
        os.kill(run.app.pid, signal.SIGKILL)
        code = run.app.wait()
        if code != -signal.SIGKILL:
            raise Failure(f"the program ended with {code}, not by the kill")
        stored = len(votes.stored_votes(store, question))
        if store.session_ended(session) or stored != 4:
            raise Failure(f"the kill came too late to prove anything: {stored} votes stored, the session "
                          f"{'ended' if store.session_ended(session) else 'open'}")
        print(f"e2e: killed with {len(cast.taken) - stored} votes in posts the service holds; the session open",
              flush=True)
        journals = [path for path in kept_files(folder) if path.endswith(".votejournal")]
        if len(journals) != 1:
            raise Failure(f"expected the votes of one session on the disk, found {journals}")
        if torn:
            # What a power cut leaves of a record being written: no line feed, no end.
            with open(journals[0], "ab") as journal:
                journal.write(b'\n{"batch":"torn-1","sessionId":"%s","server":"127.0.0.1:1","vo' % session.encode())
        # The held posts still wait in the service; a second post of the same batch is stored once.
        votes.outage(run.port, seconds=0, kind="held")
        next_start(run, program_path, folder, log, question, cast, held=len(cast.taken) - stored)
        if torn and "has a record that is not whole" not in output(folder):
            raise Failure("the torn record was not said in the log")


def killed_with_votes_piled_up(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0, station=True, env=ENVIRONMENT) as run:
        program, store, station = run.program, run.store, run.station
        harness.sign_in(program)
        question, cast = votes.first_question(program, store, station, "before the service refuses the posts")
        session = store.session_of(question)
        stored = len(votes.stored_votes(store, question))
        # Refused for far longer than the run: the vote thread re-sends the batch of the first vote cast now, and
        # takes no other pass meanwhile.
        votes.outage(run.port, seconds=HELD_DELAY * 2)
        cast.votes(1, "while the service refuses the posts")
        wait_for("the refused vote's batch to be written down",
                 lambda: written_down(folder, session) == stored + 1, timeout=30)
        cast.votes(PILED_VOTES, "behind the refused post")
        wait_for("every vote taken to be written down as taken",
                 lambda: taken_down(folder, session) == len(cast.taken), timeout=60)
        if written_down(folder, session) != stored + 1:
            raise Failure("the vote thread batched the piled votes before the kill: nothing proved")
        os.kill(run.app.pid, signal.SIGKILL)
        code = run.app.wait()
        if code != -signal.SIGKILL:
            raise Failure(f"the program ended with {code}, not by the kill")
        if store.session_ended(session) or len(votes.stored_votes(store, question)) != stored:
            raise Failure("the service took votes during the outage: nothing proved")
        print(f"e2e: killed with {len(cast.taken) - stored} votes not stored, {PILED_VOTES} of them in no batch",
              flush=True)
        votes.outage(run.port, seconds=0)
        next_start(run, program_path, folder, log, question, cast, held=len(cast.taken) - stored)


def next_start(run, program_path, folder, log, question, cast, held):
    """The program started again on the same data by the same instructor: every vote the service had not answered
    sent once, the question and the session ended, and said so."""
    store = run.store
    session = store.session_of(question)
    control = os.path.join(folder, "control-next.sock")
    env = harness.program_environment(folder, run.port, control, os.path.join(folder, "movira-next.sock"),
                                      run.display)
    env.update(ENVIRONMENT)
    env.pop("KELO_ALERTS_AUTO_ANSWER", None)
    app = harness.start_group([program_path], env, log)
    second = harness.Program(control, run.display)
    try:
        second.connect(lambda: app.poll() is None)
        harness.sign_in(second)
        wait_for("the next start to tell what it did with the session that was live",
                 lambda: shown_text(second, TOLD), timeout=60)
        told = [t for t in second.texts(**{"class": "QLabel"}) if "clicker votes" in t]
        print(f"e2e: the next start told: {TOLD} {told}", flush=True)
        if not any(f"Its {held} clicker votes" in text for text in told):
            raise Failure(f"the next start did not say it sent the {held} votes the service had not confirmed")
        second.click("OK under what the next start told", text="OK", **BUTTON)
        if not store.session_ended(session):
            raise Failure("the session is still open on the service after the next start")
        if store.open_question() is not None:
            raise Failure("a question still runs on the service after the next start")
        # Told only once the session ended, after its votes: they are all there by now, each once.
        expected = sorted((remote,) for remote, _ in cast.taken)
        stored = votes.stored_votes(store, question)
        if stored != expected:
            raise Failure(f"the station took {len(expected)} votes, the service stored {len(stored)} "
                          f"({len(set(stored))} clickers)")
        if store.late_answers(question):
            raise Failure("votes stored after the question's end")
        wait_for("nothing of the session left on the disk", lambda: not kept_files(folder))
        second.close()
        print(f"e2e: every one of the {len(cast.taken)} votes cast is stored once; the question and the session "
              f"ended; nothing left on the disk", flush=True)
    finally:
        harness.stop_group(app)


def run_kill(program_path, folder, log):
    killed_while_posting(program_path, folder, log, torn=False)


def run_torn(program_path, folder, log):
    killed_while_posting(program_path, folder, log, torn=True)


def main():
    scenarios = {"kill": run_kill, "torn": run_torn, "piled": killed_with_votes_piled_up}
    if len(sys.argv) != 3 or sys.argv[1] not in scenarios:
        print(__doc__, file=sys.stderr)
        return 2
    # Ended from outside (SIGTERM): the runs' clean-ups end what they started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    scenario = sys.argv.pop(1)
    return harness.main_of(scenarios[scenario], f"kelo-e2e-killed-{scenario}-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
