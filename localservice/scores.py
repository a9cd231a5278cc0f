"""Points: what each student's latest answer to a question earns, a session's score per student, and new score
settings applied to the questions graded with the old.
"""

import decimal
import json
import math
import sys

from service_core import DEFAULT_SCORES, TARGET, export_text, stored_json
from records import correct_locations, quiz_defaults_record, region_bounds, stored_point


def answer_scores(question_row):
    """{answer key, lower-cased: points} as grading stored them ("answerScoring"); the first entry of a key
    counts, as the answers windows read them, except for a target question's categories, where the last does."""
    scores = {}
    for entry in stored_json(question_row["answer_scoring"], []):
        if not isinstance(entry, dict):
            continue
        try:
            points = float(entry.get("answerScore", 0))
        except (TypeError, ValueError, OverflowError):
            continue
        if not math.isfinite(points):
            continue
        key = str(entry.get("answerKey", "")).lower()
        if question_row["type"] == TARGET or key not in scores:
            scores[key] = points
    return scores


def session_score_rules(session_row):
    """(points for responding, points for a correct answer) of the answers of a session that grading set no
    points for. A poll is paid by its score settings; a quiz by its own points per question, and only for a
    correct answer (a quiz's answers earn nothing for being given)."""
    if session_row is not None and session_row["type"] == 3:
        quiz = quiz_defaults_record(session_row)
        return finite_points(0.0, quiz.get("defaultPointsPerQuestion", 1))
    settings = dict(DEFAULT_SCORES)
    if session_row is not None:
        try:
            settings.update(json.loads(session_row["score_settings"] or "{}"))
        except ValueError:
            pass
    return finite_points(settings["pointsResponding"] or 0, settings["pointsCorrectResponse"] or 0)


def finite_points(*values):
    """The values as points; ValueError for one that is no finite number (a store of an earlier version may hold
    one), which the callers take as settings that cannot be read."""
    points = tuple(float(v) for v in values)
    if not all(map(math.isfinite, points)):
        raise ValueError("points that are not finite")
    return points


def answer_points(question_row, answer_row, scores, responding, correct_points):
    """The points of one student's latest answer to a question: those grading set for that answer (for a target
    question, for its category: "correct", "incorrect" or, before a region is drawn, "ungraded"), otherwise the
    session's rule for a correct or a wrong answer."""
    if question_row["type"] == TARGET:
        bounds = region_bounds(correct_locations(question_row))
        if bounds is None:
            return scores.get("ungraded", responding)
        points = [stored_point(p) for p in stored_json(answer_row["target_locations"], [])]
        right = any(bounds[0] <= p[0] <= bounds[2] and bounds[1] <= p[1] <= bounds[3] for p in points if p)
        return scores.get("correct", responding + correct_points) if right else scores.get("incorrect", responding)
    text = export_text(answer_row["answer"]).lower()
    if text in scores:
        return scores[text]
    correct = {str(c).lower() for c in stored_json(question_row["correct"], [])}
    return responding + correct_points if text in correct else responding


def session_scores(store, session_id):
    """{user id: points} of one session, by each student's latest answer to each question."""
    session = store.one("SELECT * FROM sessions WHERE id = ?", session_id)
    try:
        responding, correct_points = session_score_rules(session)
    except (TypeError, ValueError, AttributeError, OverflowError):
        # Settings that are no numbers pay as a session without settings does.
        responding, correct_points = session_score_rules(None)
    scores = {}
    for q in store.all("SELECT * FROM questions WHERE session_id = ?", session_id):
        graded = answer_scores(q)
        latest = {}
        for a in store.all("SELECT user_id, answer, target_locations FROM answers WHERE question_id = ? ORDER BY id",
                           q["id"]):
            latest[a["user_id"]] = a
        for user, a in latest.items():
            try:
                points = answer_points(q, a, graded, responding, correct_points)
            except (TypeError, ValueError, AttributeError, KeyError):
                # An answer or a grading the service cannot read pays nothing; the rest of the export stands.
                print(f"local service: the answer of {user} to question {q['id']} cannot be scored; it counts 0",
                      file=sys.stderr)
                points = 0.0
            total = scores.get(user, 0.0) + points
            if not math.isfinite(total):
                # Points beyond what a number holds add up to no number: the export keeps to numbers.
                print(f"local service: the points of {user} in session {session_id} are too large; they count 0",
                      file=sys.stderr)
                total = 0.0
            scores[user] = total
    return scores


def score_settings_of(record_text):
    return {**DEFAULT_SCORES, **{k: v for k, v in json.loads(record_text or "{}").items() if k in DEFAULT_SCORES}}


def decimal_points(value):
    """Points as the decimal they were written as (0.1 is 0.1), so that sums have no binary residue (0.1 + 0.2 is
    0.3, as the answers windows add them)."""
    return decimal.Decimal(repr(float(value)))


def default_answer_points(question_row, key, responding, correct_points):
    """The points the answers windows give an answer that grading set no points for: responding, plus the points
    for a correct answer when it is one (for a target question, its "correct" category)."""
    if question_row["type"] == TARGET:
        right = key == "correct"
    else:
        right = key in {str(c).lower() for c in stored_json(question_row["correct"], [])}
    return responding + correct_points if right else responding


def rescore_graded_questions(store, session_row, settings, hand_adjusted_too):
    """Gives the session's graded questions the points of the new settings: those whose every answer has the
    points the old settings gave it, and with hand_adjusted_too every other one as well. A quiz is paid by its own
    points per question, which score settings do not change."""
    if session_row["type"] == 3:
        return
    try:
        old = [decimal_points(v) for v in session_score_rules(session_row)]
    except (TypeError, ValueError, OverflowError):
        old = None
    new = [decimal_points(v) for v in finite_points(settings["pointsResponding"] or 0,
                                                    settings["pointsCorrectResponse"] or 0)]
    for question in store.all("SELECT * FROM questions WHERE session_id = ?", session_row["id"]):
        entries = [e for e in stored_json(question["answer_scoring"], []) if isinstance(e, dict)]
        if not entries:
            continue
        keys = [str(e.get("answerKey", "")) for e in entries]
        if not hand_adjusted_too:
            try:
                at_defaults = old is not None and all(
                    decimal_points(e.get("answerScore", 0))
                    == default_answer_points(question, k.lower(), *old) for e, k in zip(entries, keys))
            except (TypeError, ValueError, OverflowError, decimal.InvalidOperation):
                at_defaults = False
            if not at_defaults:
                continue
        rescored = []
        for key in keys:
            points = default_answer_points(question, key.lower(), *new)
            rescored.append({"answerKey": key, "answerScore": int(points) if points == points.to_integral_value()
                             else float(points)})
        store.run("UPDATE questions SET answer_scoring = ? WHERE id = ?", json.dumps(rescored), question["id"])
