#!/usr/bin/python3
"""The pointer of an end-to-end test's desktop (desktop.Pointer) on an X server of its own: each move returns
once the X server has the pointer where it was sent, and a move to where the pointer already stands asks the X
server nothing (no motion, no wait for one that never comes: xdotool's --sync waits up to 15 s for the pointer to
leave a place it was told to stay at). xdotool runs through a stand-in on PATH that notes each call.

    desktop_pointer_e2e.py
"""
import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure  # noqa: E402

STAND_IN = """#!/bin/sh
printf '%s\\n' "$*" >> "$XDOTOOL_CALLS"
exec {real} "$@"
"""


def calls(path):
    if not os.path.exists(path):
        return []
    with open(path) as noted:
        return [line.strip() for line in noted]


def run(_, folder, log):
    real = desktop.shutil.which("xdotool")
    if real is None:
        raise Failure("xdotool is not installed (scripts/setup installs it)")
    tools = os.path.join(folder, "bin")
    os.makedirs(tools)
    stand_in = os.path.join(tools, "xdotool")
    with open(stand_in, "w") as script:
        script.write(STAND_IN.format(real=real))
    os.chmod(stand_in, os.stat(stand_in).st_mode | stat.S_IXUSR)
    noted = os.path.join(folder, "calls")
    os.environ.update(PATH=tools + os.pathsep + os.environ["PATH"], XDOTOOL_CALLS=noted)

    xvfb, display = harness.start_xvfb(log)
    pointer = desktop.Pointer(display)
    try:
        for place in ((120, 80), (121, 80), (121, 80), (900, 700), (900, 700), (0, 0)):
            before = len(calls(noted))
            already = pointer.place() == place
            pointer.move(*place)
            if pointer.place() != place:
                raise Failure(f"moved to {place}, the X server has the pointer at {pointer.place()}")
            made = calls(noted)[before:]
            if already and made:
                raise Failure(f"the pointer stood at {place}, and the move still ran xdotool {made}")
            if any("--sync" in call for call in made):
                raise Failure(f"the move to {place} waits through xdotool's --sync: {made}")
            print(f"e2e: pointer at {place}{' (already there)' if already else ''}: xdotool {made}", flush=True)
    finally:
        pointer.close()
        harness.stop_group(xvfb)


def main():
    sys.argv.append("none")  # main_of's program: this test runs none
    return harness.main_of(run, "kelo-e2e-pointer-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
