#!/usr/bin/python3
"""The launcher (scripts/local-service, which scripts/run becomes) ended during a live session by signals to its
terminal's process group: SIGHUP (a terminal emulator closed), SIGINT (Ctrl-C), SIGQUIT (Ctrl-\\) and SIGTERM;
SIGHUP twice (a terminal closed under an interactive shell: the shell passes it on to its job, then the kernel
hangs up the foreground group); SIGTERM then SIGHUP (a log-out); Ctrl-C, then the terminal closed while the
program ends its session (a second signal during the launcher's clean-up); SIGTERM to the launcher alone; and its
terminal closing under it when the terminal runs it directly: the launcher leads the terminal's session on a
pseudo-terminal, whose master side is closed, and the kernel sends SIGHUP to the launcher alone.

The launcher runs its local service, the station's class loop and a stand-in program as COMMAND. The stand-in
does what the program does with a live session: it signs in, opens a polling session's socket and asks a
question; on a signal it ends the session on the service once the test lets it (as the program flushes the
station's last votes first), and quits. It follows the program's rule for repeated signals: Ctrl-C or Ctrl-\\
after any signal, or SIGTERM again, ends it at once, leaving the session open. It writes down every signal it
got: the launcher passes one on only when the program did not get it, so the stand-in gets exactly what the test
sent to the group (SIGHUP when the group got nothing). Then: the session ended on the service, the launcher
ended with 128 and its first signal, no process of the run is left (found by a variable each inherits) and the
launcher's folder is gone.

    launcher_signals_test.py
"""
import fcntl
import os
import select
import signal
import sqlite3
import subprocess
import sys
import tempfile
import termios
import threading
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "localservice"))
from launcher_update_test import free_port, wait_for  # noqa: E402
import process_groups  # noqa: E402  (on the path launcher_update_test put it on)

RUN_MARK = "KELO_LAUNCHER_SIGNALS_RUN"

# The program's part: a live session, ended on the service once a signal came and the test lets it end.
STAND_IN = r"""
import asyncio, json, os, signal, sys, uuid
import aiohttp
sys.path.insert(0, os.path.join(os.environ["TEST_ROOT"], "tests", "localservice"))
sys.path.insert(0, os.path.join(os.environ["TEST_ROOT"], "localservice"))
from local_service_test import SessionSocket, signed_headers

server = os.environ["KELO_SERVER"].rstrip("/")
folder = os.environ["TEST_FOLDER"]


def tell(name, text):
    with open(os.path.join(folder, name + ".part"), "w") as f:
        f.write(text)
    os.replace(os.path.join(folder, name + ".part"), os.path.join(folder, name))


got = []


def on_signal(number, ending):
    # Written before the rule is applied: what ends the stand-in at once is on record too.
    with open(os.path.join(folder, "signals"), "a") as f:
        f.write(signal.Signals(number).name + "\n")
    insisting = number in (signal.SIGINT, signal.SIGQUIT) or (number in got and number != signal.SIGHUP)
    if got and insisting:
        os._exit(128 + number)
    got.append(number)
    ending.set()


async def main():
    ending = asyncio.Event()
    for number in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM):
        # As the program: one ignored at the start (nohup) stays ignored.
        if signal.getsignal(number) != signal.SIG_IGN:
            asyncio.get_running_loop().add_signal_handler(number, on_signal, number, ending)
    async with aiohttp.ClientSession() as http:
        async with http.put(server + "/vantry/v2/account/login", headers={"Content-Type": "text/json"},
                            data=json.dumps({"email": "instructor@kelo.local", "password": "kelo-local"})) as r:
            credentials = json.loads(await r.read())
        async with http.get(server + "/vantry/v7/account/course/",
                            headers=signed_headers(credentials, "GET")) as r:
            course = json.loads(await r.read())["courses"][0]
        session_id, question_id = str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper()
        headers = signed_headers(credentials, "GET")
        headers.update({"KELO-WS-ACK": "false", "KELO-WS-VER": "3"})
        path = f"/vantry/v2/session/course/create/{session_id}?courseId={course['id']}&utcOffset=00:00"
        async with http.ws_connect(server + path, headers=headers, protocols=("com.talwerk.vantry",)) as ws:
            live = SessionSocket(None, ws)
            status, _ = await live.request("PUT", ["question", question_id],
                                           {"id": question_id, "sessionId": session_id, "questionType": 1,
                                            "answerLengthLimit": 0, "answerSignificant": 0})
            tell("live", f"{session_id} {status}\n")
            await ending.wait()
            tell("asked", "\n")
            # The program's own ending work, done when the test has sent what it sends meanwhile.
            while not os.path.exists(os.path.join(folder, "release")):
                await asyncio.sleep(0.05)
            status, _ = await live.request("PUT", ["session", "end", session_id])
            tell("ended", f"{status}\n")


asyncio.run(main())
"""


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def left_running(folder):
    """(pid, command line) of the processes that carry the run's mark; a zombie has no environment."""
    mark = f"{RUN_MARK}={folder}".encode()
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if mark not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                found.append((int(entry), b" ".join(cmdline.read().split(b"\0")).decode(errors="replace").strip()))
        except OSError:
            pass
    return found


def ignores(pid, number):
    """Whether process pid ignores signal number (its status's SigIgn mask); a process gone ignores nothing."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("SigIgn:"):
                    return bool(int(line.split()[1], 16) & (1 << (number - 1)))
    except OSError:
        pass
    return False


def session_ended(db, session_id):
    store = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=5)
    try:
        row = store.execute("SELECT end_date FROM sessions WHERE id = ?", (session_id,)).fetchone()
    finally:
        store.close()
    return row is not None and row[0] is not None


class LauncherSignalsTest(unittest.TestCase):
    def start_launcher(self, args, env, log_path, on_terminal):
        """The launcher in a session of its own: with its output in the log, or leading the session of a
        pseudo-terminal whose output a thread copies to the log; and what closes the terminal, or None."""
        if not on_terminal:
            with open(log_path, "w") as log:
                return process_groups.popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                            stderr=subprocess.STDOUT), None
        master, slave = os.openpty()
        try:
            # setsid comes before preexec_fn: the terminal becomes the new session's controlling terminal.
            launcher = process_groups.popen(args, env=env, stdin=slave, stdout=slave, stderr=slave,
                                            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        finally:
            os.close(slave)
        # Read as a terminal emulator reads it, so that nothing of the run waits on a full terminal. The reader
        # closes the master side when told: a read under way would keep it open past a close from elsewhere.
        told, tell = os.pipe()

        def copy():
            with open(log_path, "wb") as log:
                while True:
                    ready, _, _ = select.select([master, told], [], [])
                    if told in ready:
                        break
                    try:
                        chunk = os.read(master, 65536)
                    except OSError:  # nothing has the terminal open any more
                        chunk = b""
                    if not chunk:
                        os.read(told, 1)
                        break
                    log.write(chunk)
                    log.flush()
            os.close(master)
            os.close(told)
        reader = threading.Thread(target=copy, daemon=True)
        reader.start()

        def close_terminal():
            os.write(tell, b"x")
            os.close(tell)
            reader.join()
        return launcher, close_terminal

    def run_until_signals(self, folder, to_group=(), on_terminal=False, to_launcher=None, during_ending=(),
                          nohup=False, without_sentinel=False, storm=False, passed_on="SIGHUP"):
        """Runs the launcher with the stand-in until its live session is open, then sends the signals of to_group
        to the launcher's process group (or closes its terminal, or sends to_launcher to the launcher alone), and
        once the stand-in is ending the signals of during_ending to the group; then lets the stand-in end.
        nohup: the launcher runs under nohup; without_sentinel: its sentinel is killed first; storm: SIGHUP is
        sent to the launcher alone again and again until it has ended. passed_on: what the stand-in is to get
        from the launcher when its group got nothing."""
        stand_in = os.path.join(folder, "stand-in")
        with open(stand_in, "w") as f:
            f.write("#!/usr/bin/python3\n" + STAND_IN)
        os.chmod(stand_in, 0o755)
        env = {key: value for key, value in os.environ.items() if not key.startswith("KELO_")}
        env.update({"TEST_FOLDER": folder, "TEST_ROOT": ROOT, "TMPDIR": folder, "XDG_RUNTIME_DIR": folder,
                    RUN_MARK: folder})
        db = os.path.join(folder, "service.db")
        log_path = os.path.join(folder, "launcher.log")
        # The class's station loop runs (its station never appears: the stand-in has none); no device answers.
        launcher, close_terminal = self.start_launcher(
            (["nohup"] if nohup else [])
            + [os.path.join(ROOT, "scripts", "local-service"), "--port", str(free_port()), "--db", db, "--rate", "0",
               "--", stand_in], env, log_path, on_terminal)
        stormer = None
        try:
            live = wait_for("the stand-in's live session", lambda: read(os.path.join(folder, "live")))
            session_id, status = live.split()
            self.assertEqual(status, "200", read(log_path))
            runtime = [os.path.join(folder, name) for name in os.listdir(folder) if name.startswith("kelo-local.")]
            self.assertEqual(len(runtime), 1)
            running = left_running(folder)
            self.assertGreaterEqual(len(running), 4, running)  # the launcher, its loop, the service, the stand-in

            if without_sentinel:
                # Ended by someone else: the launcher cannot tell a signal to its group from one to itself alone.
                sentinel = [pid for pid, command in running if command.startswith("/usr/bin/perl ")]
                self.assertEqual(len(sentinel), 1, running)
                os.kill(sentinel[0], signal.SIGKILL)
                wait_for("the sentinel gone", lambda: not any(pid == sentinel[0] for pid, _ in left_running(folder)))

            if close_terminal is not None:
                # The terminal's window closed: the kernel hangs the terminal up and signals its session's leader.
                close_terminal()
                close_terminal = None
            elif to_launcher is not None:
                os.kill(launcher.pid, to_launcher)
            elif storm:
                # A second signal while the first one's trap runs, whenever that is: the trap must not run again.
                # The launcher is not reaped before the storm ends (poll() alone reaps it), so its id stays its own.
                def send_until_ended():
                    while launcher.poll() is None:
                        os.kill(launcher.pid, signal.SIGHUP)
                stormer = threading.Thread(target=send_until_ended, daemon=True)
                stormer.start()
            for number in to_group:
                os.killpg(launcher.pid, number)
            wait_for("the stand-in asked to quit", lambda: read(os.path.join(folder, "asked")))
            if during_ending:
                # The next one once the launcher's trap took the first (it ignores every signal from then on):
                # bash runs the traps of signals pending together in the order of their numbers, not of their
                # coming, and a busy machine may leave the first pending until the next comes.
                wait_for("the launcher's trap", lambda: ignores(launcher.pid, to_group[0]))
            for number in during_ending:
                os.killpg(launcher.pid, number)
            with open(os.path.join(folder, "release"), "w"):
                pass
            # The launcher's own bounds end it however busy the machine; one that hangs is ended by the test's
            # time-out.
            print(f"launcher's output: {log_path}", flush=True)
            if stormer is not None:
                stormer.join()
            code = launcher.wait()
            sent = [signal.Signals(n).name for n in (*to_group, *during_ending)] or [passed_on]
            self.assertEqual(read(os.path.join(folder, "signals")).split(), sent, read(log_path))
            # Asked at once, not by the bound that ends a command that does not end.
            self.assertNotIn("did not end", read(log_path))
            self.assertEqual(read(os.path.join(folder, "ended")), "200\n", read(log_path))
            self.assertTrue(session_ended(db, session_id), "the live session stayed open on the service")
            first = to_group[0] if to_group else to_launcher if to_launcher is not None else signal.SIGHUP
            self.assertEqual(code, 128 + first, read(log_path))
            self.assertEqual(left_running(folder), [])
            self.assertFalse(os.path.exists(runtime[0]))
            output = read(log_path)
            if storm:
                # bash's own warning for a signal that came as the first trap was ignoring them all, and is dropped.
                output = "".join(line for line in output.splitlines(keepends=True)
                                 if "run_pending_traps: bad value in trap_list[1]" not in line)
            if not without_sentinel:  # whose kill bash reports
                self.assertNotIn("trap", output)
        finally:
            if close_terminal is not None:
                close_terminal()
            if stormer is not None and launcher.poll() is None:
                os.killpg(launcher.pid, signal.SIGKILL)
                stormer.join()
            if launcher.poll() is None:
                os.killpg(launcher.pid, signal.SIGKILL)
                launcher.wait()
            for pid, _ in left_running(folder):
                os.kill(pid, signal.SIGKILL)

    def test_signals_to_the_group_end_the_session_first_then_everything_the_launcher_started(self):
        # A signal that follows the first one is sent once the stand-in got that (two at once would be one).
        cases = [((number,), ()) for number in (signal.SIGHUP, signal.SIGQUIT, signal.SIGINT, signal.SIGTERM)]
        # A terminal closed under an interactive shell, and a log-out. Ctrl-C, then the terminal closed while the
        # program ends its session: the second signal comes during the launcher's clean-up and must not cut it
        # short.
        cases += [((signal.SIGHUP,), (signal.SIGHUP,)), ((signal.SIGTERM,), (signal.SIGHUP,)),
                  ((signal.SIGINT,), (signal.SIGHUP,))]
        for first, then in cases:
            with self.subTest(signals=[signal.Signals(n).name for n in (*first, *then)]):
                with tempfile.TemporaryDirectory(prefix="kelo-launcher-signals-") as folder:
                    self.run_until_signals(folder, to_group=first, during_ending=then)

    def test_a_signal_to_the_launcher_alone_is_passed_on(self):
        with tempfile.TemporaryDirectory(prefix="kelo-launcher-alone-") as folder:
            self.run_until_signals(folder, to_launcher=signal.SIGTERM)

    def test_a_signal_to_the_launcher_alone_is_passed_on_without_the_sentinel(self):
        with tempfile.TemporaryDirectory(prefix="kelo-launcher-no-sentinel-") as folder:
            self.run_until_signals(folder, to_launcher=signal.SIGTERM, without_sentinel=True)

    def test_under_nohup_the_program_is_asked_with_sigterm(self):
        # The program ignores SIGHUP there: a SIGHUP passed on would never be taken.
        with tempfile.TemporaryDirectory(prefix="kelo-launcher-nohup-") as folder:
            self.run_until_signals(folder, to_launcher=signal.SIGTERM, nohup=True, passed_on="SIGTERM")

    def test_signals_during_the_first_trap_neither_repeat_it_nor_cut_the_clean_up_short(self):
        # The trap's first moments are short: a few runs, so that one of them is hit there.
        for run in range(6):
            with self.subTest(run=run), tempfile.TemporaryDirectory(prefix="kelo-launcher-storm-") as folder:
                self.run_until_signals(folder, storm=True)

    def test_a_command_that_does_not_end_is_ended_by_a_bound(self):
        # It ignores SIGHUP and SIGTERM: the launcher, which takes no signal in its clean-up, kills it in the end.
        with tempfile.TemporaryDirectory(prefix="kelo-launcher-bound-") as folder:
            env = {key: value for key, value in os.environ.items() if not key.startswith("KELO_")}
            env.update({"TMPDIR": folder, "XDG_RUNTIME_DIR": folder, RUN_MARK: folder})
            log_path = os.path.join(folder, "launcher.log")
            launcher, _ = self.start_launcher(
                [os.path.join(ROOT, "scripts", "local-service"), "--server", "http://127.0.0.1:1/", "--no-class",
                 "--", "/bin/sh", "-c", 'trap "" HUP TERM; exec /bin/sleep 1000'], env, log_path, False)
            try:
                wait_for("the command", lambda: any(command == "/bin/sleep 1000"
                                                   for _, command in left_running(folder)))
                os.kill(launcher.pid, signal.SIGTERM)
                self.assertEqual(launcher.wait(), 128 + signal.SIGTERM, read(log_path))
                self.assertIn("did not end within 30 seconds; sending it SIGTERM", read(log_path))
                self.assertIn("did not end after SIGTERM; killing it", read(log_path))
                self.assertEqual(left_running(folder), [])
                self.assertEqual([name for name in os.listdir(folder) if name.startswith("kelo-local.")], [])
            finally:
                if launcher.poll() is None:
                    os.killpg(launcher.pid, signal.SIGKILL)
                    launcher.wait()
                for pid, _ in left_running(folder):
                    os.kill(pid, signal.SIGKILL)

    def test_the_terminal_closed_under_the_launcher_ends_the_session_first_then_everything(self):
        with tempfile.TemporaryDirectory(prefix="kelo-launcher-terminal-") as folder:
            self.run_until_signals(folder, on_terminal=True)

if __name__ == "__main__":
    sys.exit(process_groups.ends_what_it_started(unittest.main))
