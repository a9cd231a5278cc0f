#!/usr/bin/python3
"""The launcher (scripts/local-service --offer-update) after an update that fails.

A stand-in application (a shell script given as the launcher's COMMAND) does what Download Now leaves behind:
an unpacked update whose program ends at once, and the real updater script started on it, before it quits. The
updater puts the old version back and starts the scratch installation's own program, which starts COMMAND again
(keloLaunchArgs:updateFailed, with why). While that restarted program runs, the launcher follows it: its local
service answers and its scratch folder, the installation included, is there. Once it quits the launcher ends
and removes what it made; so it does on Ctrl-C (SIGINT), after it has ended the restarted program first.

    launcher_update_test.py
"""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import process_groups  # noqa: E402
STEP_TIMEOUT = 60.0
INTERRUPT_ROUNDS = 6

# Runs as the launcher's COMMAND: first as the application that starts the updater and quits, then as the old
# version the updater starts again, which runs until the test lets it quit (or a signal ends it).
STAND_IN = r"""#!/bin/bash
case "${1:-}" in
  keloLaunchArgs:updateFailed*)
    printf '%s\n' "$@" >"$TEST_FOLDER/restarted.args.new"
    mv "$TEST_FOLDER/restarted.args.new" "$TEST_FOLDER/restarted.args"
    echo $$ >"$TEST_FOLDER/restarted.pid"
    while [ ! -e "$TEST_FOLDER/quit" ]; do sleep 0.1; done
    exit 0 ;;
esac
unpacked=$(mktemp -d "$TEST_FOLDER/unpacked.XXXXXX")
mkdir "$unpacked/KELO Dedezeraz"
if [ "${TEST_NEW_VERSION:-}" = hangs ]; then
  printf '#!/bin/sh\necho $$ >"$TEST_FOLDER/new.pid"\nexec sleep 600\n' >"$unpacked/KELO Dedezeraz/VantryDesktop"
else
  printf '#!/bin/sh\necho "the new version ends at once" >&2\nexit 1\n' >"$unpacked/KELO Dedezeraz/VantryDesktop"
fi
chmod 755 "$unpacked/KELO Dedezeraz/VantryDesktop"
printf 'KELO Dedezeraz 9.9.9\nVantryDesktop\nkelo-application\n' >"$unpacked/KELO Dedezeraz/kelo-application"
setsid /bin/bash "$TEST_ROOT/VantryDesktop/resources/update/CopyAndRun.sh" "$unpacked/KELO Dedezeraz" \
  "$KELO_UPDATE_INSTALL_DIR" keloLaunchArgs:updated $$ Temp-KELO-Dedezeraz.app "$unpacked" \
  </dev/null >>"$TEST_FOLDER/updater.log" 2>&1 &
echo $! >"$TEST_FOLDER/updater.pid"
exit 0
"""


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=STEP_TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def answers(port):
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{port}/vantry/v1/export/formats", timeout=2)
    except urllib.error.HTTPError:
        pass
    except OSError:
        return False
    return True


def alive(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            return not any(line.startswith("State:") and "Z" in line.split()[1] for line in status)
    except OSError:
        return False


class Launcher:
    """scripts/local-service --offer-update with the stand-in as COMMAND, in a process group of its own."""

    def __init__(self, folder, extra_env=None):
        self.folder = folder
        self.output_path = os.path.join(folder, "launcher.log")
        self.port = free_port()
        stand_in = os.path.join(folder, "kelo-stand-in")
        with open(stand_in, "w") as script:
            script.write(STAND_IN)
        os.chmod(stand_in, 0o755)
        env = {key: value for key, value in os.environ.items() if not key.startswith("KELO_")}
        env.update({"TEST_FOLDER": folder, "TEST_ROOT": ROOT, "TMPDIR": folder, "XDG_RUNTIME_DIR": folder})
        env.update(extra_env or {})
        with open(self.output_path, "w") as output:
            self.process = process_groups.popen(
                [os.path.join(ROOT, "scripts", "local-service"), "--offer-update", "--no-class", "--port",
                 str(self.port), "--db", os.path.join(folder, "service.db"), "--", stand_in],
                env=env, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)

    def output(self):
        with open(self.output_path, errors="replace") as output:
            return output.read()

    def runtime(self):
        found = re.search(r"KELO_MOVIRA_CONTROL=(\S+)/movira\.sock", self.output())
        return found.group(1) if found else None

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def restarted_program(launcher):
    """Waits until the updater has started the old version again and the launcher follows it: its process id."""
    folder = launcher.folder
    pid_path = os.path.join(folder, "restarted.pid")
    wait_for("the old version started again after the failed update", lambda: os.path.exists(pid_path)
             and open(pid_path).read().strip())
    pid = int(open(pid_path).read())
    installed = os.path.join(launcher.runtime(), "install", "KELO Dedezeraz")
    arguments = open(os.path.join(folder, "restarted.args")).read().splitlines()
    if arguments != ["keloLaunchArgs:updateFailed", f"keloUpdateFailure:startEnded:{installed}"]:
        raise Failure(f"the old version was started again with {arguments}")
    line = f"the application the updater started runs (process {pid})"
    wait_for("the launcher to follow the restarted program",
             lambda: line in launcher.output() or launcher.process.poll() is not None)
    if launcher.process.poll() is not None or line not in launcher.output():
        raise Failure("the launcher ended while the program the updater started again runs")
    return pid, installed


def check_kept(launcher, pid, installed):
    if not alive(pid):
        raise Failure("the restarted program ended by itself")
    if not answers(launcher.port):
        raise Failure("the local service does not answer while the restarted program runs")
    if not os.path.isfile(os.path.join(installed, "VantryDesktop")):
        raise Failure(f"the scratch installation is gone while the restarted program runs: {installed}")


def release(folder):
    """Lets the restarted program quit, and ends it when it is still there."""
    open(os.path.join(folder, "quit"), "w").close()
    pid_path = os.path.join(folder, "restarted.pid")
    if os.path.exists(pid_path) and open(pid_path).read().strip():
        pid = int(open(pid_path).read())
        if alive(pid):
            try:
                wait_for("the restarted program to quit", lambda: not alive(pid), timeout=5)
            except Failure:
                os.kill(pid, signal.SIGKILL)


def quit_restarted(folder):
    launcher = Launcher(folder)
    try:
        pid, installed = restarted_program(launcher)
        # The updater is done by now; the launcher still follows what it started.
        wait_for("the updater to end", lambda: "the old version is back" in open(
            os.path.join(folder, "updater.log")).read())
        check_kept(launcher, pid, installed)
        print("launcher: the service and the scratch installation stay while the restarted program runs",
              flush=True)
        open(os.path.join(folder, "quit"), "w").close()
        wait_for("the launcher to end after the restarted program", lambda: launcher.process.poll() is not None,
                 timeout=30)
        if launcher.process.returncode != 0:
            raise Failure(f"the launcher ended with {launcher.process.returncode}")
        runtime = launcher.runtime()
        if os.path.exists(runtime) or answers(launcher.port):
            raise Failure("the launcher left its service or its folder behind")
        print("launcher: once the restarted program quits, the launcher stops what it started", flush=True)
    finally:
        launcher.stop()
        release(folder)


def interrupt_launcher(folder):
    launcher = Launcher(folder)
    try:
        pid, installed = restarted_program(launcher)
        check_kept(launcher, pid, installed)
        os.kill(launcher.process.pid, signal.SIGINT)
        wait_for("the launcher to end on Ctrl-C", lambda: launcher.process.poll() is not None, timeout=30)
        if alive(pid):
            raise Failure("Ctrl-C left the restarted program running without its service")
        if os.path.exists(launcher.runtime()):
            raise Failure("Ctrl-C left the launcher's folder behind")
        print("launcher: Ctrl-C ends the restarted program, then the service, then removes the folder", flush=True)
    finally:
        launcher.stop()
        release(folder)


def interrupt_updater(folder):
    """Ctrl-C while the updater waits for a new version that hangs: the updater ends before its folder goes. The
    launcher looks the updater up every moment meanwhile: a signal that comes during a look-up is taken as any
    other (once it was lost to a trap read as part of the look-up), so the round is repeated."""
    for _ in range(INTERRUPT_ROUNDS):
        with tempfile.TemporaryDirectory(prefix="round-", dir=folder) as round_folder:
            interrupt_updater_once(round_folder)


def interrupt_updater_once(folder):
    launcher = Launcher(folder, {"TEST_NEW_VERSION": "hangs"})
    new_pid = None
    try:
        new_path = os.path.join(folder, "new.pid")
        wait_for("the new version on trial", lambda: os.path.exists(new_path) and open(new_path).read().strip())
        new_pid = int(open(new_path).read())
        updater = int(open(os.path.join(folder, "updater.pid")).read())
        if not alive(updater):
            raise Failure("the updater ended before its start check was over")
        os.kill(launcher.process.pid, signal.SIGINT)
        wait_for("the launcher to end on Ctrl-C", lambda: launcher.process.poll() is not None, timeout=30)
        if launcher.process.returncode != 130 or "trap" in launcher.output():
            raise Failure(f"Ctrl-C ended the launcher with {launcher.process.returncode}, not 130: "
                          f"{launcher.output()[-2000:]}")
        if alive(updater):
            raise Failure("Ctrl-C removed the scratch folder while the updater still works in it")
        if os.path.exists(launcher.runtime()):
            raise Failure("Ctrl-C left the launcher's folder behind")
        told = open(os.path.join(folder, "updater.log")).read()
        if "stays" in told or "installed the update" in told or "is back" in told:
            raise Failure(f"the updater told of versions in a folder removed under it: {told}")
        print("launcher: Ctrl-C during the update ends the updater before the folder goes", flush=True)
    finally:
        launcher.stop()
        if new_pid and alive(new_pid):
            os.kill(new_pid, signal.SIGKILL)


def stale_pid_file(folder):
    """A process id in the restarted program's file that now belongs to another program is not signalled."""
    launcher = Launcher(folder)
    other = subprocess.Popen(["sleep", "600"])
    try:
        pid, _ = restarted_program(launcher)
        open(os.path.join(folder, "quit"), "w").close()
        wait_for("the restarted program to quit", lambda: not alive(pid), timeout=30)
        # As if its process id had gone to another program since.
        with open(os.path.join(launcher.runtime(), "relaunched.pid"), "w") as pid_file:
            pid_file.write(f"{other.pid}\n")
        wait_for("the launcher to end", lambda: launcher.process.poll() is not None, timeout=30)
        if other.poll() is not None:
            raise Failure("the launcher signalled a process that is not the program the updater started")
        print("launcher: a process id that went to another program is left alone", flush=True)
    finally:
        launcher.stop()
        release(folder)
        other.kill()
        other.wait()


def main():
    for scenario in (quit_restarted, interrupt_launcher, interrupt_updater, stale_pid_file):
        with tempfile.TemporaryDirectory(prefix="kelo-launcher-") as folder:
            try:
                scenario(folder)
            except Failure as failure:
                print(f"launcher: FAILED: {failure}", file=sys.stderr)
                for name in ("launcher.log", "updater.log"):
                    path = os.path.join(folder, name)
                    if os.path.exists(path):
                        print(f"--- {name} ---\n{open(path, errors='replace').read()[-10000:]}", file=sys.stderr)
                return 1
    print("launcher: passed")
    return 0


if __name__ == "__main__":
    sys.exit(process_groups.ends_what_it_started(main))
