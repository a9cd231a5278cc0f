"""Points: what each student's latest answer to a question earns, a session's score per student, and new score
settings applied to the questions graded with the old.
"""

import decimal
import json
import math
import sys

from service_core import DEFAULT_SCORES, MULTIPLE_CHOICE, TARGET, export_text, json_number, stored_json


def correct_locations(question_row):
    return stored_json(question_row["correct_locations"], [])


def region_bounds(locations):
    """(left, top, right, bottom) of the first correct region, or None without one. Grading draws rectangles;
    their bounds are the region."""
    for location in locations:
        geometry = location.get("geometry") if isinstance(location, dict) else None
        points = geometry.get("coordinates") if isinstance(geometry, dict) else None
        xs, ys = [], []
        for p in points if isinstance(points, list) else []:
            try:
                xs.append(float(p["x"]))
                ys.append(float(p["y"]))
            except (TypeError, ValueError, KeyError):
                continue
        if xs:
            return min(xs), min(ys), max(xs), max(ys)
        return None
    return None


def stored_point(p):
    """(x, y) of a stored target point, or None when it is no point with numbers."""
    try:
        return float(p.get("x", 0)), float(p.get("y", 0))
    except (AttributeError, TypeError, ValueError):
        return None


def stored_quiz(row):
    """The quiz a quiz session was created with (and updated since); None for any other session."""
    try:
        quiz = json.loads(row["quiz"]) if row["quiz"] else None
    except (TypeError, ValueError):  # no JSON, or a number where the quiz's text belongs
        quiz = None
    return quiz if isinstance(quiz, dict) else None


def quiz_defaults_record(row):
    """A quiz session's points per question and question type, as its quiz was created or last updated."""
    quiz = stored_quiz(row)
    if quiz is None:
        return {}
    record = {}
    for key, fallback in (("pointsPerQuestion", 1), ("defaultQuestionType", MULTIPLE_CHOICE)):
        value = quiz.get(key, fallback)
        record["defaultPointsPerQuestion" if key == "pointsPerQuestion" else key] = \
            value if isinstance(value, (int, float)) and not isinstance(value, bool) else fallback
    return record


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
        points = decimal_points(points)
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
    """The values as points, decimals as written (see decimal_points); ValueError for one that is no finite number
    (a store of an earlier version may hold one), which the callers take as settings that cannot be read."""
    points = tuple(float(v) for v in values)
    if not all(map(math.isfinite, points)):
        raise ValueError("points that are not finite")
    return tuple(map(decimal_points, points))


def readable_score_rules(session_row):
    """session_score_rules, or those of a session without settings when the session's cannot be read (no
    numbers): such a session pays as one without settings does."""
    try:
        return session_score_rules(session_row)
    except (TypeError, ValueError, AttributeError, OverflowError):
        return session_score_rules(None)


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


def question_max_points(question_row, responding, correct_points):
    """The most points an answer to the question can earn under its own settings: the most grading set for an
    answer, the session's points for responding plus those for a correct answer when a correct answer has no
    points of its own (a poll with Correct 2.5 and Responding 0.1: 2.6; a quiz: its points per question), and
    for a question nobody graded, the points for responding."""
    scores = answer_scores(question_row)
    if question_row["type"] == TARGET:
        if region_bounds(correct_locations(question_row)) is None:
            return scores.get("ungraded", responding)
        return max(scores.get("correct", responding + correct_points), scores.get("incorrect", responding))
    correct = {str(c).lower() for c in stored_json(question_row["correct"], [])}
    most = max([responding, *scores.values()])
    return max(most, responding + correct_points) if correct - set(scores) else most


def session_scores(store, session_id):
    """{user id: points} of one session, by each student's latest answer to each question. The points are added
    as decimals, so that 0.1 three times is 0.3, as a hand computation and the answers windows make it."""
    responding, correct_points = readable_score_rules(store.one("SELECT * FROM sessions WHERE id = ?", session_id))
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
                points = decimal.Decimal(0)
            total = scores.get(user, decimal.Decimal(0)) + points
            if not math.isfinite(float(total)):
                # Points beyond what a number holds add up to no number: the export keeps to numbers.
                print(f"local service: the points of {user} in session {session_id} are too large; they count 0",
                      file=sys.stderr)
                total = decimal.Decimal(0)
            scores[user] = total
    return scores


def score_settings_of(record_text):
    """The four score settings a record holds, each missing one at its default. Participation points are a number,
    as the client sends them; a store of an earlier version holds its default as true, which is read as 1.0."""
    stored = {k: v for k, v in json.loads(record_text or "{}").items() if k in DEFAULT_SCORES}
    if isinstance(stored.get("participantEarnPoints"), bool):
        stored["participantEarnPoints"] = float(stored["participantEarnPoints"])
    return {**DEFAULT_SCORES, **stored}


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
            rescored.append({"answerKey": key, "answerScore": json_number(points)})
        store.run("UPDATE questions SET answer_scoring = ? WHERE id = ?", json.dumps(rescored), question["id"])
