#!/usr/bin/python3
"""The update window and the updater, end to end.

The same harness as live_session_e2e.py: the real program on an X server of its own, against the local service
started with --offer-update (the offer is optional), the installed folder a scratch one (KELO_UPDATE_INSTALL_DIR).
- The update window shows at start; its close box, clicked with the pointer on the window manager's frame, and
  in a second run the Escape key, give Remind Me Later: the login window comes, and the program runs on.
- With --offer-update tampered (its download is other bytes than the digest announces) Download Now is
  clicked; the program refuses the download ("The update could not be verified.") and runs nothing of it; the
  alert's default button, Continue, pressed with the Return key, goes on with the installed version: the login
  window comes, and the installed folder is as it was. A second run dismisses the same alert with Escape, which
  goes on as Continue does: the update window does not stay behind with its buttons dead.
- Download Now with a genuine download whose copy beside the installed folder fails (cp refuses, as in a folder
  that cannot be written): the updater starts the installed version again (a stand-in that starts the program),
  which tells, before anything else, that the update could not be installed and why; Return answers it, and the
  login window comes (the optional offer waits for the next start). The installed folder is as it was.

    update_e2e.py PROGRAM
"""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

MARKER = "KELO Dedezeraz e2e\nVantryDesktop\nkelo-application\n"
STAND_IN = "#!/bin/sh\necho 'the installed stand-in ran' >&2\n"


def run(program_path, folder, log):
    for how in ("close box", "Escape"):
        dismiss_update_window(program_path, os.path.join(folder, "window-" + how.replace(" ", "-")), log, how)
    for key in ("Return", "Escape"):
        answer_failure_alert(program_path, os.path.join(folder, key), log, key)
    failed_copy(program_path, os.path.join(folder, "failed-copy"), log)


def scratch_installation(folder, program=STAND_IN):
    """The folder an update would replace: a stand-in program with the application's marker, never the build."""
    installed = os.path.join(folder, "install", "KELO Dedezeraz")
    os.makedirs(installed)
    with open(os.path.join(installed, "kelo-application"), "w") as marker:
        marker.write(MARKER)
    with open(os.path.join(installed, "VantryDesktop"), "w") as stand_in:
        stand_in.write(program)
    os.chmod(os.path.join(installed, "VantryDesktop"), 0o755)
    return installed


def click_close_box(program, name):
    """Clicks the close box of the window manager's frame around the program's window: at the right end of the
    title bar, just above the window. The pointer must be over the frame there, not over the program's window."""
    place = program.ask(cmd="locate", name=name)
    window = int(place["window"])
    origin = program.xdisplay.origin(window)
    if origin is None:
        raise Failure(f"{name} is not on the X server")
    target = (origin[0] + place["width"] - 10, origin[1] - 11)
    program.pointer.move(*target)
    _, chain = program.xdisplay.windows_under_pointer()
    if not chain or window in chain:
        raise Failure(f"no window manager's title bar above {name} at {target} (under the pointer: {chain})")
    program.pointer.click(*target)


def dismiss_update_window(program_path, folder, log, how):
    installed = scratch_installation(folder)
    contents = sorted(os.listdir(installed))
    with harness.program_run(program_path, folder, log, 0, env={"KELO_UPDATE_INSTALL_DIR": installed},
                             service_options=("--offer-update",)) as run:
        program = run.program
        program.wait_visible("the update window", name="TWSoftwareUpdateWindow")
        # The notes have loaded and the buttons take input: the window is the user's to answer.
        program.wait_visible("Remind Me Later", name="remindMeLaterButton")
        wait_for("the update window to take the keyboard",
                 lambda: program.ask(cmd="locate", name="TWSoftwareUpdateWindow").get("active"))
        if how == "Escape":
            program.key("Escape on the update window", "Escape")
        else:
            click_close_box(program, "TWSoftwareUpdateWindow")
        program.wait_visible("the login window", name="TWLoginWindow")
        if not run.alive():
            raise Failure(f"the program ended after the update window's {how}")
        if program.widgets(name="TWSoftwareUpdateWindow"):
            raise Failure(f"the update window stayed after its {how}")
        if sorted(os.listdir(installed)) != contents:
            raise Failure(f"the installed folder changed: {os.listdir(installed)}")
        print(f"e2e: the update window's {how} goes on to the login window (Remind Me Later)", flush=True)


def process_ended(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            return any(line.startswith("State:") and "Z" in line.split()[1] for line in status)
    except OSError:
        return True


def failed_copy(program_path, folder, log):
    os.makedirs(folder)
    restarted_pid = os.path.join(folder, "restarted.pid")
    # The installed version the updater starts again: it tells its process id and runs the program under test.
    installed = scratch_installation(
        folder, f"#!/bin/sh\necho $$ > '{restarted_pid}'\nexec '{program_path}' \"$@\"\n")
    contents = {name: open(os.path.join(installed, name)).read() for name in os.listdir(installed)}
    # The copy beside the installed folder fails, as in a folder that cannot be written to.
    shims = os.path.join(folder, "shims")
    os.makedirs(shims)
    with open(os.path.join(shims, "cp"), "w") as cp:
        cp.write("#!/bin/sh\ncase \"$*\" in *Temp-KELO-Dedezeraz.app*)\n"
                 "  echo \"cp: cannot create directory: Permission denied\" >&2; exit 1 ;;\nesac\n"
                 "exec /bin/cp \"$@\"\n")
    os.chmod(os.path.join(shims, "cp"), 0o755)
    env = {"KELO_UPDATE_INSTALL_DIR": installed, "PATH": shims + os.pathsep + os.environ.get("PATH", ""),
           # The restarted program's alert is a window of its own, answered with a key.
           "KELO_ALERTS_AUTO_ANSWER": None}
    restarted = reconnected = None
    with harness.program_run(program_path, folder, log, 0, env=env, service_options=("--offer-update",)) as run:
        try:
            program = run.program
            program.wait_visible("the update window", name="TWSoftwareUpdateWindow")
            program.click("Download Now", name="downloadNowButton")
            wait_for("the program to quit for the update", lambda: not run.alive())
            program.close()
            restarted = int(wait_for("the installed version started again",
                                     lambda: os.path.exists(restarted_pid) and open(restarted_pid).read().strip()))
            program = reconnected = harness.Program(program.path, run.display)
            program.connect(lambda: not process_ended(restarted))
            wait_for("the restarted program to tell that the update could not be installed",
                     lambda: "The update could not be installed" in program.texts(name="titleLabel"))
            told = " ".join(program.texts(name="messageLabel"))
            if "The new version could not be copied into" not in told or "try again" not in told:
                raise Failure(f"the restarted program tells {told!r}")
            if program.widgets(name="TWSoftwareUpdateWindow") or program.widgets(name="TWLoginWindow"):
                raise Failure("a window came before the update's failure was told")
            print(f"e2e: the restarted program tells: The update could not be installed. {told}", flush=True)
            wait_for("the alert to take the keyboard",
                     lambda: program.ask(cmd="locate", name="defaultButton").get("active"))
            program.key("Return on the alert", "Return")
            program.wait_visible("the login window", name="TWLoginWindow")
            if program.widgets(name="TWSoftwareUpdateWindow"):
                raise Failure("the failed update was offered again as new at once")
            now = {name: open(os.path.join(installed, name)).read() for name in os.listdir(installed)}
            beside = sorted(os.listdir(os.path.dirname(installed)))
            if now != contents or beside != ["KELO Dedezeraz"]:
                raise Failure(f"the installation changed: {sorted(now)}, beside it {beside}")
            print("e2e: after the failed copy the installed version runs, and the login window comes", flush=True)
        finally:
            if reconnected is not None:
                reconnected.close()
            if restarted is not None and not process_ended(restarted):
                # Started in a session of its own by the updater: its process group has its id.
                os.killpg(restarted, signal.SIGTERM)
                wait_for("the restarted program to end", lambda: process_ended(restarted), timeout=20)


def answer_failure_alert(program_path, folder, log, key):
    installed = scratch_installation(folder)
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
