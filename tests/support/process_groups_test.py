#!/usr/bin/env python3
"""What a harness starts begins with every quit signal at its default, however the harness itself was started:
under nohup (SIGHUP ignored), in the background of a script (SIGINT and SIGQUIT ignored), with SIGTERM ignored
too; the harness keeps ignoring them itself. A harness waiting for the signal that ends it ends by it, however
the signal came, and one that a signal ends while another of its threads starts a process ends that process too.

The harness here is a second Python process started with the signals ignored; what it starts reports the
signals it ignores, read from /proc."""

import contextlib
import os
import signal
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

HARNESS = r"""
import subprocess, sys
sys.path.insert(0, sys.argv[1])
import process_groups
child = process_groups.popen(["sh", "-c", "grep '^SigIgn:' /proc/self/status"], stdout=subprocess.PIPE, text=True)
print("child", child.communicate()[0].split()[1])
child.wait()
with open("/proc/self/status") as status:
    print("harness", next(line.split()[1] for line in status if line.startswith("SigIgn:")))
"""


def ignored_names(mask_text):
    mask = int(mask_text, 16)
    return sorted(signal.Signals(number).name for number in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT,
                                                              signal.SIGTERM) if mask & (1 << (number - 1)))


class StartsAtDefaultTest(unittest.TestCase):
    def test_signals_the_harness_ignores_are_at_default_in_what_it_starts(self):
        cases = {
            "nohup": [signal.SIGHUP],
            "background of a script": [signal.SIGINT, signal.SIGQUIT],
            "every quit signal": [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM],
        }
        for name, ignored in cases.items():
            with self.subTest(name):
                def ignore():
                    for number in ignored:
                        signal.signal(number, signal.SIG_IGN)
                result = subprocess.run([sys.executable, "-c", HARNESS, HERE], preexec_fn=ignore,
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                told = dict(line.split() for line in result.stdout.splitlines())
                self.assertEqual(ignored_names(told["child"]), [])
                self.assertEqual(ignored_names(told["harness"]), sorted(signal.Signals(n).name for n in ignored))


WAITING = r"""
import signal, sys, threading
sys.path.insert(0, sys.argv[1])
import process_groups
def main():
    # The kernel hands a signal to any thread that does not block it: here always to this one, so that the
    # main thread's wait never sees the signal come, as it does not when the signal comes just before it.
    threading.Thread(target=threading.Event().wait, daemon=True).start()
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGHUP])
    print("waiting", flush=True)
    process_groups.until_ended()
process_groups.ends_what_it_started(main)
"""


class UntilEndedTest(unittest.TestCase):
    def test_a_signal_the_wait_did_not_see_come_still_ends_the_harness(self):
        harness = subprocess.Popen([sys.executable, "-c", WAITING, HERE], stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(harness.stdout.readline(), "waiting\n")
            os.kill(harness.pid, signal.SIGHUP)
            self.assertEqual(harness.wait(), -signal.SIGHUP)
        finally:
            harness.kill()
            harness.wait()
            harness.stdout.close()


STARTING_ELSEWHERE = r"""
import os, signal, sys, threading
sys.path.insert(0, sys.argv[1])
import process_groups
gate = int(sys.argv[2])
def held():
    # In the child, before its exec: the start stays under way until the test opens the gate.
    os.write(1, f"forked {os.getpid()}\n".encode())
    os.read(gate, 1)
def main():
    threading.Thread(target=process_groups.popen, args=(["sleep", "300"],),
                     kwargs={"preexec_fn": held, "pass_fds": (gate,)}, daemon=True).start()
    # One write, as the child's is: the two lines must not mix.
    os.write(1, b"waiting\n")
    process_groups.until_ended()
process_groups.ends_what_it_started(main)
"""


class StartOnAnotherThreadTest(unittest.TestCase):
    def test_a_signal_during_a_start_on_another_thread_ends_the_harness_and_what_it_started(self):
        gate, opener = os.pipe()
        harness = subprocess.Popen([sys.executable, "-c", STARTING_ELSEWHERE, HERE, str(gate)], pass_fds=(gate,),
                                   stdout=subprocess.PIPE, text=True)
        os.close(gate)
        child = None
        try:
            lines = sorted([harness.stdout.readline(), harness.stdout.readline()])
            self.assertTrue(lines[0].startswith("forked ") and lines[1] == "waiting\n", lines)
            child = int(lines[0].split()[1])
            os.kill(harness.pid, signal.SIGTERM)
            os.write(opener, b"x")
            self.assertEqual(harness.wait(), -signal.SIGTERM)
            with self.assertRaises(ProcessLookupError, msg="the process that start made outlived the harness"):
                os.kill(child, 0)
            child = None
        finally:
            os.close(opener)
            harness.kill()
            harness.wait()
            harness.stdout.close()
            if child:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(child, signal.SIGKILL)


if __name__ == "__main__":
    unittest.main()
