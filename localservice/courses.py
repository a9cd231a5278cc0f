"""Courses: the course list and the course window's map, rosters and blocking, attendance, score settings,
the LMS link, and archiving a course (a local switch).
"""

import decimal
import json
import uuid

from service_core import DEFAULT_SCORES, ServiceError, canonical, export_text, is_number, need_text, now_ms, query
from records import course_record
from scores import question_max_points, readable_score_rules, score_settings_of, session_scores


def roster_entry(row, points):
    return {"id": row["id"], "firstName": row["first_name"], "lastName": row["last_name"], "email": row["email"],
            "studentId": row["student_id"], "clickerIds": student_clickers(row),
            "blockedUser": row["blocked"], "totalEarnedPoints": points}


def student_clickers(row):
    """The student's own clicker first, then the others the student claims."""
    own = [row["clicker_id"]] if row["clicker_id"] else []
    return own + [c for c in export_text(row["extra_clickers"]).split(",") if c and c not in own]


def roster_conflicts(students):
    """Student id -> the conflict of the first clicker the student shares with others. The owner of a shared
    clicker is the student whose own clicker it is, else the first to claim it; the others are its claimants."""
    claims = {}
    for s in students:
        for clicker in student_clickers(s):
            claims.setdefault(clicker, []).append(s)
    conflicts = {}
    for clicker, claimants in claims.items():
        if len(claimants) < 2:
            continue
        owner = next((s for s in claimants if s["clicker_id"] == clicker), claimants[0])
        conflict = {"clickerId": clicker, "conflictType": "MULTIPLE_USERS", "curOwner": owner["id"],
                    "conflictUsers": [s["id"] for s in claimants if s["id"] != owner["id"]]}
        for s in claimants:
            conflicts.setdefault(s["id"], conflict)
    return conflicts


def roster_entry_with_extras(row, points, conflicts):
    """A roster entry with the dropped flag, its clicker conflict and an unregistered clicker."""
    entry = roster_entry(row, points)
    entry["selfRemoved"] = bool(row["dropped"])
    if row["id"] in conflicts:
        entry["clickerConflicts"] = [conflicts[row["id"]]]
    if row["unregistered_clicker"]:
        entry["nonRegisteredClickerId"] = row["unregistered_clicker"]
    return entry


async def no_lms(service, request, user, body):
    raise ServiceError(404, "No learning-management system is linked on the local service")


async def lms_link(service, request, user, body):
    """The link a course's learning-management system follows to reach the course, one per course."""
    if canonical(query(request, "instructorId")) != canonical(user):
        raise ServiceError(403, "The link is only given to the course's own instructor")
    course = service.owned_course(user, query(request, "courseId"))
    return {"url": f"{request.scheme}://{request.host}/lms/polling/{course['id']}"}


async def courses(service, request, user, body):
    return {"courses": [course_record(r) for r in
                        service.store.all("SELECT * FROM courses WHERE user_id = ? ORDER BY rowid", user)]}


async def course_info(service, request, user, body):
    return course_record(service.owned_course(user, query(request, "id")))


COURSE_MAP_KEYS = {"settings", "name", "institutionName", "id", "institutionId", "courseId", "term", "startDate",
                   "endDate", "meetingTimes", "qdrGatewayData", "scoreSettings", "quizSettings"}
COURSE_SETTING_CHOICES = {
    "screenshotVisibility": {"SHOW_ON_QUESTION_START", "SHOW_ON_QUESTION_END", "SHOW_ON_SESSION_END", "SHOW_NEVER"},
    "baseFrequencyCode1": {"A", "B", "C", "D"},
    "baseFrequencyCode2": {"A", "B", "C", "D"},
    "resultsViewable": {"SHOW_ON_QUESTION_END", "SHOW_NEVER"},
    "pollingTimerType": {"UP", "DOWN"},
}
SCORE_SETTING_KEYS = {"participantEarnPoints", "participantDropSelection", "pointsCorrectResponse", "pointsResponding"}


def check_course_map(body):
    """Refuses (400) a course map the course window would not send: unknown keys, a settings dictionary without
    its six choices, score settings other than their four numbers, dates and meeting times that are not
    milliseconds, and the edited course's sub-dictionaries with anything but their one key."""
    unknown = sorted(set(body) - COURSE_MAP_KEYS)
    if unknown:
        raise ServiceError(400, f"Unknown course keys {unknown}")
    need_text(body, "name")
    need_text(body, "id")
    if canonical(body["id"]) is None:
        raise ServiceError(400, "\"id\" is no identifier")
    if not isinstance(body.get("institutionName"), str):
        raise ServiceError(400, "\"institutionName\" is missing")
    settings = body.get("settings")
    if not isinstance(settings, dict):
        raise ServiceError(400, "\"settings\" is not an object")
    for key, choices in COURSE_SETTING_CHOICES.items():
        if settings.get(key) not in choices:
            raise ServiceError(400, f"\"settings.{key}\" is not one of {sorted(choices)}")
    seconds = settings.get("pollingTimerSecs")
    if not isinstance(seconds, int) or isinstance(seconds, bool) or not 1 <= seconds <= 3599:
        raise ServiceError(400, "\"settings.pollingTimerSecs\" is not 1 to 3599")
    score = body.get("scoreSettings")
    if not isinstance(score, dict) or set(score) != SCORE_SETTING_KEYS or not all(map(is_number, score.values())):
        raise ServiceError(400, "\"scoreSettings\" are not its four numbers")
    for key in ("startDate", "endDate"):
        if key in body and not is_number(body[key]):
            raise ServiceError(400, f"\"{key}\" is not milliseconds")
    times = body.get("meetingTimes", [])
    if not isinstance(times, list) or not times and "meetingTimes" in body or not all(map(is_number, times)):
        raise ServiceError(400, "\"meetingTimes\" is not a list of milliseconds")
    gateway = body.get("qdrGatewayData", {"notifyStudentsWithInvalidGRT": False})
    if not isinstance(gateway, dict) or set(gateway) != {"notifyStudentsWithInvalidGRT"} \
            or not isinstance(gateway["notifyStudentsWithInvalidGRT"], bool):
        raise ServiceError(400, "\"qdrGatewayData\" is not {notifyStudentsWithInvalidGRT}")
    quiz = body.get("quizSettings", {"defaultPointsPerQuestion": 1})
    if not isinstance(quiz, dict) or set(quiz) != {"defaultPointsPerQuestion"} \
            or not is_number(quiz["defaultPointsPerQuestion"]) or not 1 <= quiz["defaultPointsPerQuestion"] <= 999:
        raise ServiceError(400, "\"quizSettings\" is not {defaultPointsPerQuestion} of 1 to 999")


async def course_create(service, request, user, body):
    """Creates the course under the id the window chose, or saves the instructor's course of that id. The
    record keeps what the map does not send (its roster, its other settings keys)."""
    check_course_map(body)
    cid = canonical(body["id"])
    row = service.store.one("SELECT * FROM courses WHERE id = ?", cid)
    if row is not None:
        if row["user_id"] != user:
            raise ServiceError(404, f"Unknown course {body['id']}")
        old = course_record(row)
        record = {**old, **body, "settings": {**old.get("settings", {}), **body["settings"]}, "id": row["id"],
                  "userId": user}
        for key in ("courseId", "term", "meetingTimes"):
            if key not in body:
                record.pop(key, None)
        service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
        return record
    record = {**body, "id": cid, "userId": user, "dateAdded": now_ms()}
    service.store.run("INSERT INTO courses (id, user_id, record) VALUES (?, ?, ?)",
                      record["id"], user, json.dumps(record))
    return record


async def course_unarchive(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    record = course_record(row)
    record.pop("dateArchived", None)
    service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
    return {}


async def course_delete(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    service.store.run("DELETE FROM courses WHERE id = ?", row["id"])
    return {}


async def roster(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    points = {}
    most = decimal.Decimal(0)   # what the course's questions can pay, each by its own settings
    for s in service.store.all("SELECT * FROM sessions WHERE course_id = ?", row["id"]):
        for u, p in session_scores(service.store, s["id"]).items():
            points[u] = points.get(u, decimal.Decimal(0)) + p
        rules = readable_score_rules(s)
        for q in service.store.all("SELECT * FROM questions WHERE session_id = ?", s["id"]):
            most += question_max_points(q, *rules)
    students = service.store.all("SELECT * FROM students WHERE course_id = ?", row["id"])
    conflicts = roster_conflicts(students)
    return {"maxPossiblePoints": most,
            "rosterEntries": [roster_entry_with_extras(s, points.get(s["id"], decimal.Decimal(0)), conflicts)
                              for s in students]}


def blocking(blocked):
    async def operation(service, request, user, body):
        row = service.owned_course(user, request.match_info["id"])
        ids = body.get("ids")
        if not isinstance(ids, list):
            raise ServiceError(400, "\"ids\" is not a list")
        result = []
        for i in ids:
            sid = canonical(i)
            if sid and service.store.run("UPDATE students SET blocked = ? WHERE id = ? AND course_id = ?",
                                         int(blocked), sid, row["id"]).rowcount:
                result.append({"userId": sid, "blocked": blocked})
        return {"userList": result}
    return operation


# The first course of the seed runs a course attendance session all term; its students count as present
# while they are in one of the course's running live sessions (the simulated class joins them).
ATTENDANCE_COURSE_CODE = "PHY-101"


def runs_attendance(course_row):
    return json.loads(course_row["record"]).get("courseId") == ATTENDANCE_COURSE_CODE


def attendance_id(course_id):
    return str(uuid.uuid5(uuid.NAMESPACE_OID, "attendance:" + course_id)).upper()


def attendance_info_record(service, user, attendance):
    aid = canonical(attendance)
    row = next((r for r in service.store.all("SELECT * FROM courses WHERE user_id = ?", user)
                if runs_attendance(r) and attendance_id(r["id"]) == aid), None)
    if row is None:
        raise ServiceError(404, f"Unknown attendance session {attendance}")
    # Only a session that runs counts: one whose instructor went without ending it (the program crashed) has no
    # socket left and no class, and its students are in no session the instructor can see.
    present = set()
    for live in service.live.values():
        if live.course_id == row["id"] and live.sockets:
            present.update(live.present)
    participants = [{"userId": s["id"], "firstName": s["first_name"], "lastName": s["last_name"],
                     "attendanceStatus": "PRESENT" if s["id"] in present else "ABSENT"}
                    for s in service.store.all("SELECT id, first_name, last_name FROM students WHERE course_id = ? "
                                               "AND blocked = 0 AND unregistered_clicker = '' ORDER BY rowid",
                                               row["id"])]
    absent = sum(1 for p in participants if p["attendanceStatus"] == "ABSENT")
    # The session's own id lets the dashboard tell whose participants these are.
    return {"id": attendance_id(row["id"]), "active": True, "participants": participants,
            "notCheckedInCount": absent, "notAttendingCount": absent}


async def attendance_status(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    if not runs_attendance(row):
        return {"courseId": row["id"], "active": False}
    return {"courseId": row["id"], "attendanceId": attendance_id(row["id"]), "active": True}


async def attendance_info(service, request, user, body):
    return attendance_info_record(service, user, request.match_info["id"])


async def quiz_count(service, request, user, body):
    row = service.owned_course(user, request.match_info["id"])
    return {"count": service.store.one("SELECT COUNT(*) AS n FROM sessions WHERE course_id = ? AND type = 3",
                                       row["id"])["n"]}


async def course_scores(service, request, user, body):
    row = service.owned_course(user, query(request, "id"))
    return score_settings_of(json.dumps(course_record(row).get("scoreSettings", {})))


async def course_scores_update(service, request, user, body):
    row = service.owned_course(user, query(request, "id"))
    record = course_record(row)
    record["scoreSettings"] = {**DEFAULT_SCORES, **{k: body[k] for k in DEFAULT_SCORES if k in body}}
    service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
    return record["scoreSettings"]


async def archive_course(service, request, user, body):
    """Not an operation of the online service, whose web pages archive a course: the local one's way to archive
    one, as the application itself cannot (it only unarchives)."""
    cid = canonical(need_text(body, "id"))
    row = service.store.one("SELECT * FROM courses WHERE id = ?", cid)
    if row is None:
        raise ServiceError(404, "Course not found")
    record = course_record(row)
    record["dateArchived"] = now_ms()
    service.store.run("UPDATE courses SET record = ? WHERE id = ?", json.dumps(record), row["id"])
    print(f"local service: course {record.get('courseId', cid)} archived", flush=True)
    return {}
