#!/usr/bin/python3
"""An offered update whose download is not the one announced, end to end.

The same harness as live_session_e2e.py: the real program on an X server of its own, against the local service
started with --offer-update tampered (the offer is optional; its download is other bytes than the digest
announces). The update window shows at start; Download Now is clicked; the program refuses the download
("The update could not be verified.") and runs nothing of it; the alert's default button, Continue, pressed
with the Return key, goes on with the installed version: the login window comes, and the installed folder is
as it was. A second run dismisses the same alert with Escape, which goes on as Continue does: the update
window does not stay behind with its buttons dead, and the login window comes.

    update_e2e.py PROGRAM
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

MARKER = "KELO Dedezeraz e2e\nVantryDesktop\nkelo-application\n"
STAND_IN = "#!/bin/sh\necho 'the installed stand-in ran' >&2\n"


def run(program_path, folder, log):
    for key in ("Return", "Escape"):
        answer_failure_alert(program_path, os.path.join(folder, key), log, key)


def answer_failure_alert(program_path, folder, log, key):
    # The folder an update would replace: a stand-in program with the application's marker, never the build.
    installed = os.path.join(folder, "install", "KELO Dedezeraz")
    os.makedirs(installed)
    with open(os.path.join(installed, "kelo-application"), "w") as marker:
        marker.write(MARKER)
    with open(os.path.join(installed, "VantryDesktop"), "w") as stand_in:
        stand_in.write(STAND_IN)
    os.chmod(os.path.join(installed, "VantryDesktop"), 0o755)
    contents = sorted(os.listdir(installed))
    with harness.program_run(program_path, folder, log, 0, env={"KELO_UPDATE_INSTALL_DIR": installed},
                             service_options=("--offer-update", "tampered")) as run:
        program = run.program
        program.wait_visible("the update window", name="TWSoftwareUpdateWindow")
        program.click("Download Now", name="downloadNowButton")
        wait_for("the update's failure alert",
                 lambda: "The update could not be verified." in program.texts(name="titleLabel"))
        buttons = program.texts(name="defaultButton")
        if "Continue" not in buttons:
            raise Failure(f"the failure alert of an optional update offers {buttons}, not Continue")
        print("e2e: the tampered download is refused; the alert offers Continue", flush=True)
        # The alert has the keyboard as a user finds it: Return presses Continue, Escape dismisses the alert.
        program.wait_visible("Continue", name="defaultButton", text="Continue")
        wait_for("the failure alert to take the keyboard",
                 lambda: program.ask(cmd="locate", name="defaultButton", text="Continue").get("active"))
        program.key(f"{key} on the failure alert", key)
        program.wait_visible("the login window", name="TWLoginWindow")
        if not run.alive():
            raise Failure(f"the program ended after {key}")
        if program.widgets(name="TWSoftwareUpdateWindow"):
            raise Failure(f"the update window stayed after {key}")
        print(f"e2e: {key} on the failure alert leads to the login window", flush=True)
        if os.path.exists(os.path.join(folder, "kelo-tampered-update-ran")):
            raise Failure("the tampered update's program ran")
        if sorted(os.listdir(installed)) != contents \
                or open(os.path.join(installed, "kelo-application")).read() != MARKER:
            raise Failure(f"the installed folder changed: {os.listdir(installed)}")
        leftovers = [name for name in os.listdir(folder) if name.startswith("kelo-update-")]
        if leftovers:
            raise Failure(f"the refused download left {leftovers}")


def main():
    return harness.main_of(run, "kelo-e2e-update-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
