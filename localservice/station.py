"""The base station's side: the gateway's vote batches, each taken once under its identity, and the running
quiz the station's class asks about (a local look-up).
"""

import uuid

from service_core import ServiceError, canonical, now_ms


# The header that names a vote batch of the gateway, the same each time the batch is posted.
BATCH_ID_HEADER = "Kelo-Batch-Id"
# The fixed token every vote batch of the gateway carries.
GATEWAY_AUTH_TOKEN = "Q7mTx3RpLk9WcZe"


class VoteBatches:
    """The identities of the gateway's vote batches taken, kept in the store beside their answers."""

    def record_batch(self, batch_id, accepted):
        self.store.run("INSERT INTO gateway_batches (id, accepted, date_added) VALUES (?, ?, ?)", batch_id, accepted,
                       now_ms())

    def batch_taken(self, batch_id):
        """How many votes a batch of this identity brought when it was taken, or None when none was."""
        row = batch_id and self.store.one("SELECT accepted FROM gateway_batches WHERE id = ?", batch_id)
        return row["accepted"] if row else None


async def clicker_votes(service, request, user, body):
    """A vote batch of the gateway: each vote becomes an answer of its question, pushed at once. A batch carries
    its identity in the "Kelo-Batch-Id" header: the gateway posts a batch again when no reply came, and a batch
    taken once is answered again as it was, with nothing stored a second time."""
    service.refuse_in_outage()
    await service.hold_batch()
    if body.get("authToken") != GATEWAY_AUTH_TOKEN:
        raise ServiceError(401, "The batch has no valid gateway token")
    batch_id = request.headers.get(BATCH_ID_HEADER) or None
    if batch_id is not None and len(batch_id) > 200:
        raise ServiceError(400, f"The {BATCH_ID_HEADER} header is too long")
    seen = service.batch_taken(batch_id)
    if seen is not None:
        await service.hold_reply()
        return {"accepted": seen}
    session = service.store.one("SELECT * FROM sessions WHERE id = ?", canonical(body.get("sessionId")))
    if session is None:
        raise ServiceError(404, f"Unknown session {body.get('sessionId')}")
    events = body.get("gatewayEvents")
    if not isinstance(events, list):
        raise ServiceError(400, "\"gatewayEvents\" is not a list")
    qid = canonical(body.get("questionId"))
    polled = qid and service.store.one("SELECT id FROM questions WHERE id = ? AND session_id = ?", qid, session["id"])
    taken = {}   # question id -> answers, in the order of the batch
    for event in events:
        pairs = {p.get("label"): p.get("value") for p in event.get("eventDataMessages", []) if isinstance(p, dict)} \
            if isinstance(event, dict) else {}
        remote = pairs.get("student_vote_string.remote_id") or pairs.get("student_quiz_answer_string.remote_id")
        answer = pairs.get("student_vote_string.vote_string") or pairs.get("student_quiz_answer_string.quiz_answer_string")
        question = polled
        if "student_quiz_answer_string.quiz_question_num" in pairs:
            # A quiz answer names its question by number.
            question = service.store.one("SELECT id FROM questions WHERE session_id = ? AND number = ?", session["id"],
                                         str(pairs["student_quiz_answer_string.quiz_question_num"]))
        if not question or not isinstance(remote, str) or not isinstance(answer, str):
            continue
        student = service.store.one("SELECT * FROM students WHERE course_id = ? AND clicker_id = ?",
                                    session["course_id"], remote.upper())
        if student is not None and student["blocked"]:
            continue
        user_id = student["id"] if student else str(uuid.uuid5(uuid.NAMESPACE_OID, remote.upper())).upper()
        name = f"{student['first_name']} {student['last_name']}" if student else f"Clicker {remote.upper()}"
        taken.setdefault(question["id"], []).append((user_id, name, remote.upper(), answer, None))
    # A batch with a vote for a question that has ended is refused whole, before anything is stored: the gateway
    # tries a refused batch again, which must not count any vote twice. Everything is stored before the first
    # push, so no question can end in between.
    for question_id in taken:
        service.open_question(session["id"], question_id)
    accepted = sum(len(a) for a in taken.values())
    # The batch's identity is kept with the last of its answers, in the same transaction: a service stopped at
    # any moment has taken the batch whole with its identity, or not at all. (Nothing awaits in between.)
    last = list(taken)[-1] if taken else None
    pushes = [p for question_id, answers in taken.items()
              for p in service.store_answers(session["id"], question_id, answers,
                                             (batch_id, accepted) if batch_id and question_id == last else None)]
    if batch_id is not None and last is None:
        service.record_batch(batch_id, 0)
    await service.push_answers(session["id"], pushes)
    await service.hold_reply()
    return {"accepted": accepted}


async def running_quiz(service, request, user, body):
    """Not an operation of the online service: what the simulated station's class needs to answer the quiz that
    runs as students do (the station itself runs a quiz in text mode and knows no question's type). The latest
    quiz session that has not ended, with the number and type of each of its questions; 404 when none runs."""
    for session in service.store.all("SELECT id FROM sessions WHERE type = 3 AND end_date IS NULL "
                                     "ORDER BY date_added DESC"):
        questions = service.store.all("SELECT number, type, end_date FROM questions WHERE session_id = ? "
                                      "ORDER BY number", session["id"])
        if questions and all(q["end_date"] is None for q in questions):
            return {"sessionId": session["id"],
                    "questions": [{"questionNumber": q["number"], "questionType": q["type"]} for q in questions]}
    raise ServiceError(404, "No quiz is running")
