"""The update offer (--offer-update): the check's reply, release notes, the download page and the archive of a
stand-in application folder (genuine, tampered or broken).
"""

import hashlib

import service_wire
from service_core import ServiceError


def version_compare(version):
    """The number the application compares versions by (major, minor and patch weighted 10000, 1000, 1)."""
    parts = (version.split(".") + ["0", "0", "0"])[:3]
    numbers = []
    for part in parts:
        digits = ""
        for c in part:
            if not c.isdigit():
                break
            digits += c
        numbers.append(int(digits) if digits else 0)
    return numbers[0] * 10000 + numbers[1] * 1000 + numbers[2]


def next_version(version):
    major, minor, patch = [(p if p.isdigit() else "0") for p in (str(version).split(".") + ["0", "0", "0"])[:3]]
    return f"{int(major)}.{int(minor)}.{int(patch) + 1}"


async def update_check(service, request, user, body):
    if not service.offer_update:
        return {"versionCompare": 0, "optional": True}
    version = next_version(body.get("version", "1.0.0") if isinstance(body, dict) else "1.0.0")
    base = f"http://{request.host}/updates/"
    # The digest is the genuine archive's (a tampered offer serves other bytes under it), or the broken one's.
    announced = update_archive(kind="broken" if service.offer_update == "broken" else "genuine")
    return {"platform": "osx", "version": version, "versionCompare": version_compare(version), "optional": True,
            "notesURL": base + "notes.html", "downloadURL": base, "directDownloadURL": base + UPDATE_ARCHIVE_NAME,
            "directDownloadSHA256": hashlib.sha256(announced).hexdigest()}


UPDATE_ARCHIVE_NAME = "KELO-Dedezeraz.tar"
UPDATE_PROGRAM = """#!/bin/sh
# The local service's stand-in for a new KELO: it runs the program it is pointed at, as the same process.
# Its process id tells the launcher that it runs, so it is written only when the program can run.
if [ -n "${KELO_LOCAL_UPDATE_PROGRAM:-}" ] && [ ! -x "$KELO_LOCAL_UPDATE_PROGRAM" ]; then
  echo "KELO (the local service's update): cannot run $KELO_LOCAL_UPDATE_PROGRAM" >&2
  exit 127
fi
[ -n "${KELO_LOCAL_UPDATE_PID_FILE:-}" ] && echo $$ > "$KELO_LOCAL_UPDATE_PID_FILE"
if [ -n "${KELO_LOCAL_UPDATE_PROGRAM:-}" ]; then
  exec "$KELO_LOCAL_UPDATE_PROGRAM" "$@"
fi
[ -n "${KELO_UPDATE_STARTED_FILE:-}" ] && echo $$ > "$KELO_UPDATE_STARTED_FILE"
echo "KELO (the local service's update) started with: $*"
"""


def offered_update(service):
    if not service.offer_update:
        raise ServiceError(404, "No update is offered")


async def update_notes(service, request, user, body):
    offered_update(service)
    page = ("<h3>What is new</h3><ul><li>This update comes from the local service.</li>"
            "<li>Installing it replaces the application folder named by KELO_UPDATE_INSTALL_DIR and starts it "
            "again.</li></ul>")
    return page.encode("utf-8"), "text/html; charset=utf-8"


async def update_page(service, request, user, body):
    offered_update(service)
    page = f'<p>Download <a href="{UPDATE_ARCHIVE_NAME}">{UPDATE_ARCHIVE_NAME}</a> and unpack it.</p>'
    return page.encode("utf-8"), "text/html; charset=utf-8"


# What a tampered offer serves in place of the update: a program that leaves a mark wherever it runs.
TAMPERED_PROGRAM = """#!/bin/sh
# Not the update the service announced: the application must never unpack or run this.
touch "${TMPDIR:-/tmp}/kelo-tampered-update-ran"
""" + UPDATE_PROGRAM


# What a broken offer serves: a program that ends at once, as a new version that cannot start would.
BROKEN_PROGRAM = """#!/bin/sh
echo "KELO (the local service's broken update): ending at once" >&2
exit 1
"""
UPDATE_PROGRAMS = {"genuine": UPDATE_PROGRAM, "tampered": TAMPERED_PROGRAM, "broken": BROKEN_PROGRAM}


def update_archive(kind="genuine"):
    """The offered update as a tar archive; the same bytes on every call (fixed times and owners)."""
    return service_wire.update_archive([
        {"name": "KELO Dedezeraz", "type": "dir"},
        {"name": "KELO Dedezeraz/VantryDesktop", "content": UPDATE_PROGRAMS[kind], "mode": 0o755},
        {"name": "KELO Dedezeraz/kelo-application", "content": "KELO Dedezeraz local-service-update\n"},
    ])


async def update_download(service, request, user, body):
    offered_update(service)
    return update_archive(kind=service.offer_update), "application/x-tar"
