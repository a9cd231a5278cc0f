#!/usr/bin/python3
"""What writing the station's votes down before they go out costs the 1,500-seat hall (bench/hall.py): the hall run
with the votes written down (as the program always does) and with it off (KELO_VOTE_JOURNAL_OFF), alternately,
ROUNDS times each, in one run on one machine, so that both sides meet the same load.

    bench/hall_journal.py [--busy] PROGRAM [ROUNDS]

With --busy, a busy loop per core runs beside the hall for the whole measure (each its own process, ended at the
end), so that both sides meet a machine with every core taken.

Prints a line per hall run, then each side's figures (median and range): main_busy, p99_ms of the joined class
(p99_q2_ms), p99_ms, p50_ms, and cast = shown = stored; with the votes written down also vote_syncs, the writes
and syncs that put the station's votes on the disk as they were handed over (many votes to one sync). Goals with the votes written down: main_busy at most 0.2,
p99_q2_ms at most 200.
"""
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hall  # noqa: E402

FIGURES = ("main_busy", "p99_q2_ms", "p99_ms", "p50_ms")


def one_run(program, written_down):
    if written_down:
        os.environ.pop("KELO_VOTE_JOURNAL_OFF", None)
    else:
        os.environ["KELO_VOTE_JOURNAL_OFF"] = "1"
    with tempfile.TemporaryDirectory(prefix="kelo-hall-journal-") as folder:
        log_path = os.path.join(folder, "run.log")
        with open(log_path, "w") as log:
            try:
                figures = hall.run_hall(program, folder, log, log_path)
            except (hall.e2e.Failure, OSError) as failure:
                log.flush()
                with open(log_path, errors="replace") as output:
                    sys.stderr.write(output.read()[-20000:])
                raise SystemExit(f"hall_journal: FAILED: {failure}")
            with open(log_path, errors="replace") as output:
                text = output.read()
            said = "written down before their post" in text
            syncs = re.findall(r"(\d+) votes of session \S+ written down as the station handed them over", text)
    if said != written_down or bool(syncs) != written_down:
        raise SystemExit(f"hall_journal: the votes were {'' if said else 'not '}written down in a run meant "
                         f"{'with' if written_down else 'without'} it")
    if written_down:
        figures["vote_syncs"] = len(syncs)
        # The devices' answers go to the service, not through the station.
        clicker_votes = figures["cast"] - hall.DEVICES * hall.QUESTIONS
        if sum(int(n) for n in syncs) != clicker_votes:
            raise SystemExit(f"hall_journal: {sum(int(n) for n in syncs)} of the {clicker_votes} clicker votes "
                             "cast were written down as the station handed them over")
    return figures


def busy_loops():
    """A busy loop per core, each a process of its own with every signal at its default."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"], stdin=subprocess.DEVNULL)
            for _ in range(os.cpu_count() or 1)]


def main():
    arguments = sys.argv[1:]
    busy = "--busy" in arguments
    if busy:
        arguments.remove("--busy")
    if len(arguments) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    # Ended from outside (SIGTERM): the runs' clean-ups end what they started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    program = os.path.abspath(arguments[0])
    rounds = int(arguments[1]) if len(arguments) == 2 else 2
    loops = busy_loops() if busy else []
    try:
        return measure(program, rounds, busy)
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()


def measure(program, rounds, busy):
    sides = {True: [], False: []}
    load = [os.getloadavg()[0]]
    for number in range(rounds):
        # Each round starts with the other side, so that neither always runs first.
        for written_down in ((True, False) if number % 2 == 0 else (False, True)):
            figures = one_run(program, written_down)
            sides[written_down].append(figures)
            load.append(os.getloadavg()[0])
            print(f"{'on ' if written_down else 'off'} " + json.dumps(figures), flush=True)
    print(f"load average {min(load):.1f} to {max(load):.1f}"
          + (f", with a busy loop on each of {os.cpu_count()} cores" if busy else ""))
    for written_down in (True, False):
        runs = sides[written_down]
        parts = []
        for name in FIGURES:
            values = [run[name] for run in runs]
            parts.append(f"{name} {statistics.median(values):.3g} ({min(values):.3g}-{max(values):.3g})")
        exact = all(run["cast"] == run["shown"] == run["stored"] for run in runs)
        if written_down:
            values = [run["vote_syncs"] for run in runs]
            parts.append(f"vote_syncs {statistics.median(values):.3g} ({min(values)}-{max(values)})")
        print(f"votes written down {'on ' if written_down else 'off'}: " + ", ".join(parts)
              + f", cast = shown = stored: {'yes' if exact else 'NO'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
