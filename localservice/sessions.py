"""Sessions over REST: the history, a session's details, its end and deletion, its score settings, its
questions (grading, feedback) and quizzes (create, resize, start, end).
"""

import json

from service_core import (DEFAULT_SCORES, MULTIPLE_CHOICE, ServiceError, TARGET, canonical, is_number, new_id, now_ms,
    query)
from records import graded_target_answers, participant_record, past_session_record, question_record, session_record
from scores import correct_locations, rescore_graded_questions, score_settings_of, stored_quiz


async def session_history(service, request, user, body):
    row = service.owned_course(user, query(request, "id"))
    return {"sessions": [past_session_record(service.store, s) for s in service.store.all(
        "SELECT * FROM sessions WHERE course_id = ? ORDER BY date_added DESC", row["id"])]}


def session_info_reply(service, row):
    return {"session": session_record(service.store, row),
            "questions": [question_record(service.store, q) for q in service.store.all(
                "SELECT * FROM questions WHERE session_id = ? ORDER BY number", row["id"])],
            "participants": [participant_record(p) for p in service.store.all(
                "SELECT * FROM participants WHERE session_id = ?", row["id"])]}


async def session_info(service, request, user, body):
    return session_info_reply(service, service.owned_session(user, request.match_info["id"]))


async def end_session(service, row):
    if row["end_date"] is None:
        # Its questions first: whoever reads the store between the two finds no ended session with a question
        # still running.
        ended = now_ms()
        service.store.run("UPDATE questions SET end_date = ? WHERE session_id = ? AND end_date IS NULL",
                          ended, row["id"])
        service.store.run("UPDATE sessions SET end_date = ? WHERE id = ?", ended, row["id"])
    await service.end_live(row["id"])
    return session_record(service.store, service.store.one("SELECT * FROM sessions WHERE id = ?", row["id"]))


async def session_end(service, request, user, body):
    return await end_session(service, service.owned_session(user, request.match_info["id"]))


async def session_delete(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    await service.end_live(row["id"])
    for table in ("answers", "participants"):
        service.store.run(f"DELETE FROM {table} WHERE session_id = ?", row["id"])
    service.store.run("DELETE FROM questions WHERE session_id = ?", row["id"])
    service.store.run("DELETE FROM sessions WHERE id = ?", row["id"])
    return {}


def viewable_flag(column):
    async def operation(service, request, user, body):
        row = service.owned_session(user, request.match_info["id"])
        viewable = query(request, "viewable")
        if viewable not in ("true", "false"):
            raise ServiceError(400, "\"viewable\" is neither true nor false")
        service.store.run(f"UPDATE sessions SET {column} = ? WHERE id = ?", int(viewable == "true"), row["id"])
        return {}
    return operation


async def session_scores_get(service, request, user, body):
    return score_settings_of(service.owned_session(user, query(request, "id"))["score_settings"])


async def session_scores_update(service, request, user, body):
    """New score settings for a session, applied to its graded questions as the client asks: a question whose
    points grading left at the session's defaults gets the new defaults; with "updateExistingScores" true, so
    does every question whose points were set by hand."""
    row = service.owned_session(user, query(request, "id"))
    for key in ("pointsCorrectResponse", "pointsResponding"):
        if key in body and not is_number(body[key]):
            raise ServiceError(400, f"\"{key}\" is not a number")
    settings = {**score_settings_of(row["score_settings"]), **{k: body[k] for k in DEFAULT_SCORES if k in body}}
    with service.store.transaction():
        service.store.run("UPDATE sessions SET score_settings = ? WHERE id = ?", json.dumps(settings), row["id"])
        rescore_graded_questions(service.store, row, settings, body.get("updateExistingScores") is True)
    return settings


async def question_history(service, request, user, body):
    row = service.owned_session(user, query(request, "sessionId"))
    return {"questions": [question_record(service.store, q) for q in service.store.all(
        "SELECT * FROM questions WHERE session_id = ? ORDER BY number", row["id"])]}


async def question_delete(service, request, user, body):
    row = service.owned_question(user, request.match_info["id"])
    service.store.run("DELETE FROM answers WHERE question_id = ?", row["id"])
    service.store.run("DELETE FROM questions WHERE id = ?", row["id"])
    return {}


def grade_question(service, row, body):
    correct = body.get("correctAnswerData", body.get("correctAnswers", []))
    if not isinstance(correct, list):
        raise ServiceError(400, "The correct answers are not a list")
    # Graded as the answers windows see it: a correct answer, or "Other" correct; points alone grade nothing. A
    # target question is graded by its region alone, as target grading set it: the points of its categories come
    # with an empty list of correct answers, which must not take the grading back.
    if row["type"] == TARGET:
        graded = bool(correct_locations(row))
    else:
        graded = bool(correct) or body.get("correctAnswerOther") is True
    service.store.run("UPDATE questions SET correct = ?, graded = ? WHERE id = ?",
                      json.dumps([str(c) for c in correct]), int(graded), row["id"])
    store_answer_scoring(service.store, row, body)
    return question_record(service.store, service.store.one("SELECT * FROM questions WHERE id = ?", row["id"]))


def store_answer_scoring(store, row, body):
    """Keeps the points a grade sends for each answer; a grade without them leaves the points as they were."""
    scoring = body.get("answerScoring")
    if not isinstance(scoring, list):
        return
    kept = [{"answerKey": str(e.get("answerKey", "")), "answerScore": e.get("answerScore", 0)}
            for e in scoring if isinstance(e, dict) and isinstance(e.get("answerScore", 0), (int, float))]
    store.run("UPDATE questions SET answer_scoring = ? WHERE id = ?", json.dumps(kept), row["id"])


async def question_grade(service, request, user, body):
    return grade_question(service, service.owned_question(user, request.match_info["id"]), body)


async def target_grade(service, request, user, body):
    row = service.owned_question(user, request.match_info["id"])
    locations = body.get("correctLocations")
    if not isinstance(locations, list):
        raise ServiceError(400, "\"correctLocations\" is not a list")
    # No region takes the grading back.
    service.store.run("UPDATE questions SET graded = ?, correct_locations = ? WHERE id = ?", int(bool(locations)),
                      json.dumps(locations), row["id"])
    row = service.store.one("SELECT * FROM questions WHERE id = ?", row["id"])
    return {"questionId": row["id"], "correctLocations": locations,
            "gradedAnswers": graded_target_answers(service.store, row)}


async def question_feedback(service, request, user, body):
    row = service.owned_question(user, request.match_info["id"])
    service.store.run("UPDATE questions SET feedback = ? WHERE id = ?", str(body.get("instructorFeedback", "")),
                      row["id"])
    return {}


def quiz_values(body, key):
    quiz = body.get(key) if key else body
    if not isinstance(quiz, dict):
        raise ServiceError(400, f"\"{key}\" is not an object")
    try:
        count = int(quiz.get("numberOfQuestions", 0))
    except (TypeError, ValueError):
        raise ServiceError(400, "\"numberOfQuestions\" is not a number")
    if not 1 <= count <= 200:
        raise ServiceError(400, "A quiz has 1 to 200 questions")
    return quiz, count


def add_quiz_questions(service, session_id, count, qtype):
    start = service.store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", session_id)["n"]
    for n in range(count):
        service.store.run("INSERT INTO questions (id, session_id, number, type, answer_length_limit, "
                          "answer_significant, date_added) VALUES (?, ?, ?, ?, 0, 0, ?)",
                          new_id(), session_id, start + n + 1, qtype, now_ms())


async def quiz_create(service, request, user, body):
    quiz, count = quiz_values(body, "quiz")
    course = service.owned_course(user, quiz.get("courseId"))
    sid = new_id()
    # A quiz without its questions would be taken for one made whole (a client reads back what it created).
    with service.store.transaction():
        service.store.run("INSERT INTO sessions (id, course_id, user_id, type, name, date_added, quiz) "
                          "VALUES (?, ?, ?, 3, ?, ?, ?)", sid, course["id"], user, str(quiz.get("name", "Quiz")),
                          now_ms(), json.dumps(quiz))
        add_quiz_questions(service, sid, count, question_type(quiz))
    return {"id": sid}


def question_type(quiz):
    try:
        return int(quiz.get("defaultQuestionType", MULTIPLE_CHOICE) or MULTIPLE_CHOICE)
    except (TypeError, ValueError):
        raise ServiceError(400, "\"defaultQuestionType\" is not a number")


async def quiz_update(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    quiz, count = quiz_values(body, None)
    with service.store.transaction():
        service.store.run("UPDATE sessions SET name = ? WHERE id = ?", str(quiz.get("sessionName", row["name"])),
                          row["id"])
        have = service.store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", row["id"])["n"]
        if count > have:
            add_quiz_questions(service, row["id"], count - have, question_type(quiz))
        remove_quiz_questions_after(service, row["id"], count)
        store_quiz_defaults(service, row, quiz)
    return session_info_reply(service, service.store.one("SELECT * FROM sessions WHERE id = ?", row["id"]))


def remove_quiz_questions_after(service, session_id, count):
    """Fewer questions: the last ones go, with their answers."""
    for question in service.store.all("SELECT id FROM questions WHERE session_id = ? AND number > ?", session_id,
                                      count):
        service.store.run("DELETE FROM answers WHERE question_id = ?", question["id"])
        service.store.run("DELETE FROM questions WHERE id = ?", question["id"])


def store_quiz_defaults(service, row, update):
    """Keeps the update's points per question and question type with the session's quiz."""
    quiz = stored_quiz(row) or {}
    for key in ("pointsPerQuestion", "defaultQuestionType"):
        if isinstance(update.get(key), (int, float)) and not isinstance(update.get(key), bool):
            quiz[key] = update[key]
    service.store.run("UPDATE sessions SET quiz = ? WHERE id = ?", json.dumps(quiz), row["id"])


async def quiz_question_add(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    add_quiz_questions(service, row["id"], 1, MULTIPLE_CHOICE)
    return session_info_reply(service, row)


async def quiz_question_delete(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    ids = body.get("deletedQuestionIds")
    if not isinstance(ids, list):
        raise ServiceError(400, "\"deletedQuestionIds\" is not a list")
    for i in ids:
        service.store.run("DELETE FROM questions WHERE id = ? AND session_id = ?", canonical(i), row["id"])
    return session_info_reply(service, row)


async def quiz_results_options(service, request, user, body):
    row = service.owned_session(user, request.match_info["id"])
    service.store.run("UPDATE sessions SET results_viewable = ? WHERE id = ?", int(bool(body.get("resultsViewable"))),
                      row["id"])
    return {}


def end_quiz(service, row):
    """A quiz that ends takes no more answers: its questions end with it (the session goes on until it ends)."""
    live = service.live.get(row["id"])
    if live is not None:
        live.quiz_running = False
    if row["end_date"] is None:
        service.store.run("UPDATE questions SET end_date = ? WHERE session_id = ? AND end_date IS NULL", now_ms(),
                          row["id"])


def start_quiz(service, row):
    """A quiz that starts is answered on the devices of the class, if it is simulated, until it ends."""
    if row["type"] != 3:
        raise ServiceError(400, "The session is no quiz")
    if row["end_date"] is not None or service.store.one(
            "SELECT id FROM questions WHERE session_id = ? AND end_date IS NOT NULL LIMIT 1", row["id"]):
        raise ServiceError(409, "The quiz has ended")
    live = service.live.get(row["id"])
    if live is not None:
        live.quiz_running = True


async def quiz_start(service, request, user, body):
    start_quiz(service, service.owned_session(user, request.match_info["id"]))
    return {}


async def quiz_end(service, request, user, body):
    end_quiz(service, service.owned_session(user, request.match_info["id"]))
    return {}
