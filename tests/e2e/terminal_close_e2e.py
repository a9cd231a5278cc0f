#!/usr/bin/python3
"""The terminal closed during a live question, end to end: the launcher typed at an interactive shell in a
pseudo-terminal, the real program on a desktop of its own, clickers voting at the simulated station; then the
terminal's window closes: its master side is closed, the kernel sends SIGHUP to the shell, which passes it on to
its foreground job (the launcher's process group) and ends, and the kernel hangs that group up once more as the
session's leader goes. The program gets SIGHUP twice and quits as the instructor's
Quit does: the session ends on the service, every vote the station took is stored once (cast = stored), and
nothing of the run is left, no process (found by a variable each inherits) and no launcher folder.

What is typed is scripts/run, given the build folder of the program under test (KELO_RUN_BUILD: run as it is,
nothing built), so that it becomes the launcher, scripts/local-service, running that program.

    terminal_close_e2e.py PROGRAM
"""
import fcntl
import os
import select
import signal
import socket
import subprocess
import sys
import termios
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402
from station_votes_e2e import Presser, stored_votes  # noqa: E402

RUN_MARK = "KELO_TERMINAL_CLOSE_RUN"
BUTTON = {"class": "QPushButton"}


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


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


class Terminal:
    """An interactive shell on a pseudo-terminal whose output is read as a terminal emulator reads it (into the
    log), so that nothing of the run waits on a full terminal."""

    def __init__(self, env, log):
        self.master, slave = os.openpty()
        try:
            # setsid comes before preexec_fn: the terminal becomes the new session's controlling terminal.
            self.shell = subprocess.Popen(["/bin/bash", "--norc", "--noprofile", "-i"], env=env, cwd=harness.ROOT,
                                          stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
                                          preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        finally:
            os.close(slave)
        self._told, self._tell = os.pipe()
        self._reader = threading.Thread(target=self._copy, args=(log,), daemon=True)
        self._reader.start()
        self.closed = False

    def _copy(self, log):
        while True:
            ready, _, _ = select.select([self.master, self._told], [], [])
            if self._told in ready:
                break
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # nothing has the terminal open any more
                chunk = b""
            if not chunk:
                os.read(self._told, 1)
                break
            log.write(chunk.decode(errors="replace"))
            log.flush()
        os.close(self.master)
        os.close(self._told)

    def type(self, line):
        os.write(self.master, line.encode() + b"\n")

    def close_window(self):
        """As a terminal emulator's window closes: the master side closed. The kernel hangs the terminal up and
        sends SIGHUP to the shell, which passes it on to its foreground job and ends; as it ends, the kernel hangs
        up the group that was in the foreground once more."""
        if self.closed:
            return
        self.closed = True
        os.write(self._tell, b"x")
        os.close(self._tell)
        self._reader.join()
        self.shell.wait()


def run(program_path, folder, log):
    with harness.desktop_session(folder, log) as display:
        port = free_port()
        control = os.path.join(folder, "control.sock")
        env = harness.program_environment(folder, port, control, os.path.join(folder, "unused.sock"), display)
        env = {key: value for key, value in env.items() if key not in ("KELO_SERVER", "KELO_MOVIRA_CONTROL")}
        # The program's build folder holds it two levels down (VantryDesktop/VantryDesktop), as scripts/run finds it.
        build = os.path.dirname(os.path.dirname(program_path))
        if not os.path.samefile(os.path.join(build, "VantryDesktop", "VantryDesktop"), program_path):
            raise Failure(f"{program_path} is not the program of a build folder scripts/run can be given")
        env.update({RUN_MARK: folder, "PS1": "$ ", "HISTFILE": "/dev/null", "KELO_RUN_BUILD": build})
        # The local service keeps its store in the user's data folder, which is the run's.
        db = os.path.join(env["XDG_DATA_HOME"], "kelo-local-service", "service.db")
        terminal = Terminal(env, log)
        program = None
        presser = None
        try:
            # No class of the launcher's: the clickers here are the test's, so that each vote taken is known.
            terminal.type(f"scripts/run --port {port} --no-class")
            runtime = wait_for("the launcher's folder", lambda: [os.path.join(folder, name) for name in
                                                                 os.listdir(folder) if name.startswith("kelo-local.")])
            if len(runtime) != 1:
                raise Failure(f"{len(runtime)} launcher folders")
            program = harness.Program(control, display)
            program.connect(lambda: not terminal.closed)
            station_path = os.path.join(runtime[0], "movira.sock")
            harness.connect_station(station_path, lambda: True)
            store = harness.Store(db)
            harness.sign_in(program)
            program.click("Start Polling Session", text="Start Polling Session", **BUTTON)
            program.click("the toolbar's POLLING button", name="pollingButton")
            program.click("the poll window's start button", name="startPollingButton")
            question, _ = wait_for("the question on the service", store.open_question)
            session = store.session_of(question)
            presser = Presser(station_path, 700, "c", 0.03)
            wait_for("the class to vote", lambda: sum(reply == "ok" for _, reply in presser.replies) >= 10)
            running = left_running(folder)
            print(f"e2e: {len(running)} processes of the run before the terminal closes", flush=True)

            program.close()
            program = None
            terminal.close_window()
            # The launcher's own bounds end it however busy the machine; one that hangs is ended by the time-out.
            wait_for("everything of the run to end", lambda: not left_running(folder), timeout=120)
            taken = sorted((remote,) for remote, reply in presser.stop() if reply == "ok")
            presser = None
            if not store.session_ended(session):
                raise Failure("the closed terminal left the polling session open on the service")
            stored = stored_votes(store, question)
            if stored != taken:
                raise Failure(f"the station took {len(taken)} votes, the service stored {len(stored)}")
            if os.path.exists(runtime[0]):
                raise Failure(f"the launcher's folder stayed: {runtime[0]}")
            print(f"e2e: the terminal closed during a live question: {len(taken)} votes taken, all stored, the "
                  f"session ended, nothing of the run left", flush=True)
        finally:
            if presser:
                presser.stop()
            if program:
                program.close()
            terminal.close_window()
            for pid, _ in left_running(folder):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


if __name__ == "__main__":
    sys.exit(harness.main_of(run, "kelo-e2e-terminal-", __doc__))
