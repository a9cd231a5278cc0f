#!/usr/bin/python3
"""The end-to-end tests' desktop has no session bus and says so: the program started as every walk starts it
builds its first windows without D-Bus forking to launch a bus (`dbus-launch --autolaunch`), a fork of the
threaded program whose child the sanitizer build can hang in, the program then stuck at its splash. A stand-in
dbus-launch on PATH notes each call (D-Bus runs the one on PATH when none is installed beside it; scripts/setup
installs none).

    session_bus_e2e.py PROGRAM
"""
import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure  # noqa: E402

STAND_IN = """#!/bin/sh
printf '%s\\n' "$*" >> "$DBUS_LAUNCH_CALLS"
exit 1
"""


def run(program_path, folder, log):
    tools = os.path.join(folder, "bin")
    os.makedirs(tools)
    stand_in = os.path.join(tools, "dbus-launch")
    with open(stand_in, "w") as script:
        script.write(STAND_IN)
    os.chmod(stand_in, os.stat(stand_in).st_mode | stat.S_IXUSR)
    noted = os.path.join(folder, "dbus-launch-calls")
    env = {"PATH": tools + os.pathsep + os.environ["PATH"], "DBUS_LAUNCH_CALLS": noted}
    with harness.program_run(program_path, folder, log, 0, env=env) as run_:
        # The splash and the sign-in window are built and shown by now: the accessibility bridge has asked.
        run_.program.wait_visible("the sign-in window's e-mail field", name="emailField")
        if os.path.exists(noted):
            with open(noted) as calls:
                raise Failure(f"the program had D-Bus launch a session bus: dbus-launch {calls.read().strip()}")
    print("e2e: the program built its windows with no session bus launched", flush=True)


if __name__ == "__main__":
    sys.exit(harness.main_of(run, "kelo-e2e-bus-", __doc__))
