#!/usr/bin/python3
"""A vote journal that cannot be written holds no vote back: its folder fills up in the middle of a live question
while the service answers, and every vote the class casts is stored while the question is open; the instructor is
told once what is so, and nothing is blamed on the service.

The same harness as station_votes_e2e.py: an X server of its own, the local service (no class on devices, so that
every answer is a clicker's and can be counted), the simulated station inside the real program. The program runs
in a mount namespace of its own (unshare, which needs no privilege where user namespaces are allowed), where its
vote journal's folder is a small tmpfs; the test fills that filesystem through /proc/PID/root. Where no such
namespace can be made, the test is skipped with its reason (exit code 77).

    journal_full_e2e.py PROGRAM
"""
import errno
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
import station_votes_e2e as votes  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

SKIPPED = 77
BUTTON = {"class": "QPushButton"}
# Where the program keeps its vote journal, under its data home.
JOURNAL_FOLDER = os.path.join("xdg_data_home", "com.talwerk.kelo", "kept-station-votes")
TOLD = ("alert: KELO cannot write the class's votes down on this computer (the disk is full): they still go to "
        "the service, but a crash now could lose some of them or have some counted twice.")
# What the instructor must not be told of votes the service stored or was never asked for.
BLAMES = ("not been confirmed by the service", "were not counted", "was not counted", "may not have been counted")
VOTES_WHILE_FULL = 40
VOTES_AFTER_TOLD = 10

# The program with its journal's folder a 1 MB tmpfs of its own: arguments are the folder and the program's command.
WRAPPER = """#!/bin/sh
folder="$1"
shift
exec unshare --user --map-root-user --mount --propagation private /bin/sh -c \
    'mkdir -p "$0" && mount -t tmpfs -o size=1m,mode=0700 kelo-journal "$0" && exec "$@"' "$folder" "$@"
"""


def namespace_refused():
    """Why the program cannot get a mount namespace of its own here; None when it can."""
    try:
        probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private",
                                "/bin/sh", "-c", "mount -t tmpfs -o size=64k kelo-probe /mnt"],
                               capture_output=True, text=True, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"unshare cannot run: {error}"
    if probe.returncode != 0:
        return f"no user and mount namespace with a tmpfs of its own: {probe.stderr.strip()}"
    return None


def fill(path):
    """Writes to path until the filesystem is full: big blocks, then bytes, so no page is left half free."""
    with open(path, "wb", buffering=0) as filler:
        for size in (1 << 16, 4096, 1):
            try:
                while True:
                    filler.write(b"\0" * size)
            except OSError as error:
                if error.errno != errno.ENOSPC:
                    raise


def output(folder):
    with open(os.path.join(folder, "run.log"), errors="replace") as log:
        return log.read()


def run(program_path, folder, log):
    wrapper = os.path.join(folder, "in-namespace.sh")
    with open(wrapper, "w") as script:
        script.write(WRAPPER)
    os.chmod(wrapper, 0o755)
    launcher = os.path.join(folder, "program.sh")
    with open(launcher, "w") as script:
        script.write(f'#!/bin/sh\nexec "{wrapper}" "{os.path.join(folder, JOURNAL_FOLDER)}" "{program_path}" "$@"\n')
    os.chmod(launcher, 0o755)
    with harness.program_run(launcher, folder, log, 0, station=True, env=votes.ENVIRONMENT) as run:
        program, store, station = run.program, run.store, run.station
        harness.sign_in(program)
        question, cast = votes.first_question(program, store, station, "before the journal's folder fills up")
        session = store.session_of(question)
        # The journal as the program sees it, in its own namespace.
        journal = f"/proc/{run.app.pid}/root" + os.path.abspath(os.path.join(folder, JOURNAL_FOLDER))
        if not glob.glob(os.path.join(journal, "*.votejournal")):
            raise Failure(f"the program's vote journal is not in the small filesystem ({journal})")
        if glob.glob(os.path.join(folder, JOURNAL_FOLDER, "*.votejournal")):
            raise Failure("the vote journal is outside the program's own filesystem: nothing would be proved")
        fill(os.path.join(journal, "filler"))
        print("e2e: the vote journal's folder is full", flush=True)

        cast.votes(VOTES_WHILE_FULL, "with the journal's folder full")
        votes.check_exact(store, question, cast, "cast with the journal's folder full")
        if store.open_question() is None or store.open_question()[0] != question:
            raise Failure("the question closed before its votes were stored")
        wait_for("the instructor to be told that the votes cannot be written down",
                 lambda: TOLD in output(folder), timeout=30)
        cast.votes(VOTES_AFTER_TOLD, "after the instructor was told")
        votes.check_exact(store, question, cast, "cast after the instructor was told")
        print(f"e2e: {len(cast.taken)} votes cast, each stored once while the question was open", flush=True)

        program.click("the poll window's end button", name="endPollingButton")
        program.wait_visible("the start button after the question", name="startPollingButton")
        program.click("the toolbar's exit button", name="exitButton")
        program.click("End Session", text="End Session", **BUTTON)
        program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
        wait_for("the service to list the session as ended", lambda: store.session_ended(session))
        votes.check_exact(store, question, cast, "after the end")

        said = output(folder)
        if said.count(TOLD) != 1:
            raise Failure(f"the instructor was told {said.count(TOLD)} times that the votes cannot be written down")
        blamed = [line for line in said.splitlines() if "alert:" in line and any(blame in line for blame in BLAMES)]
        if blamed:
            raise Failure(f"the service was blamed for votes it stored: {blamed}")
        if "cannot be written down" not in said:
            raise Failure("the gateway's log does not say that the votes could not be written down")
        print("e2e: told once, nothing blamed on the service", flush=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    refused = namespace_refused()
    if refused:
        print(f"e2e: skipped: {refused}", flush=True)
        return SKIPPED
    return harness.main_of(run, "kelo-e2e-journal-full-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
