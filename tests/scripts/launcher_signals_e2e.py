#!/usr/bin/python3
"""The launcher (scripts/local-service, which scripts/run becomes) ended by a signal to its terminal's process
group during a live question, as closing the terminal (SIGHUP) or Ctrl-\\ (SIGQUIT) ends it.

On an X server of its own, the launcher runs the real program against the local service it starts, with the
simulated class voting on the station: the instructor signs in and starts a question, the class's clickers
vote, and the signal goes to the launcher's whole process group (the launcher, the program, the station's
class; the service runs in a session of its own). The program ends its live session on the service before the
service stops; then the launcher ends with the signal's status, no process it started is left (the service,
the station's class, the program), its port is free and its folder gone.

    launcher_signals_e2e.py PROGRAM
"""
import os
import re
import signal
import socket
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

# Every process the launcher starts inherits it: what is left of a run is found by it.
RUN_MARK = "KELO_LAUNCHER_SIGNALS_RUN"
LAUNCHER_END_TIMEOUT = 60.0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def left_running(folder):
    """Process ids of the processes that carry the run's mark (a zombie has no environment and counts as gone)."""
    mark = f"{RUN_MARK}={folder}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if mark in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def describe(pids):
    described = []
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                words = cmdline.read().split(b"\0")
            described.append(f"{pid} " + b" ".join(words).decode(errors="replace").strip())
        except OSError:
            described.append(str(pid))
    return "; ".join(described)


def port_answers(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=2).close()
        return True
    except OSError:
        return False


def launcher_environment(folder, display):
    control = os.path.join(folder, "control.sock")
    env = harness.program_environment(folder, 0, control, os.path.join(folder, "unused.sock"), display)
    # The launcher names the service, the station's socket and the telemetry host itself.
    for key in ("KELO_SERVER", "KELO_MOVIRA_CONTROL", "KELO_MOVIRA_PLUGGED", "KELO_TELEMETRY_HOST",
                "KELO_REACHABILITY_HOST"):
        env.pop(key, None)
    env[RUN_MARK] = folder
    return env, control


def end_by_signal(program_path, display, folder, log, number):
    name = signal.Signals(number).name
    port = free_port()
    env, control = launcher_environment(folder, display)
    db = os.path.join(folder, "service.db")
    launcher = subprocess.Popen(
        [os.path.join(ROOT, "scripts", "local-service"), "--port", str(port), "--db", db, "--rate", "4",
         "--students", "6", "--", program_path],
        env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    program = harness.Program(control, display)
    try:
        program.connect(lambda: launcher.poll() is None)
        store = harness.Store(db)
        harness.sign_in(program)
        program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        program.click("the toolbar's POLLING button", name="pollingButton")
        program.click("the poll window's start button", name="startPollingButton")
        question, _ = wait_for("the question on the service", store.open_question)
        session = store.session_of(question)
        # The station's class votes: the launcher's loop and its station tool run.
        wait_for("a clicker's vote through the station", lambda: store.one(
            "SELECT COUNT(*) FROM answers WHERE question_id = ? AND clicker_id IS NOT NULL", question)[0], timeout=60)
        log.flush()
        with open(log.name, errors="replace") as output:
            runtime = re.findall(r"KELO_MOVIRA_CONTROL=(\S+)/movira\.sock", output.read())[-1]

        os.killpg(launcher.pid, number)
        try:
            code = launcher.wait(timeout=LAUNCHER_END_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the launcher did not end within {LAUNCHER_END_TIMEOUT:.0f} s of {name} to its group "
                          f"(still running: {describe(left_running(folder))})")
        problems = []
        if not store.session_ended(session):
            problems.append(f"{name} left the live session open on the service")
        if code != 128 + number:
            problems.append(f"the launcher ended with {code}, not {128 + number}")
        left = left_running(folder)
        if left:
            problems.append(f"left running: {describe(left)}")
        if port_answers(port):
            problems.append(f"the service's port {port} still answers")
        if os.path.exists(runtime):
            problems.append(f"the launcher's folder stayed: {runtime}")
        if problems:
            raise Failure("; ".join(problems))
        print(f"launcher: {name} to the group during a live question: the session ended on the service, then the "
              f"launcher ended ({code}) with nothing left running and its folder gone", flush=True)
    finally:
        program.close()
        if launcher.poll() is None:
            os.killpg(launcher.pid, signal.SIGKILL)
            launcher.wait()
        for pid in left_running(folder):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def run(program_path, folder, log):
    with harness.desktop_session(folder, log) as display:
        for number in (signal.SIGHUP, signal.SIGQUIT):
            case = os.path.join(folder, signal.Signals(number).name)
            os.makedirs(case)
            end_by_signal(program_path, display, case, log, number)


def main():
    return harness.main_of(run, "kelo-launcher-signals-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
