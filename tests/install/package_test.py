#!/usr/bin/python3
"""The Debian package, made with CPack from the build's install rules.

- its dependencies are the ones dpkg-shlibdeps finds from the libraries the installed files link: the
  Qt, Poco, Jansson, libplist and udev libraries' packages, each with a version;
- it holds the application folder, the link in /usr/bin, the desktop entry (whose Exec names
  /usr/bin/kelo, not the staging folder) and the icon, and nothing from the build tree;
- it has no maintainer scripts (its libraries are private: nothing for ldconfig, and a removed package
  leaves nothing to purge), and holds the manual page;
- lintian reports neither errors nor warnings (the notes it prints are only printed).

    package_test.py BUILD_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import process_groups  # noqa: E402

# Packages that only reading the installed files' libraries finds, one for each kind of library.
FOUND_FROM_LIBRARIES = ("libc6", "libqt6core6", "libqt6widgets6", "libqt6svg6", "libqt6network6", "libjansson4",
                        "libplist3", "libpoconetssl80", "libudev1")
EXPECTED_FILES = ("./usr/bin/kelo", "./usr/lib/kelo/VantryDesktop", "./usr/lib/kelo/kelo-application", "./usr/lib/kelo/libVantryClient.so",
                  "./usr/lib/kelo/libKeloGateway.so", "./usr/lib/kelo/libmoviraapi.so",
                  "./usr/share/applications/kelo.desktop", "./usr/share/icons/hicolor/48x48/apps/kelo.png",
                  "./usr/share/icons/hicolor/scalable/apps/kelo.svg", "./usr/share/doc/kelo/copyright",
                  "./usr/share/doc/kelo/changelog.gz", "./usr/share/man/man1/kelo.1.gz")


def run(args, **kwargs):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=600, **kwargs)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="kelo-package-")
    failures = []
    try:
        made = run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", folder],
                   cwd=build)
        packages = [name for name in os.listdir(folder) if name.endswith(".deb")]
        if made.returncode != 0 or len(packages) != 1:
            print(f"package: cpack failed:\n{made.stdout}{made.stderr}", file=sys.stderr)
            return 1
        package = os.path.join(folder, packages[0])

        info = run(["dpkg-deb", "--info", package]).stdout
        print(info, flush=True)
        depends = run(["dpkg-deb", "--field", package, "Depends"]).stdout.strip()
        named = {entry.strip().split(" ", 1)[0]: entry.strip() for entry in depends.split(",") if entry.strip()}
        for dependency in FOUND_FROM_LIBRARIES:
            if not re.fullmatch(rf"{re.escape(dependency)} \(>= [^)]+\)", named.get(dependency, "")):
                failures.append(f"Depends has no versioned {dependency}: {depends}")

        contents = run(["dpkg-deb", "--contents", package]).stdout.splitlines()
        paths = {line.split()[5] for line in contents if len(line.split()) >= 6}
        failures += [f"the package lacks {path}" for path in EXPECTED_FILES if path not in paths]

        unpacked = os.path.join(folder, "unpacked")
        run(["dpkg-deb", "--extract", package, unpacked])
        entry = open(os.path.join(unpacked, "usr", "share", "applications", "kelo.desktop")).read()
        if "\nExec=/usr/bin/kelo %u\n" not in entry:
            failures.append(f"the desktop entry's Exec does not name /usr/bin/kelo:\n{entry}")
        # The gateway port's last resort for programs run from the build tree, never reached when the
        # gateway is beside the program (install_test.py sees it loaded from there).
        gateway_fallback = os.path.join(build, "KeloGateway", "libKeloGateway.so").encode()
        for name in os.listdir(os.path.join(unpacked, "usr", "lib", "kelo")):
            binary = open(os.path.join(unpacked, "usr", "lib", "kelo", name), "rb").read()
            if build.encode() in binary.replace(gateway_fallback, b""):
                failures.append(f"{name} names the build folder {build}")

        control = os.path.join(folder, "control")
        run(["dpkg-deb", "--control", package, control])
        scripts = sorted(set(os.listdir(control)) & {"preinst", "postinst", "prerm", "postrm", "config"})
        if scripts:
            failures.append(f"the package has maintainer scripts: {scripts}")

        lintian = run(["lintian", "--tag-display-limit", "0", package])
        print(lintian.stdout + lintian.stderr, flush=True)
        reported = [line for line in lintian.stdout.splitlines() if line.startswith(("E:", "W:"))]
        if reported or lintian.returncode != 0:
            failures.append(f"lintian reports errors or warnings ({lintian.returncode}): {reported}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print(f"package: FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(process_groups.ends_what_it_started(main))
