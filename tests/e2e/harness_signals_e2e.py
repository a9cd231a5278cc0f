#!/usr/bin/python3
"""An end-to-end harness ended by a signal ends what it started: for SIGTERM (a CI job cancelled, `timeout`),
SIGHUP and SIGINT in turn, a harness runs the program on a desktop of its own against the local service, as
every end-to-end test does; once all of them run the signal goes to the harness alone, and the harness must end
by that signal with its X server, window manager, local service and program (each in a session of its own,
which the signal does not reach) gone.

    harness_signals_e2e.py PROGRAM
"""
import faulthandler
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

import process_groups  # noqa: E402  (on the path the harness put it on)

RUNNING = "harness: running "


def harnessed(program_path, folder, log):
    """The harness's part: the program on its desktop against the service, then nothing until a signal."""
    with harness.program_run(program_path, folder, log, 0):
        print(RUNNING + " ".join(str(pid) for pid in process_groups.running()), flush=True)
        process_groups.until_ended()


def left_behind(program_path, folder, log):
    """A group whose first process has ended while what it started runs on in it."""
    first = process_groups.popen(["sh", "-c", "sleep 300 & exit 0"], stdin=subprocess.DEVNULL)
    first.wait()
    print(RUNNING + str(first.pid), flush=True)
    process_groups.until_ended()


IGNORED = "harness: ignored "


def interrupted_start(program_path, folder, log):
    """SIGTERM comes while the X server is being started, and again before it has started. In its place runs a
    process that keeps the signals its harness left ignored (an X server may set its own): what it ignores is
    told, and the harness must still end by the signal with its group gone."""
    real_popen = subprocess.Popen

    def popen(args, **options):
        if os.path.basename(args[0]) != "Xvfb":
            return real_popen(args, **options)
        os.kill(os.getpid(), signal.SIGTERM)
        os.kill(os.getpid(), signal.SIGTERM)
        process = real_popen(["sleep", "300"], **options)
        with open(f"/proc/{process.pid}/status") as status:
            ignored = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
        print(IGNORED + " ".join(signal.Signals(number).name for number in process_groups.SIGNALS
                                 if ignored & (1 << (number - 1))), flush=True)
        print(RUNNING + str(process.pid), flush=True)
        return process

    subprocess.Popen = popen
    with harness.program_run(program_path, folder, log, 0):
        raise Failure("the harness went on after the signal")


HARNESSED = {"harnessed": harnessed, "left-behind": left_behind, "interrupted-start": interrupted_start}


def gone(group):
    try:
        os.killpg(group, 0)
        return False
    except ProcessLookupError:
        return True


def where(child):
    """Where a harness that does not end stands: its state and signals as the kernel has them, and (on its
    errors) its Python stack."""
    try:
        with open(f"/proc/{child.pid}/status") as status:
            fields = ("State:", "SigPnd:", "ShdPnd:", "SigBlk:", "SigIgn:", "SigCgt:")
            told = [" ".join(line.split()) for line in status if line.startswith(fields)]
        with open(f"/proc/{child.pid}/wchan") as wchan:
            told.append("wchan: " + wchan.read().strip())
        os.kill(child.pid, signal.SIGUSR1)
        return ", ".join(told)
    except OSError as error:
        return str(error)


def check_signal(program_path, number, mode="harnessed", least=4):
    """The harness in that mode, sent the signal once it runs (unless it sends one itself), must end by it with
    every group it started gone."""
    name = signal.Signals(number).name
    child = process_groups.popen([sys.executable, os.path.abspath(__file__), mode, program_path],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    try:
        groups = None
        for line in child.stdout:
            if line.startswith(IGNORED) and line[len(IGNORED):].strip():
                raise Failure(f"a process started after the signal ignores {line[len(IGNORED):].strip()}")
            if line.startswith(RUNNING):
                groups = [int(pid) for pid in line[len(RUNNING):].split()]
                break
        if not groups:
            raise Failure(f"the harness ended before it ran everything (exit {child.wait()})")
        if len(groups) < least:
            raise Failure(f"the harness runs {len(groups)} groups, not the X server, window manager, service and "
                          "program")
        if mode != "interrupted-start":
            os.kill(child.pid, number)
        try:
            code = child.wait(timeout=120)
        except subprocess.TimeoutExpired:
            raise Failure(f"the harness has not ended 120 s after {name}: {where(child)}") from None
        if code != -number:
            raise Failure(f"after {name} the harness ended with {code}, not by the signal")
        # The harness waited for each group's first process; the rest of a group goes as the X server lets it.
        wait_for(f"every group the harness started to end after {name}",
                 lambda: all(gone(group) for group in groups), timeout=30)
        print(f"e2e: {name} ended the harness and its {len(groups)} groups", flush=True)
    finally:
        process_groups.stop_group(child)
        for group in groups or ():
            if not gone(group):
                os.killpg(group, signal.SIGKILL)


def run(program_path, folder, log):
    started = time.monotonic()
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        check_signal(program_path, number)
    check_signal(program_path, signal.SIGTERM, "left-behind", 1)
    check_signal(program_path, signal.SIGTERM, "interrupted-start", 1)
    print(f"e2e: three signals in {time.monotonic() - started:.1f} s", flush=True)


def main():
    if len(sys.argv) == 3 and sys.argv[1] in HARNESSED:
        faulthandler.register(signal.SIGUSR1, all_threads=True)
        return harness.main_of(HARNESSED[sys.argv.pop(1)], "kelo-e2e-harnessed-", __doc__)
    return harness.main_of(run, "kelo-e2e-harness-signals-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
