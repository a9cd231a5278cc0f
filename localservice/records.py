"""Records as the client reads them: courses, sessions, questions with their answer buckets and target
answers, participants.
"""

import json
import sys
import uuid

from service_core import TARGET, export_text, stored_json
from scores import (correct_locations, question_max_points, quiz_defaults_record, readable_score_rules, region_bounds,
                    stored_point)


def course_record(row):
    return json.loads(row["record"])


def question_record(store, row):
    record = {"id": row["id"], "sessionId": row["session_id"], "dateAdded": row["date_added"],
              "questionNumber": row["number"], "questionType": row["type"],
              "answerLengthLimit": row["answer_length_limit"], "answerSignificant": row["answer_significant"],
              "correctAnswerData": stored_json(row["correct"], []),
              "questionAnswerBuckets": buckets(answer_counts(store, row["id"])),
              "screenshotViewable": False, "resultsViewable": False,
              "maxPointsPossible": question_max_points(row, *readable_score_rules(
                  store.one("SELECT * FROM sessions WHERE id = ?", row["session_id"])))}
    if row["end_date"] is not None:
        record["endDate"] = row["end_date"]
    if row["feedback"] is not None:
        record["instructorFeedback"] = row["feedback"]
    add_answer_scoring(record, row)
    if row["type"] == TARGET:
        record["targetData"] = {"correctLocations": correct_locations(row),
                                "gradedAnswers": graded_target_answers(store, row)}
    return record


def latest_answers(store, question_id):
    """{user id: text of the student's latest answer (None for a target answer)} of a question. A poll keeps every
    answer a student sent; what counts, in the buckets as in the gradebook, is the latest."""
    return {a["user_id"]: answer_text(a) for a in store.all(
        "SELECT id, question_id, user_id, answer FROM answers WHERE question_id = ? ORDER BY id", question_id)}


# The stored answers already logged as held in a form other than text, so that each is logged once.
odd_answers_logged = set()


def answer_text(answer_row):
    """The text of a stored answer, None for none (a target answer). The column holds whatever was put into it:
    an answer stored as bytes or as a number counts as its text, as the exports show it, and is logged once."""
    value = answer_row["answer"]
    if value is None or isinstance(value, str):
        return value
    text = export_text(value)
    if answer_row["id"] not in odd_answers_logged:
        odd_answers_logged.add(answer_row["id"])
        print(f"local service: the answer {answer_row['id']} of {export_text(answer_row['user_id'])} to question "
              f"{export_text(answer_row['question_id'])} is stored as {type(value).__name__}; it counts as "
              f"{text!r}", file=sys.stderr, flush=True)
    return text


def answer_counts(store, question_id, latest=None):
    """{answer text: number of students whose latest answer it is} of a question; target answers are points and
    have no text."""
    counts = {}
    for answer in (latest_answers(store, question_id) if latest is None else latest).values():
        if answer is not None:
            counts[answer] = counts.get(answer, 0) + 1
    return counts


def answer_id(row_id):
    """The identifier of a stored answer, made from its row (stable across restarts)."""
    return str(uuid.uuid5(uuid.NAMESPACE_OID, f"kelo-local-answer:{row_id}")).upper()


def graded_target_answers(store, question_row):
    """The question's target answers as graded answers: each answer's points, marked correct when they lie in
    the correct region (borders included), all ungraded while there is no region."""
    bounds = region_bounds(correct_locations(question_row))
    graded = []
    for a in store.all("SELECT id, user_id, target_locations FROM answers WHERE question_id = ? AND "
                       "target_locations IS NOT NULL ORDER BY id", question_row["id"]):
        points = []
        for p in stored_json(a["target_locations"], []):
            point = stored_point(p)
            if point is None:
                continue  # a point the store holds no numbers for was never a tap on the picture
            x, y = point
            correct = bounds is not None and bounds[0] <= x <= bounds[2] and bounds[1] <= y <= bounds[3]
            points.append({"index": p.get("index", 0), "x": x, "y": y, "answerCorrect": correct})
        graded.append({"answerId": answer_id(a["id"]), "userId": a["user_id"], "answerGraded": bounds is not None,
                       "answerLocations": points})
    return graded


def buckets(counts):
    """The question's buckets: answers that differ only in case ("A" from a clicker, "a" from a device) are one
    bucket, labelled as its first answer, with their counts added."""
    result = {}
    for answer, n in sorted((export_text(answer), n) for answer, n in counts.items()):
        bucket = result.setdefault(answer.upper(), {"bucketLabel": answer, "countValue": 0})
        bucket["countValue"] += n
    return result


def session_record(store, row):
    count = store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", row["id"])["n"]
    record = {"id": row["id"], "type": row["type"], "userId": row["user_id"], "courseId": row["course_id"],
              "name": row["name"], "sessionName": row["name"], "dateAdded": row["date_added"],
              "questionCount": count, "resultsViewable": bool(row["results_viewable"]),
              "active": row["end_date"] is None, "open": row["end_date"] is None,
              "ended": row["end_date"] is not None}
    if row["end_date"] is not None:
        record["endDate"] = row["end_date"]
    record.update(quiz_defaults_record(row))
    return record


def past_session_record(store, row):
    counts = store.one("SELECT COUNT(*) AS n, SUM(graded) AS g FROM questions WHERE session_id = ?", row["id"])
    record = {"id": row["id"], "courseId": row["course_id"], "type": row["type"], "sessionName": row["name"],
              "questionCount": counts["n"], "questionGradedCount": counts["g"] or 0,
              "dateAdded": row["date_added"], "resultsViewable": bool(row["results_viewable"]),
              "questionScreenshotsViewable": bool(row["screenshots_viewable"])}
    if row["end_date"] is not None:
        record["endDate"] = row["end_date"]
    return record


def participant_record(row):
    return {"userId": row["user_id"], "name": row["name"], "dateAdded": row["date_added"], "connected": True}


def add_answer_scoring(record, row):
    if row["answer_scoring"] is not None:
        record["answerScoring"] = stored_json(row["answer_scoring"], [])
