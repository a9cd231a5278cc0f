#!/usr/bin/python3
"""How long the program takes to end on SIGTERM (as the desktop sends it at log-out), end to end: the real
program on an X server of its own with the local service and the simulated station, brought to each case's
state through the X server as a user brings it (the harness of tests/e2e), then SIGTERM.

    bench/end_on_signal.py [--runs N] PROGRAM [BEFORE_PROGRAM]

Cases:
  a. signed in, on the dashboard, no session;
  b. a live polling session with an open question (the station taking votes);
  c. the same during an outage of the service (its session sockets dropped and refused, vote posts refused),
     the reconnect panel shown.

Each run starts everything afresh, sends SIGTERM and takes the wall time from the signal to the process's end,
its exit code, and whether the session has ended on the service once the process is gone. With a second program,
the runs alternate between the two (before, after, after, before, ...), so that both are measured in one run on
one machine; both run against the local service of this tree. Prints, per case and program, the minimum, median
and maximum time in seconds, the exit codes, and in how many runs the session ended on the service. A run whose
program has not ended 30 s after the signal is killed and counted as "timeout"; a run that could not reach its
case's state is counted as failed, and why is printed.
"""
import argparse
import collections
import os
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import desktop  # noqa: E402
import live_session_e2e as e2e  # noqa: E402
import outage_e2e  # noqa: E402

# Past this a program that has not ended is taken as hung.
END_LIMIT = 30.0
# Long enough to outlast the run: the service stays away until the program has ended.
OUTAGE_SECONDS = 600


def signed_in(run):
    e2e.sign_in(run.program)
    run.program.wait_visible("the dashboard", text="Start Polling Session", **{"class": "QPushButton"})
    return None


def open_question(run):
    """A polling session of the first course with a question the station takes votes for; its session's id."""
    outage_e2e.start_polling(run.program)
    run.program.click("the poll window's start button", name="startPollingButton")
    question, _ = e2e.wait_for("the question on the service", run.store.open_question)
    e2e.wait_for("the station to take votes", lambda: " state=2 " in run.station.send("status"))
    return run.store.session_of(question)


def open_question_in_outage(run):
    session = open_question(run)
    outage_e2e.start_outage(run.port, OUTAGE_SECONDS)
    run.program.wait_visible("the reconnect panel", name="TWReconnectSessionWindow")
    return session


CASES = [
    ("a", "signed in, no session", signed_in),
    ("b", "live session, open question", open_question),
    ("c", "live session, outage", open_question_in_outage),
]


def end_by_signal(app):
    """SIGTERM; (seconds from the signal to the process's end, or None past the limit; its exit code)."""
    # The process's pidfd turns readable as it ends: its end is seen at once, not at the next poll.
    pidfd = os.pidfd_open(app.pid)
    try:
        signalled = time.monotonic()
        os.kill(app.pid, signal.SIGTERM)
        ready, _, _ = select.select([pidfd], [], [], END_LIMIT)
        ended = time.monotonic()
    finally:
        os.close(pidfd)
    if not ready:
        os.killpg(app.pid, signal.SIGKILL)
        app.wait()
        return None, "timeout"
    return ended - signalled, app.wait()


def measure(program_path, bring):
    """One run of a case: (seconds or None, exit code, the session ended on the service or None with no session),
    or raises on a run that could not reach the case's state."""
    with tempfile.TemporaryDirectory(prefix="kelo-end-") as folder:
        log_path = os.path.join(folder, "run.log")
        with open(log_path, "w") as log:
            try:
                with e2e.program_run(program_path, folder, log, 0, station=True) as run:
                    session = bring(run)
                    seconds, code = end_by_signal(run.app)
                    ended = run.store.session_ended(session) if session is not None else None
                    return seconds, code, ended
            except (e2e.Failure, OSError, desktop.DesktopError) as failure:
                log.flush()
                with open(log_path, errors="replace") as output:
                    tail = output.read()[-4000:]
                raise RuntimeError(f"{failure}\n--- the run's output (its end) ---\n{tail}") from None


def counted(values):
    """'0 x5' or '0 x4, timeout x1'."""
    return ", ".join(f"{value} x{count}" for value, count in collections.Counter(map(str, values)).items()) or "-"


def print_table(programs, results, failures):
    for name, path in programs:
        print(f"{name}: {path}")
    print(f"{'case':<36} {'program':<8} {'runs':>4} {'min s':>7} {'median s':>8} {'max s':>7}  "
          f"{'exit codes':<22} {'session ended':<13} failed")
    for key, what, _ in CASES:
        for name, _ in programs:
            rows = results[(key, name)]
            times = [seconds for seconds, _, _ in rows if seconds is not None]
            figures = (f"{min(times):7.3f} {statistics.median(times):8.3f} {max(times):7.3f}" if times
                       else f"{'-':>7} {'-':>8} {'-':>7}")
            sessions = [ended for _, _, ended in rows if ended is not None]
            ended = f"{sum(sessions)}/{len(sessions)}" if sessions else "-"
            print(f"{key + '. ' + what:<36} {name:<8} {len(rows):>4} {figures}  {counted(c for _, c, _ in rows):<22} "
                  f"{ended:<13} {failures[(key, name)]}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5, help="runs of each case and program (default 5)")
    parser.add_argument("program", help="the program (the build after the change)")
    parser.add_argument("before", nargs="?", help="the build before the change, measured in the same run")
    options = parser.parse_args()
    if options.before:
        programs = [("before", os.path.abspath(options.before)), ("after", os.path.abspath(options.program))]
    else:
        programs = [("program", os.path.abspath(options.program))]
    for _, path in programs:
        if not os.access(path, os.X_OK):
            parser.error(f"{path} is not a program")

    results = collections.defaultdict(list)
    failures = collections.Counter()
    for number in range(options.runs):
        # before, after, after, before, ...: neither build always runs first or on a machine just warmed.
        order = programs if number % 2 == 0 else programs[::-1]
        for key, what, bring in CASES:
            for name, path in order:
                try:
                    seconds, code, ended = measure(path, bring)
                except RuntimeError as failure:
                    failures[(key, name)] += 1
                    print(f"run {number + 1}, case {key}, {name}: FAILED: {failure}", file=sys.stderr, flush=True)
                    continue
                results[(key, name)].append((seconds, code, ended))
                shown = f"{seconds:.3f} s" if seconds is not None else f"no end within {END_LIMIT:g} s"
                print(f"run {number + 1}, case {key}, {name}: {shown}, exit {code}"
                      + ("" if ended is None else f", session ended on the service: {'yes' if ended else 'no'}"),
                      file=sys.stderr, flush=True)
    print_table(programs, results, failures)
    return 1 if sum(failures.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
