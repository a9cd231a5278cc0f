#!/usr/bin/python3
"""The installed program, as a user installs and starts it.

Installs the build into a temporary prefix (`cmake --install --prefix`), then:
- every installed program and library finds its libraries through the run path $ORIGIN alone;
- the desktop entry passes desktop-file-validate, names the installed program and the kelo: handler;
- the installed program, started through bin/kelo on an X server of the test's against the local service,
  shows its login window, with its libraries (the gateway and the simulated station too) loaded from the prefix and
  the station unplugged;
- with the prefix's share folder as the only XDG data folder, `xdg-mime query default
  x-scheme-handler/kelo` names the entry, and `xdg-open kelo://...` reaches the running program,
  which says that it is already running;
- an offered update whose program ends at once (the local service's --offer-update broken) leaves the installed
  program in place, started again after the failed update and working: it tells first that the update could not
  be installed and why, then goes on to the login window (the optional offer waits for the next start);
- the program started through bin/kelo installs an offered update in its own installed folder
  (lib/kelo, found through the link, carrying the marker kelo-application) and the updated program starts with
  the relaunch argument.

    install_test.py BUILD_FOLDER

Everything it starts runs in process groups of its own and is stopped by their ids at the end.
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
sys.path.insert(0, os.path.join(ROOT, "moviraapi", "tools"))
from live_session_e2e import Failure, Program, desktop_session, start_group, stop_group, wait_for  # noqa: E402
import process_groups  # noqa: E402  (on the path the harness above put it on)
import movira_station  # noqa: E402

APPLICATION_FOLDER = os.path.join("lib", "kelo")
LIBRARIES = ("libVantryClient.so", "libKeloGateway.so", "libmoviraapi.so")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# Variables of the test's own environment that would lead the installed program or xdg-open elsewhere.
FOREIGN = ("LD_LIBRARY_PATH", "DESTDIR", "KELO_MOVIRA_PLUGGED", "KELO_UPDATE_INSTALL_DIR", "KELO_LOCAL_UPDATE_PROGRAM",
           "KELO_LOCAL_UPDATE_PID_FILE", "KELO_UPDATE_STARTED_FILE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
           "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER", "DISPLAY",
           "WAYLAND_DISPLAY")


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, **kwargs):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120, **kwargs)


def install(build, prefix):
    env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
    result = run(["cmake", "--install", build, "--prefix", prefix], env=env)
    check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")


def check_run_paths(prefix):
    folder = os.path.join(prefix, APPLICATION_FOLDER)
    for name in ("VantryDesktop",) + LIBRARIES:
        dynamic = run(["readelf", "-d", os.path.join(folder, name)]).stdout
        paths = [line.split("[", 1)[1].rstrip("]") for line in dynamic.splitlines()
                 if "(RUNPATH)" in line or "(RPATH)" in line]
        check(paths == ["$ORIGIN"], f"{name} looks for its libraries in {paths}, not in its own folder alone")
    link = os.path.join(prefix, "bin", "kelo")
    check(os.path.islink(link) and not os.path.isabs(os.readlink(link)), "bin/kelo is not a relative link")
    check(os.path.realpath(link) == os.path.realpath(os.path.join(folder, "VantryDesktop")),
          "bin/kelo does not lead to the installed program")


def check_desktop_entry(prefix):
    entry = os.path.join(prefix, "share", "applications", "kelo.desktop")
    result = run(["desktop-file-validate", entry])
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout}{result.stderr}")
    keys = dict(line.split("=", 1) for line in open(entry).read().splitlines() if "=" in line)
    check(keys.get("Exec") == os.path.join(prefix, "bin", "kelo") + " %u", f"Exec is {keys.get('Exec')!r}")
    check("x-scheme-handler/kelo" in keys.get("MimeType", "").split(";"), "the entry does not handle kelo:")
    icons = os.path.join(prefix, "share", "icons", "hicolor")
    missing = [size for size in ICON_SIZES if not os.path.isfile(os.path.join(icons, f"{size}x{size}", "apps", "kelo.png"))]
    check(not missing and os.path.isfile(os.path.join(icons, "scalable", "apps", "kelo.svg")),
          f"icon sizes missing: {missing}")
    with open(os.path.join(icons, "48x48", "apps", "kelo.png"), "rb") as png:
        header = png.read(24)
    check(header[:8] == b"\x89PNG\r\n\x1a\n" and int.from_bytes(header[16:20], "big") == 48,
          "the 48x48 icon is not a 48 pixel PNG")


def start_service(folder, name, log, *options):
    port_file = os.path.join(folder, name + ".port")
    service = start_group(["/usr/bin/python3", os.path.join(ROOT, "localservice", "local_service.py"), "--port", "0",
                           "--port-file", port_file, "--db", os.path.join(folder, name + ".db"),
                           "--class-rate", "0", *options], dict(os.environ), log)
    wait_for("the local service", lambda: os.path.exists(port_file) and open(port_file).read().strip())
    return service, int(open(port_file).read().strip())


def program_environment(folder, port, control, display):
    env = {k: v for k, v in os.environ.items() if k not in FOREIGN}
    home = os.path.join(folder, "home")
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
        env[key] = os.path.join(home, key.lower())
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    env.update({"HOME": home, "TMPDIR": folder, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "KELO_TEST_CONTROL": control,
                "KELO_SERVER": f"http://127.0.0.1:{port}/", "KELO_TELEMETRY_HOST": f"127.0.0.1:{port}",
                "KELO_REACHABILITY_HOST": "127.0.0.1", "KELO_MOVIRA_CONTROL": os.path.join(folder, "movira.sock"),
                # No session bus on the test's desktop, said so: see NO_SESSION_BUS of the end-to-end tests.
                "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/kelo-test-desktop-has-no-session-bus"})
    return env


@contextlib.contextmanager
def installed_program(prefix, folder, log, display, name, env=None, options=()):
    """The installed program started through bin/kelo against a local service of its own (with options), its
    control channel connected; whatever is left of them is stopped on the way out (set app to None once it
    ended)."""
    run_ = types.SimpleNamespace(service=None, app=None, program=None)
    try:
        run_.service, port = start_service(folder, f"{name}service", log, *options)
        control = os.path.join(folder, f"{name}control.sock")
        run_.env = program_environment(folder, port, control, display)
        run_.env.update(env or {})
        run_.control = control
        run_.app = start_group([os.path.join(prefix, "bin", "kelo")], run_.env, log)
        run_.program = Program(control, display)
        run_.program.connect(lambda: run_.app.poll() is None)
        yield run_
    finally:
        if run_.program:
            run_.program.close()
        stop_group(run_.app)
        stop_group(run_.service)


def mapped_from(pid, library):
    with open(f"/proc/{pid}/maps") as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6
                and os.path.basename(line.split(None, 5)[5].strip()) == library}


def check_started_program(prefix, folder, log, display):
    with installed_program(prefix, folder, log, display, "") as run_:
        app, program, env = run_.app, run_.program, run_.env
        program.wait_visible("the login window", name="TWLoginWindow")
        print("install: the installed program shows its login window", flush=True)

        expected_folder = os.path.realpath(os.path.join(prefix, APPLICATION_FOLDER))
        for library in LIBRARIES:
            paths = wait_for(f"{library} to be loaded", lambda: mapped_from(app.pid, library), timeout=10)
            check(paths == {os.path.join(expected_folder, library)}, f"{library} was loaded from {paths}")
        station = wait_for("the simulated station's control socket",
                           lambda: os.path.exists(env["KELO_MOVIRA_CONTROL"])
                           and movira_station.Station(env["KELO_MOVIRA_CONTROL"]))
        status = station.send("status")
        check(status.startswith("ok plugged=0"), f"the simulated station is plugged in by itself: {status}")

        check_address_handler(prefix, folder, env, program)
        check(app.poll() is None, "the program ended after the address reached it")
        os.killpg(app.pid, signal.SIGTERM)
        check(app.wait(timeout=15) == 0, "the program did not quit cleanly on SIGTERM")
        run_.app = None


def check_address_handler(prefix, folder, program_env, program):
    env = dict(program_env)
    # The installed share folder is the only place entries and defaults are found.
    env["XDG_DATA_DIRS"] = os.path.join(prefix, "share")
    env["XDG_DATA_HOME"] = os.path.join(folder, "empty-data-home")
    env["XDG_CONFIG_DIRS"] = os.path.join(folder, "empty-config-dirs")
    os.makedirs(env["XDG_DATA_HOME"], exist_ok=True)
    os.makedirs(env["XDG_CONFIG_DIRS"], exist_ok=True)
    default = run(["xdg-mime", "query", "default", "x-scheme-handler/kelo"], env=env)
    check(default.stdout.strip() == "kelo.desktop",
          f"xdg-mime names {default.stdout.strip()!r} for kelo: ({default.stderr.strip()})")
    opened = run(["xdg-open", "kelo://login/install-test-token"], env=env)
    check(opened.returncode == 0, f"xdg-open failed ({opened.returncode}): {opened.stdout}{opened.stderr}")
    program.wait_visible("the already-running alert", text="KELO is already running")
    print("install: xdg-open kelo://... reached the running program", flush=True)
    program.click("the alert's OK", text="OK", **{"class": "QPushButton"})


def check_update_swap(prefix, folder, log, display):
    """Download Now in the program started through bin/kelo replaces lib/kelo (the local service's update
    is a stand-in program) and starts the new program there with the relaunch argument."""
    relaunched_pid_file = os.path.join(folder, "relaunched.pid")
    relaunched_arguments = os.path.join(folder, "relaunched.args")
    recorder = os.path.join(folder, "record-arguments")
    with open(recorder, "w") as script:
        # It stands for the new program, which tells the updater that it started once its window is up.
        script.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{relaunched_arguments}'\n"
                     "[ -n \"$KELO_UPDATE_STARTED_FILE\" ] && echo $$ > \"$KELO_UPDATE_STARTED_FILE\"\nexit 0\n")
    os.chmod(recorder, 0o755)
    with installed_program(prefix, folder, log, display, "update-", options=("--offer-update",),
                           env={"KELO_LOCAL_UPDATE_PID_FILE": relaunched_pid_file,
                                "KELO_LOCAL_UPDATE_PROGRAM": recorder}) as run_:
        run_.program.click("Download Now", name="downloadNowButton")
        wait_for("the program to quit for the update", lambda: run_.app.poll() is not None)
        run_.app = None
        wait_for("the updated program's arguments", lambda: os.path.exists(relaunched_arguments)
                 and open(relaunched_arguments).read().endswith("\n"))
        arguments = open(relaunched_arguments).read().splitlines()
        check(arguments == ["keloLaunchArgs:updated"], f"the updated program was started with {arguments}")
        installed = os.path.join(prefix, APPLICATION_FOLDER)
        with open(os.path.join(installed, "VantryDesktop"), "rb") as program_file:
            check(program_file.read(2) == b"#!", "lib/kelo/VantryDesktop is not the update's program")
        check(sorted(os.listdir(installed)) == ["VantryDesktop", "kelo-application"],
              f"lib/kelo holds {os.listdir(installed)}")
        # The updater lets the old folder go once the new program said that it started: a moment after.
        beside = lambda: [name for name in os.listdir(os.path.dirname(installed)) if name != "kelo"]  # noqa: E731
        wait_for("the updater to remove the old folder", lambda: not beside(), fail=False)
        check(not beside(), f"the swap left {beside()} beside lib/kelo")
        check(os.path.realpath(os.path.join(prefix, "bin", "kelo")) == os.path.join(os.path.realpath(installed),
                                                                                  "VantryDesktop"),
              "bin/kelo does not lead to the updated program")
        print("install: the update replaced lib/kelo and started the updated program", flush=True)


def running_program(path):
    """The process ids of programs running path."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.path.realpath(os.readlink(f"/proc/{name}/exe")) == os.path.realpath(path):
                    found.append(int(name))
            except OSError:
                pass
    return found


def ended(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            return any(line.startswith("State:") and "Z" in line.split()[1] for line in status)
    except OSError:
        return True


def check_failed_update(prefix, folder, log, display):
    """An update whose new program ends at once: the updater puts lib/kelo back as it was and starts the old
    program again (keloLaunchArgs:updateFailed, with why), which works: it tells that the update could not be
    installed, then checks again and goes on to the login window."""
    installed = os.path.join(prefix, APPLICATION_FOLDER)
    program_path = os.path.join(installed, "VantryDesktop")
    before = {name: os.path.getsize(os.path.join(installed, name)) for name in os.listdir(installed)}
    check("kelo-application" in before and open(os.path.join(installed, "kelo-application")).read().startswith(
        "KELO Dedezeraz "), "lib/kelo carries no marker naming the application")
    relaunched = None
    with installed_program(prefix, folder, log, display, "broken-update-",
                           options=("--offer-update", "broken")) as run_:
        try:
            run_.program.click("Download Now", name="downloadNowButton")
            wait_for("the program to quit for the update", lambda: run_.app.poll() is not None)
            run_.app = None
            run_.program.close()
            run_.program = None
            relaunched = wait_for("the old program started again", lambda: running_program(program_path),
                                  timeout=60)[0]
            with open(f"/proc/{relaunched}/cmdline", "rb") as cmdline:
                arguments = cmdline.read().split(b"\0")[1:-1]
            check(len(arguments) == 2 and arguments[0] == b"keloLaunchArgs:updateFailed"
                  and arguments[1].startswith(b"keloUpdateFailure:startEnded:"),
                  f"the old program was started again with {arguments}")
            run_.program = Program(run_.control, display)
            run_.program.connect(lambda: not ended(relaunched))
            wait_for("the old program to tell that the update could not be installed",
                     lambda: "The update could not be installed" in run_.program.texts(name="titleLabel"))
            told = " ".join(run_.program.texts(name="messageLabel"))
            check("The new version ended before its first window was up" in told, f"the old program tells {told!r}")
            run_.program.click("the alert's OK", name="defaultButton", text="OK")
            run_.program.wait_visible("the login window of the old program", name="TWLoginWindow")
            after = {name: os.path.getsize(os.path.join(installed, name)) for name in os.listdir(installed)}
            check(after == before, f"lib/kelo changed: {before} became {after}")
            with open(program_path, "rb") as program_file:
                check(program_file.read(4) == b"\x7fELF", "lib/kelo/VantryDesktop is not the installed program")
            leftovers = [name for name in os.listdir(os.path.dirname(installed)) if name != "kelo"]
            check(not leftovers, f"the failed update left {leftovers} beside lib/kelo")
            print("install: an update that does not start leaves the installed program working", flush=True)
        finally:
            if relaunched:
                try:
                    os.killpg(relaunched, signal.SIGTERM)
                except OSError:
                    pass
                # Gone before the next program starts, which would otherwise hand itself over to this one.
                wait_for("the old program to end", lambda: ended(relaunched), timeout=20)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="kelo-install-")
    prefix = os.path.join(folder, "prefix")
    log_path = os.path.join(folder, "install_test.log")
    ok = False
    try:
        with open(log_path, "w") as log:
            install(build, prefix)
            check_run_paths(prefix)
            check_desktop_entry(prefix)
            with desktop_session(folder, log) as display:
                check_started_program(prefix, folder, log, display)
                check_failed_update(prefix, folder, log, display)
                check_update_swap(prefix, folder, log, display)
        ok = True
    except Failure as failure:
        print(f"install: FAILED: {failure}", file=sys.stderr)
    finally:
        if not ok and os.path.exists(log_path):
            print("--- the programs' output ---", file=sys.stderr)
            sys.stderr.write(open(log_path, errors="replace").read()[-20000:])
        shutil.rmtree(folder, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(process_groups.ends_what_it_started(main))
