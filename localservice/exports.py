"""Exports: the formats, the gradebooks (CSV, tab-separated), the learning-management scores file and the
sessions with their questions and answers as JSON.
"""

import csv
import decimal
import io
import json
import math
import sys
import time

from service_core import ServiceError, canonical, export_text, new_id, query, reply_json, stored_json
from records import question_record, session_record
from scores import session_scores


EXPORT_FORMATS = [
    {"format": "csv", "extension": "csv", "description": "Gradebook, comma-separated values",
     "category": "gradebooks", "defaultFilename": "gradebook"},
    {"format": "tsv", "extension": "tsv", "description": "Gradebook, tab-separated values",
     "category": "gradebooks", "defaultFilename": "gradebook"},
    {"format": "kelo", "extension": "json", "description": "Sessions with questions and answers (JSON)",
     "category": "kelo", "defaultFilename": "sessions"},
    {"format": "lms", "extension": "csv", "description": "Scores for a learning-management system",
     "category": "lms", "defaultFilename": "lms-scores"},
]

ALL_EXPORT_FORMATS = {f["format"] for f in EXPORT_FORMATS}


NOT_REGISTERED = "-- Not Registered --"


def export_date(milliseconds):
    """The day of a stored date as a gradebook's column names it; empty for a date that is no number."""
    try:
        return time.strftime('%Y-%m-%d', time.gmtime(float(milliseconds) / 1000))
    except (TypeError, ValueError, OverflowError, OSError):
        return ""


def gradebook_rows(store, course_id, session_ids):
    """Header and one row per participant: name, e-mail, student id, clicker, then one score per session. A
    student without a name is listed as the program lists them, "-- Not Registered --", after the named ones."""
    students = {s["id"]: s for s in store.all("SELECT * FROM students WHERE course_id = ?", course_id)}
    by_clicker = {export_text(s["clicker_id"]): s for s in students.values() if s["clicker_id"]}
    sessions = [store.one("SELECT * FROM sessions WHERE id = ?", s) for s in session_ids]
    sessions = [s for s in sessions if s]
    header = ["Last name", "First name", "E-mail", "Student id", "Clicker"] + [
        f"{export_text(s['name'])} ({export_date(s['date_added'])})" for s in sessions]
    people = {}
    for index, session in enumerate(sessions):
        for user, points in session_scores(store, session["id"]).items():
            people.setdefault(user, [decimal.Decimal(0)] * len(sessions))[index] = points
    for student in students.values():
        people.setdefault(student["id"], [decimal.Decimal(0)] * len(sessions))
    rows = []
    for user, points in people.items():
        s = students.get(user)
        participant = None
        if s is None:
            participant = store.one("SELECT name FROM participants WHERE user_id = ? LIMIT 1", user)
            words = export_text(participant["name"]).split() if participant else []
            s = by_clicker.get(words[-1]) if words else None
        if s is not None:
            last, first = export_text(s["last_name"]), export_text(s["first_name"])
            person = [last or ("" if first else NOT_REGISTERED), first, export_text(s["email"]),
                      export_text(s["student_id"]), export_text(s["clicker_id"])]
        else:
            name = export_text(participant["name"]) if participant else export_text(user)
            person = [name or NOT_REGISTERED, "", "", "", ""]
        rows.append(person + [score_cell(p) for p in points])
    rows.sort(key=lambda r: (r[0] == NOT_REGISTERED, r[0].casefold(), r[1].casefold()))
    return header, rows


def score_cell(points):
    """A gradebook's cell of points: the exact decimal written out in full (12345.67, 14999.85, 1000000; never
    rounded to a few digits, never with an exponent, which a spreadsheet reads as another number), and always a
    number (a total beyond what a number holds counts 0, as the sessions' scores do)."""
    points = decimal.Decimal(str(points))
    if not points.is_finite() or not math.isfinite(float(points)) or points == 0:
        return "0"
    return format(points.normalize(), "f")


def stored_answer(row):
    """One stored answer as the sessions export lists it: a target answer carries its points."""
    answer = {"userId": row["user_id"], "answer": row["answer"], "dateAdded": row["date_added"]}
    if row["target_locations"] is not None:
        answer["targetAnswerLocations"] = stored_json(row["target_locations"], [])
    return answer


# What makes a spreadsheet read a cell as a formula (or, for tab and carriage return, hide one behind them).
FORMULA_LEADS = ("=", "+", "-", "@", "\t", "\r")


def spreadsheet_text(text):
    """A text cell of a gradebook as a spreadsheet shows it: text that begins like a formula gets the leading
    apostrophe that makes a spreadsheet show it as it is, rather than run it ("=HYPERLINK(...)" as a name). A
    spreadsheet that trims the cells it imports meets the formula behind any leading blanks (" =..."), so those
    count too. Only text cells: the scores are numbers and a negative one stays a number."""
    return "'" + text if text.startswith(FORMULA_LEADS) or text.lstrip().startswith(FORMULA_LEADS) else text


def export_file(store, course_id, session_ids, fmt):
    """The bytes and content type of an export in one of EXPORT_FORMATS."""
    if fmt in ("csv", "tsv", "lms"):
        header, rows = gradebook_rows(store, course_id, session_ids)
        if fmt == "lms":
            # A file for a learning-management system's import, which matches each row by its student id and
            # e-mail as they are: a guard a spreadsheet wants ("'-7") would be part of the id there and match no
            # one. The writer quotes a cell that must be.
            header = ["Student id", "E-mail", "Total"]
            # The total adds the cells as written, so that it is what a spreadsheet adding them makes.
            rows = [[r[3], r[2], score_cell(sum((decimal.Decimal(x) for x in r[5:]), decimal.Decimal(0)))]
                    for r in rows]
        else:
            # A gradebook is opened in a spreadsheet. Names, e-mails, student and clicker ids and session names
            # are the instructor's and students' own text: none of it reaches a spreadsheet as a formula. Nor does
            # the label of a student without a name, whose leading "--" a spreadsheet would take for one (#NAME?).
            header = [spreadsheet_text(h) for h in header]
            rows = [[spreadsheet_text(c) for c in r[:5]] + r[5:] for r in rows]
        out = io.StringIO()
        writer = csv.writer(out, delimiter="\t" if fmt == "tsv" else ",", lineterminator="\r\n")
        writer.writerow(header)
        writer.writerows(rows)
        return out.getvalue().encode("utf-8"), "text/tab-separated-values" if fmt == "tsv" else "text/csv"
    if fmt == "kelo":
        sessions = []
        for sid in session_ids:
            row = store.one("SELECT * FROM sessions WHERE id = ?", sid)
            if row is None:
                continue
            record = session_record(store, row)
            record["questions"] = []
            for q in store.all("SELECT * FROM questions WHERE session_id = ? ORDER BY number", sid):
                question = question_record(store, q)
                question["answers"] = [stored_answer(a) for a in store.all(
                    "SELECT * FROM answers WHERE question_id = ? ORDER BY id", q["id"])]
                record["questions"].append(question)
            # Keys of JSON are texts: a user id the store held in another form is written as its text.
            record["scores"] = {export_text(user): points for user, points in session_scores(store, sid).items()}
            sessions.append(record)
        return reply_json({"courseId": course_id, "sessions": sessions}, indent=1).encode(), "application/json"
    raise ServiceError(400, f"Unknown export format \"{fmt}\"")


async def export_formats(service, request, user, body):
    return {"formats": EXPORT_FORMATS}


async def gradebook(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    return export_file(service.store, row["course_id"], [row["id"]], query(request, "format"))


async def export_sessions(service, request, user, body):
    course = service.owned_course(user, body.get("course"))
    sessions = body.get("sessions")
    if not isinstance(sessions, list) or not sessions:
        raise ServiceError(400, "\"sessions\" is not a list of sessions")
    for s in sessions:
        service.owned_session(user, s)
    fmt = body.get("format")
    if not isinstance(fmt, str) or fmt not in ALL_EXPORT_FORMATS:
        raise ServiceError(400, f"Unknown export format \"{fmt}\"")
    export = new_id()
    service.store.run("INSERT INTO exports (id, user_id, request) VALUES (?, ?, ?)", export, user,
                      json.dumps({"course": course["id"], "sessions": [canonical(s) for s in sessions], "format": fmt}))
    return {"fileUrl": f"{request.scheme}://{request.host}/vantry/v1/export/file/{export}"}


async def export_download(service, request, user, body):
    row = service.store.one("SELECT * FROM exports WHERE id = ? AND user_id = ?",
                            canonical(request.match_info["id"]), user)
    if row is None:
        raise ServiceError(404, "Unknown export")
    prepared = stored_json(row["request"], {})
    sessions = prepared.get("sessions")
    if not isinstance(sessions, list) or not all(isinstance(s, str) for s in sessions) \
            or not isinstance(prepared.get("course"), str) or not isinstance(prepared.get("format"), str) \
            or prepared["format"] not in ALL_EXPORT_FORMATS:
        # Each try would meet the same record: the instructor can only prepare the export afresh.
        print(f"local service: the prepared export {row['id']} cannot be read: {export_text(row['request'])!r}",
              file=sys.stderr, flush=True)
        raise ServiceError(404, "This export cannot be made from what was prepared; export the sessions again.")
    return export_file(service.store, prepared["course"], sessions, prepared["format"])
