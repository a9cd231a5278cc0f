#!/usr/bin/python3
"""The local service: the online service's REST operations and session socket on one machine.

Run with /usr/bin/python3 (Debian's python3-aiohttp):
  local_service.py [--host 127.0.0.1] [--port 8080] [--db FILE] [--class-rate N] [--port-file FILE]
                   [--offer-update [tampered|broken]]

State lives in SQLite, by default in $XDG_DATA_HOME/kelo-local-service/service.db
(~/.local/share/... without XDG_DATA_HOME). The first start seeds an instructor account, three
courses with rosters and clickers, and prints the account's e-mail and password. Every signed
operation checks the request's VNRY signature against the stored secret keys; a refused or
malformed request gets a 4xx reply with an "error" object holding "desc", never a crash.

--port 0 takes a free port; --port-file writes the port taken to a file once it listens.
--class-rate sets how many answers per second the simulated class sends from its devices while
a question is open (0: no simulated class; joins and leaves are pushed only for clickers).
A question takes answers, from the station's votes and from devices, only until it ends.
--offer-update makes the update check offer the next version (the patch number one up), optional, with
release notes, a manual download page and its download: a tar archive of an application folder
"KELO Dedezeraz" whose program VantryDesktop runs $KELO_LOCAL_UPDATE_PROGRAM with its arguments (after
writing its process id to $KELO_LOCAL_UPDATE_PID_FILE), or only prints them. The offer carries the
archive's SHA-256 digest ("directDownloadSHA256"). --offer-update tampered serves another archive under
the same digest (its program would touch $TMPDIR/kelo-tampered-update-ran), which the application refuses.
--offer-update broken serves, under its own digest, an update whose program ends at once without starting,
so that the updater puts the old version back. The application folder carries the marker
"kelo-application"; the stand-in tells the updater that it started ($KELO_UPDATE_STARTED_FILE) when it runs
no program of its own, else the program it runs does.

This file puts the service together and starts it: the routes, the middlewares and the command line. What each
route does lives in the module of what it serves: accounts, updates, courses, sessions (over REST),
session_socket (the live socket), station (the gateway's vote batches), simulated_class, exports (with scores and
records), faults (the switches under /local/ and the replies to the service's own faults), service_store (the
SQLite store and its seed) and service_core (what they all share).
"""

import argparse
import asyncio
import html
import os
import signal
import sys

from aiohttp import web

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import accounts  # noqa: E402
import courses  # noqa: E402
import exports  # noqa: E402
import faults  # noqa: E402
import service_core  # noqa: E402
import service_store  # noqa: E402
import session_socket  # noqa: E402
import sessions  # noqa: E402
import simulated_class  # noqa: E402
import station  # noqa: E402
import updates  # noqa: E402


class Service(session_socket.LiveSessions, station.VoteBatches, simulated_class.SimulatedClass,
              faults.FaultSwitches, service_core.ServiceCore):
    """The running service: its store, the live sessions with their sockets and simulated class, the gateway's
    vote batches taken, and the fault switches."""

    def __init__(self, store, class_rate, offer_update=False):
        service_core.ServiceCore.__init__(self, store, class_rate, offer_update)
        faults.FaultSwitches.__init__(self)


UNSIGNED = object()

ROUTES = [
    ("PUT", "/vantry/v2/account/create/facilitator", accounts.account_create, UNSIGNED),
    ("PUT", "/vantry/v2/account/login", accounts.login, UNSIGNED),
    ("POST", "/vantry/v2/update/check", updates.update_check, UNSIGNED),
    ("GET", "/updates/", updates.update_page, UNSIGNED),
    ("GET", "/updates/notes.html", updates.update_notes, UNSIGNED),
    ("GET", "/updates/" + updates.UPDATE_ARCHIVE_NAME, updates.update_download, UNSIGNED),
    ("PUT", "/vantry/v1/account/password/reset", accounts.password_reset, UNSIGNED),
    ("POST", "/vantry/v1/search", accounts.search, UNSIGNED),
    ("POST", "/vantry/v1/clicker/session/process", station.clicker_votes, UNSIGNED),
    ("POST", "/local/outage", faults.outage, UNSIGNED),
    ("POST", "/local/freeze", faults.freeze, UNSIGNED),
    ("POST", "/local/late", faults.late, UNSIGNED),
    ("POST", "/local/drop", faults.drop, UNSIGNED),
    ("GET", "/local/quiz", station.running_quiz, UNSIGNED),
    ("POST", "/local/course/archive", courses.archive_course, UNSIGNED),
    ("GET", "/vantry/v3/profile", accounts.profile, None),
    ("PUT", "/vantry/v2/profile", accounts.profile_update, None),
    ("PUT", "/vantry/v1/password", accounts.password_update, None),
    ("POST", "/vantry/v1/account/autologintoken", accounts.autologin_token, None),
    # The LTI server's: the API host's "kelo/lti/", where the application sends them.
    ("GET", "/kelo/lti/v1/account/autologintoken/{token}", accounts.lti_token_lookup, UNSIGNED),
    ("POST", "/kelo/lti/v1/account/autologin", accounts.lti_autologin, UNSIGNED),
    ("GET", "/vantry/v1/settings/user/allUserSettings", accounts.user_settings, None),
    ("POST", "/vantry/v1/settings/user/allUserSettings", accounts.user_settings_update, None),
    ("GET", "/vantry/v1/qdrgatewaytoolurl/polling", courses.lms_link, None),
    ("POST", "/vantry/v1/gradebook/qdrgatewaysync/job", courses.no_lms, None),
    ("GET", "/vantry/v7/account/course/", courses.courses, None),
    ("GET", "/vantry/v4/course/info", courses.course_info, None),
    ("PUT", "/vantry/v6/account/course/create", courses.course_create, None),
    ("PUT", "/vantry/v7/account/course/unarchive/{id}", courses.course_unarchive, None),
    ("DELETE", "/vantry/v1/account/course/delete/{id}", courses.course_delete, None),
    ("GET", "/vantry/v4/roster/course/{id}", courses.roster, None),
    ("POST", "/vantry/v1/course/participant/block/{id}", courses.blocking(True), None),
    ("POST", "/vantry/v1/course/participant/unblock/{id}", courses.blocking(False), None),
    ("GET", "/vantry/v1/course/attendance/status/{id}", courses.attendance_status, None),
    ("GET", "/vantry/v1/course/attendance/info/{id}", courses.attendance_info, None),
    ("GET", "/vantry/v1/course/quiz/count/{id}", courses.quiz_count, None),
    ("GET", "/vantry/v1/scoring/settings/course", courses.course_scores, None),
    ("POST", "/vantry/v1/scoring/settings/course", courses.course_scores_update, None),
    ("GET", "/vantry/v1/export/formats", exports.export_formats, None),
    ("GET", "/vantry/v3/course/session/history", sessions.session_history, None),
    ("GET", "/vantry/v2/session/info/{id}", sessions.session_info, None),
    ("PUT", "/vantry/v1/session/end/{id}", sessions.session_end, None),
    ("DELETE", "/vantry/v1/session/delete/{id}", sessions.session_delete, None),
    ("POST", "/vantry/v1/session/setCombinedResultsVisibility/{id}", sessions.viewable_flag("results_viewable"), None),
    ("POST", "/vantry/v1/session/setQuestionScreenshotVisibility/{id}", sessions.viewable_flag("screenshots_viewable"),
     None),
    ("POST", "/vantry/v2/scoring/settings/session", sessions.session_scores_update, None),
    ("GET", "/vantry/v1/scoring/settings/session", sessions.session_scores_get, None),
    ("GET", "/vantry/v4/question", sessions.question_history, None),
    ("DELETE", "/vantry/v1/question/delete/{id}", sessions.question_delete, None),
    ("POST", "/vantry/v1/question/grade/update/{id}", sessions.question_grade, None),
    ("POST", "/vantry/v1/question/target/grade/{id}", sessions.target_grade, None),
    ("POST", "/vantry/v1/question/feedback/{id}", sessions.question_feedback, None),
    ("PUT", "/vantry/v1/session/quiz/create", sessions.quiz_create, None),
    ("POST", "/vantry/v1/session/quiz/update/{id}", sessions.quiz_update, None),
    ("POST", "/vantry/v1/session/quiz/question/add/{id}", sessions.quiz_question_add, None),
    ("POST", "/vantry/v1/session/quiz/question/delete/{id}", sessions.quiz_question_delete, None),
    ("POST", "/vantry/v1/session/quiz/results/options/{id}", sessions.quiz_results_options, None),
    ("POST", "/vantry/v1/session/quiz/start/{id}", sessions.quiz_start, None),
    ("POST", "/vantry/v1/session/quiz/end/{id}", sessions.quiz_end, None),
    ("GET", "/vantry/v1/session/gradebook/{id}", exports.gradebook, None),
    ("POST", "/vantry/v1/gradebook/export/sessions", exports.export_sessions, None),
    ("GET", "/vantry/v1/export/file/{id}", exports.export_download, None),
]


def rest_handler(operation, signed):
    async def handle(request):
        service = request.app["service"]
        body = await request.read()
        user = service.signed_user(request, body) if signed else None
        # Operations without a body take none; a body that is there must be a JSON object.
        value = service_core.json_body(body)
        if user is None and signed:
            raise service_core.ServiceError(401, "Not signed in")
        result = await operation(service, request, user, value)
        if isinstance(result, tuple):
            data, content_type = result
            return web.Response(body=data, headers={"Content-Type": content_type})
        return web.json_response(result, dumps=service_core.reply_json)
    handle.operation_name = getattr(operation, "__name__", "")
    return handle


async def handle_support_site(request):
    """The support web site (KELO_SUPPORT_URL) when the application runs against this service: each page names
    itself, so a link can be seen to arrive where it should."""
    page = request.match_info["page"] or "home"
    return service_core.local_page("KELO support (local service)",
                                   f"The support site's page \"{html.escape(page)}\".")


async def handle_telemetry(request):
    """The application's telemetry posts come here when it runs against this service: accepted
    and dropped."""
    await request.read()
    return web.Response(status=201)


def make_app(service):
    # Outermost first: a reply withheld under "late" or "drop" is the reply error_replies made, refusals included.
    app = web.Application(client_max_size=64 * 1024 * 1024,
                          middlewares=[faults.withheld_replies, faults.error_replies])
    app["service"] = service
    for method, path, operation, signed in ROUTES:
        app.router.add_route(method, path, rest_handler(operation, signed is not UNSIGNED))
    app.router.add_get("/vantry/v2/session/course/{kind:create}/{id}", session_socket.handle_socket)
    app.router.add_get("/vantry/v1/session/{kind:reopen}/{id}", session_socket.handle_socket)
    app.router.add_get("/vantry/v1/session/quizadmin/{kind:join}/{id}", session_socket.handle_socket)
    app.router.add_post("/prod.event.osx", handle_telemetry)
    app.router.add_get("/avatar/{hash}", accounts.handle_avatar)
    # The avatar service under its own base address (KELO_AVATAR_URL), with the page where the picture changes.
    app.router.add_get("/avatars/", accounts.handle_avatar_site)
    app.router.add_get("/avatars/avatar/{hash}", accounts.handle_avatar)
    app.router.add_get("/support/{page:.*}", handle_support_site)
    return app


def default_db():
    base = os.environ.get("XDG_DATA_HOME") or os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "kelo-local-service", "service.db")


async def serve(args):
    # A folder made for the store is its owner's alone; one that exists is the user's choice and stays as it is.
    os.makedirs(os.path.dirname(os.path.abspath(args.db)), mode=0o700, exist_ok=True)
    if args.class_record:
        service_core.private_file(args.class_record)
    store = service_store.Store(args.db)
    account = f"e-mail {service_store.SEED_EMAIL}, password {service_store.SEED_PASSWORD}"
    if store.seed():
        print(f"New instructor account: {account}", flush=True)
    else:
        print(f"Instructor account: {account} (unless changed)", flush=True)
    service = Service(store, args.class_rate, args.offer_update)
    service.class_record = args.class_record
    runner = web.AppRunner(make_app(service), access_log=None)
    await runner.setup()
    site = web.TCPSite(runner, args.host, args.port)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    print(f"Local service on http://{args.host}:{port}/ with {args.db}", flush=True)
    if args.port_file:
        with open(args.port_file + ".part", "w") as f:
            f.write(f"{port}\n")
        os.replace(args.port_file + ".part", args.port_file)
    stopping = asyncio.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        asyncio.get_running_loop().add_signal_handler(signum, stopping.set)
    try:
        await stopping.wait()
    finally:
        await runner.cleanup()
        store.db.close()


def main():
    parser = argparse.ArgumentParser(description="The KELO local service.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--db", default=default_db())
    parser.add_argument("--class-rate", type=float, default=1.0,
                        help="answers per second of the simulated class during an open question (0: none)")
    parser.add_argument("--port-file", help="a file that receives the port once the service listens")
    parser.add_argument("--offer-update", nargs="?", const="genuine", default=False,
                        choices=("genuine", "tampered", "broken"),
                        help="the update check offers the next version, with a download to install; 'tampered' "
                             "serves a download other than the one whose digest the offer announces, 'broken' one "
                             "whose program ends at once")
    parser.add_argument("--class-record", help="a file that gets one JSON line for each answer the simulated "
                        "class sends from its devices (appended; the station's class may write to it too)")
    args = parser.parse_args()
    asyncio.run(serve(args))
    return 0


if __name__ == "__main__":
    sys.exit(main())
