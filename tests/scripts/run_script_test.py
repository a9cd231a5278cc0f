#!/usr/bin/env python3
"""scripts/run's options: what it knows goes to the local service, the program gets only what follows --, and
anything else is refused with the usage before anything is built or started; a build folder given is run as
it is.

scripts/run is copied beside stand-ins for scripts/setup, scripts/local-service and cmake, which record how
they were called."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import process_groups  # noqa: E402

RECORDER = """#!/bin/sh
printf '%s\\n' "$0" "$@" >> "$RECORD"
printf '@@end\\n' >> "$RECORD"
"""


def make_executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kelo-run-test-")
        self.addCleanup(shutil.rmtree, self.dir)
        scripts = os.path.join(self.dir, "root", "scripts")
        os.makedirs(scripts)
        shutil.copy(os.path.join(ROOT, "scripts", "run"), scripts)
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        for path in (os.path.join(scripts, "setup"), os.path.join(scripts, "local-service"),
                     os.path.join(bin_dir, "cmake")):
            make_executable(path, RECORDER)
        self.record = os.path.join(self.dir, "record")
        self.env = dict(os.environ, RECORD=self.record, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        self.env.pop("KELO_RUN_BUILD", None)
        self.script = os.path.join(scripts, "run")

    def run_script(self, *args, cwd=None):
        result = subprocess.run([self.script, *args], env=self.env, capture_output=True, text=True, timeout=30,
                                cwd=cwd)
        calls = []
        if os.path.exists(self.record):
            with open(self.record) as f:
                call = []
                for line in f.read().splitlines():
                    if line == "@@end":
                        calls.append(call)
                        call = []
                    else:
                        call.append(line)
        return result, calls

    def service_call(self, calls):
        found = [call for call in calls if call[0].endswith("scripts/local-service")]
        self.assertEqual(len(found), 1, calls)
        return found[0][1:]

    def test_known_options_go_to_the_service_and_the_rest_after_the_separator_to_the_program(self):
        program = os.path.join(self.dir, "root", "build", "run", "VantryDesktop", "VantryDesktop")
        cases = [
            (["--port", "8143"], ["--port", "8143", "--", program]),
            (["--no-class", "--port", "9001", "--", "--port", "7"],
             ["--no-class", "--port", "9001", "--", program, "--port", "7"]),
            (["--server", "http://example.invalid/", "--offer-update"],
             ["--server", "http://example.invalid/", "--offer-update", "--", program]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                if os.path.exists(self.record):
                    os.remove(self.record)
                result, calls = self.run_script(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.service_call(calls), expected)

    def test_an_unknown_option_is_refused_with_the_usage_and_nothing_runs(self):
        for args, reason in [
            (["--bogus"], "unknown option --bogus"),
            (["--port", "8143", "--db", "x"], "unknown option --db"),
            (["kelo://join"], "unknown option kelo://join"),
            (["--port"], "--port needs a value"),
            (["--server"], "--server needs a value"),
        ]:
            with self.subTest(args=args):
                result, calls = self.run_script(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(reason, result.stderr)
                self.assertIn("scripts/run [--server URL | --port N]", result.stderr)
                self.assertEqual(calls, [])

    def test_a_given_build_runs_its_program_as_it_is(self):
        """Nothing is installed, configured or built: the program run is the one the folder holds, a relative
        folder being the caller's."""
        caller = os.path.join(self.dir, "caller")
        program = os.path.join(caller, "built", "VantryDesktop", "VantryDesktop")
        os.makedirs(os.path.dirname(program))
        make_executable(program, "#!/bin/sh\n")
        for given in (os.path.join(caller, "built"), "built", "./built/"):
            with self.subTest(given=given):
                if os.path.exists(self.record):
                    os.remove(self.record)
                self.env["KELO_RUN_BUILD"] = given
                result, calls = self.run_script("--no-class", "--", "--x", cwd=caller)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(calls, [calls[0]], "only the local service is called")
                self.assertEqual(self.service_call(calls), ["--no-class", "--", program, "--x"])

    def test_a_given_build_without_a_program_is_refused_and_nothing_runs(self):
        os.makedirs(os.path.join(self.dir, "configured-only"))
        for given in (os.path.join(self.dir, "missing"), os.path.join(self.dir, "configured-only")):
            with self.subTest(given=given):
                self.env["KELO_RUN_BUILD"] = given
                result, calls = self.run_script("--port", "8143")
                self.assertEqual(result.returncode, 2)
                self.assertIn("holds no built program", result.stderr)
                self.assertEqual(calls, [])


if __name__ == "__main__":
    sys.exit(process_groups.ends_what_it_started(unittest.main))
