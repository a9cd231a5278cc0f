#!/usr/bin/python3
"""A whole polling session, end to end, as an instructor runs it.

On a desktop of its own (Xvfb with the openbox window manager), the local service with its simulated
class answering from devices, the simulated base station inside the real program, and the program used
as a user uses it: the pointer and the keyboard act through the X server at the widget's place on
screen; the test control channel (KELO_TEST_CONTROL) only finds widgets and reads what they show. Sign
in, start a polling session, open the poll and attendees windows, start a question; the class answers
from devices and clickers vote at the station; stop it while clickers still press. The counts are
exact: votes cast = the poll window's count = the results window's bars = the answers the service
stored, and nothing pressed after the stop changes any of them. Then a target question the class
answers with points, the session ended on the service and found in the history, and a second session
that SIGTERM ends on the service as the program quits.

    live_session_e2e.py PROGRAM

Everything it starts runs in process groups of its own and is stopped by their ids at the end, also when
SIGTERM, SIGHUP or SIGINT ends the test (tests/support/process_groups.py).
"""
import contextlib
import json
import os
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import types

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "moviraapi", "tools"))
import movira_station  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import process_groups  # noqa: E402

# The first course's roster answers every open question once from devices, quickly.
CLASS_SIZE = 24
CLASS_RATE = 12
# Clickers of no student of the course vote at the station besides.
CLICKER_VOTES = 6
TARGET = 5
EMAIL = "instructor@kelo.local"
PASSWORD = "kelo-local"
STEP_TIMEOUT = 30.0


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=STEP_TIMEOUT, interval=0.1, fail=True):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            if not fail:
                return result
            raise Failure(f"timed out waiting for {what}")
        time.sleep(interval)


class Program:
    """The running application as a user meets it: the pointer and the keyboard act through the X server at
    the widget's place on screen; the test control channel only finds where a widget is and reads state."""

    # How long a widget that is there but blocked by a modal window or covered by another may stay so before a
    # click on it fails, as it fails a user. On a loaded machine the window manager may take seconds to place
    # a window that was just shown; one that stays over the widget still fails the click.
    REACH_TIMEOUT = 15.0

    def __init__(self, path, display=None):
        self.path = path
        self.sock = None
        self.buffer = b""
        self.display = display
        self.pointer = desktop.Pointer(display) if display else None
        self.xdisplay = None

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
        if self.display:
            self.xdisplay = desktop.XDisplay(self.display)

    def close(self):
        if self.pointer:
            self.pointer.close()
        if self.xdisplay:
            self.xdisplay.close()
        if self.sock:
            self.sock.close()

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

    def texts(self, **selector):
        return [widget["text"] for widget in self.widgets(**selector)]

    def click(self, what, **selector):
        """A pointer click at the widget's centre."""
        self._click(what, selector)

    def click_cell(self, what, row, column=0, **selector):
        """A pointer click at the centre of an item view's or a collection view's cell (scrolled into view first) or
        a tab bar's tab."""
        self._click(what, dict(selector, row=row, column=column))

    def choose(self, what, value, **selector):
        """Picks value from an open menu, or from a pop-up button's list: the button clicked, then the item."""
        if any(w["class"] == "QMenu" for w in self.widgets(**selector)) or selector.get("class") == "QMenu":
            self._click(f"{value} in {what}", dict(selector, item=value))
            return
        self.click(what, **selector)
        popup = {"class": "QComboBoxListView"}
        rows = wait_for(f"the list of {what}", lambda: [line.strip() for text in self.texts(**popup)
                                                        for line in text.split("\n")])
        if value not in rows:
            raise Failure(f"{what} offers no {value}: {rows}")
        self.click_cell(f"{value} in {what}", rows.index(value), **popup)

    def type(self, what, value, replace=False, **selector):
        """Clicks into the field, selects what it holds when replace, and types value key by key."""
        place = self._click(what, selector)
        wait_for(f"{what} to take the keyboard focus after a click",
                 lambda: self.ask(cmd="locate", **selector).get("focused"), timeout=10)
        # A line's text or a text view's: what the field holds, to know where typing goes and what it made.
        prop, before = next(((p, r["value"]) for p in ("text", "plainText")
                             for r in [self.ask(cmd="property", property=p, **selector)] if r.get("ok")), (None, ""))
        if replace:
            self.pointer.key("ctrl+a")
        elif before:
            # The click put the cursor where it landed; a user adds at the end.
            self.pointer.key("End" if prop == "text" else "ctrl+End")
        self.pointer.type(value)
        if prop:
            shown = []
            if not wait_for(f"{what} to show what was typed", lambda: shown.append(
                    self.ask(cmd="property", property=prop, **selector).get("value", "")) or value in shown[-1],
                    timeout=5, fail=False):
                raise Failure(f"typed {value!r} into {what} (at {place}); it holds {shown[-1]!r}")

    def key(self, what, combo):
        """Presses a key combination (xdotool's names: "Return", "ctrl+q") on whatever has the keyboard focus."""
        try:
            self.pointer.key(combo)
        except desktop.DesktopError as error:
            raise Failure(f"pressing {combo} ({what}): {error}")

    def _place(self, what, request):
        """The widget's place once it is there, shown, enabled, reachable and still: its centre on screen as the
        X server has its window, and the channel's answer."""
        deadline = time.monotonic() + STEP_TIMEOUT
        unreachable_since = None
        previous = None
        while True:
            place = self.ask(cmd="locate", **request)
            problem = None
            if not place.get("ok"):
                problem = place.get("error")
            elif not place.get("window") or not place.get("exposed"):
                problem = "its window is not shown"
            else:
                origin = self.xdisplay.origin(int(place["window"]))
                if origin is None:
                    problem = "its window is not on the X server"
                else:
                    centre = (origin[0] + place["windowX"] + place["width"] // 2,
                              origin[1] + place["windowY"] + place["height"] // 2)
                    reachable = None
                    if place["blockedBy"]:
                        reachable = f"Qt's modality blocks its window (the modal window: {place['blockedBy']})"
                    elif place["coveredBy"]:
                        reachable = f"it is covered by {place['coveredBy']}"
                    if not place["enabled"]:
                        # A user waits for a disabled button to come alive (a reply, a filled field).
                        unreachable_since = None
                        problem = "it is disabled" + (f", and {reachable}" if reachable else "")
                    elif reachable:
                        unreachable_since = unreachable_since or time.monotonic()
                        if time.monotonic() - unreachable_since > self.REACH_TIMEOUT:
                            raise Failure(f"cannot click {what}: {reachable}")
                        problem = reachable
                    else:
                        unreachable_since = None
                        # Still: the same place on two looks a moment apart (the window manager placed the
                        # window, the layout settled).
                        key = (centre, place["width"], place["height"])
                        if previous == key:
                            return centre, place
                        previous = key
                        problem = "it is still moving"
            if problem != "it is still moving":
                previous = None
            if time.monotonic() > deadline:
                raise Failure(f"cannot click {what}: {problem}")
            time.sleep(0.1)

    def _click(self, what, request):
        if self.pointer is None:
            raise Failure(f"cannot click {what}: the program runs on no X display of the test's")
        for _ in range(3):
            centre, place = self._place(what, request)
            self.pointer.move(*centre)
            # The pointer's arrival may change what is there (a hover opens or moves something).
            after = self.ask(cmd="locate", **request)
            origin = self.xdisplay.origin(int(place["window"]))
            if after.get("ok") and origin and (origin[0] + after["windowX"] + after["width"] // 2,
                                               origin[1] + after["windowY"] + after["height"] // 2) == centre:
                break
        else:
            raise Failure(f"cannot click {what}: it moves away from the pointer")
        at, chain = self.xdisplay.windows_under_pointer()
        window = int(place["window"])
        if window not in chain:
            cover = self.ask(cmd="locate", **request).get("coveredBy")
            raise Failure(f"cannot click {what} at {centre}: the pointer is over X window "
                          f"{hex(chain[-1]) if chain else 'root'} ({cover or 'not a window of the program'}), "
                          f"not {hex(window)} of the widget")
        self.pointer.click(*centre)
        return centre


# A process in a session of its own, ended with what it started by stop_group, or by the harness on its way out
# (main_of), however that comes.
start_group = process_groups.start_group
stop_group = process_groups.stop_group


def start_xvfb(log):
    read_end, write_end = os.pipe()
    xvfb = process_groups.popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24", "-nolisten",
                                 "tcp"], pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT)
    os.close(write_end)
    with os.fdopen(read_end) as displayfd:
        number = displayfd.readline().strip()
    if not number:
        stop_group(xvfb)
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number


def start_service(folder, log, class_rate, options=()):
    port_file = os.path.join(folder, "service.port")
    service = start_group(["/usr/bin/python3", os.path.join(ROOT, "localservice", "local_service.py"),
                           "--port", "0", "--port-file", port_file, "--db", os.path.join(folder, "service.db"),
                           "--class-rate", str(class_rate), *options], dict(os.environ), log)
    wait_for("the local service", lambda: os.path.exists(port_file) and open(port_file).read().strip())
    return service, int(open(port_file).read().strip())


class Store:
    """What the local service stored, read from its database as it runs (read-only)."""

    def __init__(self, path):
        self.path = path

    def all(self, sql, *args):
        db = sqlite3.connect(f"file:{self.path}?mode=ro", uri=True, timeout=5)
        try:
            return db.execute(sql, args).fetchall()
        finally:
            db.close()

    def one(self, sql, *args):
        rows = self.all(sql, *args)
        return rows[0] if rows else None

    def open_question(self):
        """(id, type) of the question that runs now, or None."""
        return self.one("SELECT id, type FROM questions WHERE end_date IS NULL ORDER BY date_added DESC LIMIT 1")

    def answers(self, question, devices_only=False):
        extra = " AND clicker_id IS NULL" if devices_only else ""
        return self.one(f"SELECT COUNT(*) FROM answers WHERE question_id = ?{extra}", question)[0]

    def late_answers(self, question):
        return self.one("SELECT COUNT(*) FROM answers a JOIN questions q ON a.question_id = q.id "
                        "WHERE q.id = ? AND a.date_added > q.end_date", question)[0]

    def session_ended(self, session):
        row = self.one("SELECT end_date FROM sessions WHERE id = ?", session)
        return row is not None and row[0] is not None

    def session_of(self, question):
        return self.one("SELECT session_id FROM questions WHERE id = ?", question)[0]


def vote_count(program):
    """The number the poll window shows as its vote count."""
    for label in program.widgets(within="pollView", **{"class": "QLabel"}):
        if label["text"].isdigit():
            return int(label["text"])
    return 0


def graph_counts(program):
    """The bars of the results window's chart: {label: count}."""
    for graph in program.widgets(**{"class": "TWGraphView"}):
        bars = [bar.split(":") for bar in graph["text"].split()]
        if bars:
            return {label: int(count) for label, count in bars}
    return {}


# The test's desktop has no session bus, and says so with an address that leads nowhere. Left unset, the D-Bus
# library (which Qt's accessibility bridge asks for the bus as the first window is built) forks to launch one,
# and the sanitizer build's child of a threaded process can hang before its exec: the program then never got
# past its splash.
NO_SESSION_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/kelo-test-desktop-has-no-session-bus"}


def program_environment(folder, port, control, station_socket, display):
    env = dict(os.environ)
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        env[key] = os.path.join(folder, key.lower())
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    env.update({"HOME": folder, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "KELO_TEST_CONTROL": control,
                "KELO_ALERTS_AUTO_ANSWER": "1", "KELO_TELEMETRY_HOST": f"127.0.0.1:{port}",
                "KELO_REACHABILITY_HOST": "127.0.0.1", "TMPDIR": folder,
                "KELO_SERVER": f"http://127.0.0.1:{port}/", "KELO_MOVIRA_CONTROL": station_socket,
                "KELO_MOVIRA_PLUGGED": "1"})
    env.update(NO_SESSION_BUS)
    return env


def connect_station(path, alive):
    def attempt():
        if not alive():
            raise Failure("the program ended before the station's control socket opened")
        try:
            return movira_station.Station(path) if os.path.exists(path) else None
        except OSError:
            return None
    station = wait_for("the simulated station's control socket", attempt)
    if not station.send("plug").startswith("ok"):
        raise Failure("the simulated station did not plug in")
    return station


def cast_votes(station, first_student, count, choices="abcd"):
    """Votes of count clickers of no student of the course; the station's replies, in order."""
    return [station.send("vote %s %s" % (movira_station.remote_id(first_student + i), choices[i % len(choices)]))
            for i in range(count)]


@contextlib.contextmanager
def desktop_session(folder, log):
    """An X server of its own with the window manager on it, stopped on the way out; yields the display."""
    xvfb = manager = None
    try:
        xvfb, display = start_xvfb(log)
        manager = desktop.start_window_manager(display, folder, log, start_group, wait_for)
        yield display
    finally:
        stop_group(manager)
        stop_group(xvfb)


# The temporary folder of the test run, which goes at its end: a screen kept from a run in a folder inside it is
# kept beside it instead.
RUN_FOLDER = None


def screen_path(folder):
    folder = os.path.abspath(folder)
    if RUN_FOLDER and folder != RUN_FOLDER and os.path.commonpath([folder, RUN_FOLDER]) == RUN_FOLDER:
        folder = RUN_FOLDER + "-" + os.path.relpath(folder, RUN_FOLDER).replace(os.sep, "-")
    return folder + "-screen.png"


@contextlib.contextmanager
def program_run(program_path, folder, log, class_rate, station=False, env=None, service_options=(),
                args=lambda port: ()):
    """The program on a desktop of its own (an X server with a window manager) against the local service (with
    a simulated class voting class_rate times a second, the service's own options, and the simulated station
    connected when asked; the program started with the arguments args makes of the service's port, once it
    listens), stopped on the way out. When a step fails, the screen as it was is kept beside the temporary
    folder."""
    stack = contextlib.ExitStack()
    service = app = program = None
    try:
        display = stack.enter_context(desktop_session(folder, log))
        service, port = start_service(folder, log, class_rate, service_options)
        control = os.path.join(folder, "control.sock")
        station_socket = os.path.join(folder, "movira.sock")
        environment = program_environment(folder, port, control, station_socket, display)
        environment.update(env or {})
        # A value of None takes the variable out (alerts answered by the pointer rather than unattended).
        environment = {key: value for key, value in environment.items() if value is not None}
        app = start_group([program_path, *args(port)], environment, log)
        alive = lambda: app.poll() is None  # noqa: E731
        program = Program(control, display)
        program.connect(alive)
        try:
            yield types.SimpleNamespace(program=program, store=Store(os.path.join(folder, "service.db")), port=port,
                                        service=service, app=app, alive=alive, display=display,
                                        station=connect_station(station_socket, alive) if station else None)
        except BaseException:
            shot = screen_path(folder)
            if desktop.screenshot(display, shot):
                print(f"e2e: the screen when the step failed: {shot}", file=sys.stderr, flush=True)
            raise
    finally:
        if program:
            program.close()
        stop_group(app)
        stop_group(service)
        stack.close()


def sign_in(program, email=EMAIL, password=PASSWORD):
    """Types the account into the sign-in window and presses Sign In."""
    program.type("the e-mail field", email, name="emailField")
    program.type("the password field", password, name="passwordField")
    program.click("Sign In", name="signInButton")


def run(program_path, folder, log):
    with program_run(program_path, folder, log, CLASS_RATE, station=True) as run:
        program, store, station, service, app = run.program, run.store, run.station, run.service, run.app

        sign_in(program)

        program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
        program.click("the toolbar's POLLING button", name="pollingButton")
        program.click("the toolbar's PARTICIPANTS button", name="participantsButton")
        program.click("the poll window's start button", name="startPollingButton")
        question, _ = wait_for("the question on the service", store.open_question)
        session = store.session_of(question)

        # The course's class answers once each from their devices; then clickers vote at the station.
        wait_for("the class's answers from devices",
                 lambda: store.answers(question, devices_only=True) >= CLASS_SIZE, timeout=45)
        replies = cast_votes(station, 100, CLICKER_VOTES)
        if replies != ["ok"] * CLICKER_VOTES:
            raise Failure(f"the station refused votes while the question was open: {replies}")
        cast = CLASS_SIZE + CLICKER_VOTES
        wait_for("the service to store every vote", lambda: store.answers(question) == cast)
        wait_for(f"the poll window to count {cast} votes", lambda: vote_count(program) == cast)
        print(f"e2e: {cast} votes cast; the poll window counts {vote_count(program)}", flush=True)

        program.click("the poll window's end button", name="endPollingButton")
        program.wait_visible("the start button after the question", name="startPollingButton")
        shown_at_stop = vote_count(program)
        # Clickers pressed after the stop: the station takes no vote while voting is disabled.
        late = cast_votes(station, 200, CLICKER_VOTES)
        if not all(reply.startswith("error dropped") for reply in late):
            raise Failure(f"the station took votes after the question stopped: {late}")
        time.sleep(2.0)
        check_exact(program, store, question, cast, shown_at_stop)
        check_attendees(program, cast)

        check_target_question(program, store)

        program.click("the toolbar's exit button", name="exitButton")
        program.click("End Session", text="End Session", **{"class": "QPushButton"})
        program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
        wait_for("the service to list the session as ended", lambda: store.session_ended(session))
        program.click("Session History", text="Session History", **{"class": "QPushButton"})
        sessions = program.wait_visible("a session in the history", name="sessionNameButton")
        print(f"e2e: the history lists {len(sessions)} session(s): {[s['text'] for s in sessions]}", flush=True)

        quit_on_signal(program, store, app)


def check_exact(program, store, question, cast, shown_at_stop):
    """Votes cast = the poll window's count = the results window's bars = what the service stored."""
    shown = vote_count(program)
    stored = store.answers(question)
    late = store.late_answers(question)
    program.click("the toolbar's RESULTS button", name="resultsButton")
    bars = wait_for("the counts in the results window", lambda: graph_counts(program))
    wait_for(f"the results window to count {cast} votes", lambda: sum(graph_counts(program).values()) == cast,
             timeout=10)
    print(f"e2e: after the stop the poll window shows {shown}, the results {bars}, the service stored {stored}",
          flush=True)
    if shown_at_stop != cast or shown != cast or stored != cast or late != 0:
        raise Failure(f"counts differ after the stop: cast {cast}, shown at the stop {shown_at_stop}, shown now "
                      f"{shown}, stored {stored}, stored after the question's end {late}")


def check_attendees(program, participants):
    """The attendees window lists everyone who answered."""
    def rows():
        for table in program.widgets(within="attendeesWindow", name="tableView"):
            lines = [line for line in table["text"].split("\n") if line.strip()]
            if len(lines) >= participants:
                return len(lines)
        return None
    count = wait_for("the attendees window to list the participants", rows, timeout=10)
    print(f"e2e: the attendees window lists {count} participants", flush=True)


def check_target_question(program, store):
    """A target question: the class answers with points on the picture, and the results count them."""
    program.choose("the question type pop-up", "Target", within="pollView", **{"class": "QComboBox"})
    program.click("the poll window's start button", name="startPollingButton")
    question, kind = wait_for("the target question on the service",
                              lambda: (store.open_question() or (None, None))[1] == TARGET and store.open_question())
    wait_for("the class's points on the target question",
             lambda: store.answers(question, devices_only=True) >= CLASS_SIZE, timeout=45)
    program.click("the poll window's end button", name="endPollingButton")
    program.wait_visible("the start button after the target question", name="startPollingButton")
    stored = store.answers(question)

    def total():
        for table in program.widgets(**{"class": "QTableWidget"}):
            for line in table["text"].split("\n"):
                cells = [cell.strip() for cell in line.split("|")]
                if cells[0] == "Total" and len(cells) > 1 and cells[1].isdigit():
                    return int(cells[1])
        return None
    shown = wait_for("the target results' total", lambda: total() == stored and total(), timeout=10)
    print(f"e2e: the class put {stored} points on the target question; the results count {shown}", flush=True)


def quit_on_signal(program, store, app):
    """SIGTERM during a live question ends the session on the service, and the program exits 0."""
    program.click("the course strip's Course button", text="Course", **{"class": "QPushButton"})
    program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
    program.click("the toolbar's POLLING button", name="pollingButton")
    program.click("the poll window's start button", name="startPollingButton")
    question, _ = wait_for("the second session's question on the service", store.open_question)
    end_by_signal(app, store, store.session_of(question), "live session")


def end_by_signal(app, store, session, what, number=signal.SIGTERM):
    """SIGTERM (as the desktop sends at log-out) or another signal the program quits on: the program exits 0, the
    session ended on the service. The program's own bounds end it however slow the machine (the time taken is
    said); one that hangs is ended by the test's time-out."""
    name = signal.Signals(number).name
    signalled = time.monotonic()
    os.kill(app.pid, number)
    code = app.wait()
    if code != 0:
        raise Failure(f"the program ended with {code} after {name}")
    if not store.session_ended(session):
        raise Failure(f"{name} left the {what} open on the service")
    print(f"e2e: {name} ended the {what} on the service and the program exited 0, "
          f"{time.monotonic() - signalled:.2f} s after the signal", flush=True)


def main_of(run, prefix, doc):
    """Runs run(program, folder, log) in a temporary folder; on a failure, prints the run's output. What the run
    started is ended however it ends, SIGTERM, SIGHUP and SIGINT included."""
    return process_groups.ends_what_it_started(_main_of, run, prefix, doc)


def _main_of(run, prefix, doc):
    if len(sys.argv) != 2:
        print(doc, file=sys.stderr)
        return 2
    started = time.monotonic()
    global RUN_FOLDER
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        RUN_FOLDER = os.path.abspath(folder)
        log_path = os.path.join(folder, "run.log")
        # A run that hangs is ended by the test's time-out, which runs no clean-up: its output stays there.
        print(f"e2e: the run's output goes to {log_path}", flush=True)
        with open(log_path, "w") as log:
            try:
                run(os.path.abspath(sys.argv[1]), folder, log)
            # A lost control connection means the program ended: its output says why.
            except (Failure, OSError, desktop.DesktopError) as failure:
                log.flush()
                print(f"e2e: FAILED: {failure}\n--- the run's output ---", file=sys.stderr)
                with open(log_path) as output:
                    sys.stderr.write(output.read()[-20000:])
                return 1
    print(f"e2e: passed in {time.monotonic() - started:.1f} s")
    return 0


def main_of_scenarios(scenarios, default, prefix, doc):
    """main_of for a test of several scenarios: the scenario named before the program, else the default one."""
    if len(sys.argv) == 3 and sys.argv[1] in scenarios:
        scenario = sys.argv.pop(1)
    elif len(sys.argv) == 2:
        scenario = default
    else:
        print(doc, file=sys.stderr)
        return 2
    return main_of(scenarios[scenario], f"{prefix}{scenario}-", doc)


def main():
    return main_of(run, "kelo-e2e-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
