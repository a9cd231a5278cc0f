#!/usr/bin/python3
"""A whole polling session, end to end, as an instructor runs it.

On an X server of its own (Xvfb), the local service with a simulated class on the simulated base
station (scripts/local-service), and the real program, driven through its test control channel
(KELO_TEST_CONTROL): sign in, start a polling session, open the poll window, start a question,
let the class vote through the gateway, see the votes counted in the poll window and the results
window, end the question and the session, and find the session in the history.

    live_session_e2e.py PROGRAM

Everything it starts runs in process groups of its own and is stopped by their ids at the end.
"""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EMAIL = "instructor@kelo.local"
PASSWORD = "kelo-local"
STEP_TIMEOUT = 30.0


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=STEP_TIMEOUT, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


class Program:
    """The control channel of the running application."""

    def __init__(self, path):
        self.path = path
        self.sock = None
        self.buffer = b""

    def connect(self, alive):
        def attempt():
            if not alive():
                raise Failure("the program ended before its control channel opened")
            if not os.path.exists(self.path):
                return False
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(self.path)
                return True
            except OSError:
                return False
        wait_for("the control channel", attempt)

    def ask(self, **request):
        self.sock.sendall(json.dumps(request).encode() + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure("the control channel closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def widgets(self, **selector):
        reply = self.ask(cmd="list", **selector)
        return reply.get("widgets", []) if reply.get("ok") else []

    def wait_visible(self, what, enabled=True, **selector):
        return wait_for(what, lambda: [w for w in self.widgets(**selector) if w["enabled"] or not enabled])

    def click(self, what, **selector):
        self.wait_visible(what, **selector)
        reply = self.ask(cmd="click", **selector)
        if not reply.get("ok"):
            raise Failure(f"clicking {what}: {reply.get('error')}")

    def set_text(self, what, value, **selector):
        self.wait_visible(what, **selector)
        reply = self.ask(cmd="setText", value=value, **selector)
        if not reply.get("ok"):
            raise Failure(f"typing into {what}: {reply.get('error')}")


def start_group(args, env, log):
    return subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True)


def stop_group(process):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
        process.wait(timeout=10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def start_xvfb(log):
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten",
                             "tcp"], pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)
    os.close(write_end)
    with os.fdopen(read_end) as displayfd:
        number = displayfd.readline().strip()
    if not number:
        stop_group(xvfb)
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number


def start_service(folder, log):
    port_file = os.path.join(folder, "service.port")
    service = start_group(["/usr/bin/python3", os.path.join(ROOT, "localservice", "local_service.py"),
                           "--port", "0", "--port-file", port_file, "--db", os.path.join(folder, "service.db"),
                           "--class-rate", "0"], dict(os.environ), log)
    wait_for("the local service", lambda: os.path.exists(port_file) and open(port_file).read().strip())
    return service, int(open(port_file).read().strip())


def vote_count(program):
    """The number the poll window shows as its vote count."""
    for label in program.widgets(within="pollView", **{"class": "QLabel"}):
        if label["text"].isdigit():
            return int(label["text"])
    return 0


def run(program_path, folder, log):
    xvfb = service = app = None
    try:
        xvfb, display = start_xvfb(log)
        service, port = start_service(folder, log)
        server = f"http://127.0.0.1:{port}/"
        control = os.path.join(folder, "control.sock")
        env = dict(os.environ)
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            env[key] = os.path.join(folder, key.lower())
            os.makedirs(env[key], mode=0o700, exist_ok=True)
        env.update({"HOME": folder, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "KELO_TEST_CONTROL": control,
                    "KELO_ALERTS_AUTO_ANSWER": "1", "KELO_TELEMETRY_HOST": f"127.0.0.1:{port}",
                    "KELO_REACHABILITY_HOST": "127.0.0.1", "TMPDIR": folder})
        app = start_group([os.path.join(ROOT, "scripts", "local-service"), "--server", server, "--students", "12",
                           "--", program_path], env, log)
        program = Program(control)
        program.connect(lambda: app.poll() is None)

        program.set_text("the e-mail field", EMAIL, name="emailField")
        program.set_text("the password field", PASSWORD, name="passwordField")
        program.click("Sign In", name="signInButton")

        program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        program.click("the toolbar's POLLING button", name="pollingButton")
        program.click("the poll window's start button", name="startPollingButton")
        wait_for("votes from the class through the base station", lambda: vote_count(program) >= 3, timeout=45)
        count = vote_count(program)
        print(f"e2e: the poll window counts {count} votes", flush=True)

        program.click("the poll window's end button", name="endPollingButton")
        program.wait_visible("the start button after the question", name="startPollingButton")
        check_results(program, count)

        program.click("the toolbar's exit button", name="exitButton")
        program.click("End Session", text="End Session", **{"class": "QPushButton"})
        program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
        program.click("Session History", text="Session History", **{"class": "QPushButton"})
        sessions = program.wait_visible("a session in the history", name="sessionNameButton")
        print(f"e2e: the history lists {len(sessions)} session(s): {[s['text'] for s in sessions]}", flush=True)
    finally:
        stop_group(app)
        stop_group(service)
        stop_group(xvfb)


def check_results(program, votes):
    """The results window's bar chart counts the question's votes."""
    program.click("the toolbar's RESULTS button", name="resultsButton")

    def counted():
        for graph in program.widgets(**{"class": "TWGraphView"}):
            bars = [bar.split(":") for bar in graph["text"].split()]
            if bars and sum(int(count) for _, count in bars) >= votes:
                return graph["text"]
        return None
    bars = wait_for("the counts in the results window", counted)
    print(f"e2e: the results window shows {bars}", flush=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="kelo-e2e-") as folder:
        log_path = os.path.join(folder, "run.log")
        with open(log_path, "w") as log:
            try:
                run(os.path.abspath(sys.argv[1]), folder, log)
            # A lost control connection means the program ended: its output says why.
            except (Failure, OSError) as failure:
                log.flush()
                print(f"e2e: FAILED: {failure}\n--- the run's output ---", file=sys.stderr)
                with open(log_path) as output:
                    sys.stderr.write(output.read()[-20000:])
                return 1
    print(f"e2e: passed in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
