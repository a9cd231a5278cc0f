"""The session socket: opening, reopening and joining a live session, its request/reply operations, and the
pushes that tell its sockets of joins, answers and leaves as they happen.
"""

import asyncio
import json
import sys

from aiohttp import WSMsgType, web

import service_wire
from service_core import (DEFAULT_SCORES, MULTIPLE_CHOICE, ServiceError, TARGET, canonical, error_body, json_body,
    now_ms, query, reply_json)
from faults import clock, fault_desc
from records import answer_counts, buckets, course_record, graded_target_answers, latest_answers, question_record
from courses import attendance_info_record
from sessions import end_quiz, end_session, grade_question, start_quiz


class LiveSession:
    """The sockets of one running session and its simulated class."""

    def __init__(self, session_id, course_id):
        self.session_id = session_id
        self.course_id = course_id
        self.sockets = set()
        self.open_question = None
        self.present = {}          # user id -> name of the simulated students who joined
        self.class_task = None
        self.quiz_running = False  # a quiz session between its startQuiz and endQuiz: the devices answer it
        self.submitted = set()     # the simulated students who submitted the quiz


class LiveSessions:
    """The live sessions: their sockets, the pushes that reach them, and the answers that come in."""

    async def push(self, session_id, resource, body):
        live = self.live.get(session_id)
        if not live:
            return
        header = {"method": "PUSH", "resource": [resource], "datems": now_ms()}
        data = service_wire.socket_message(header, reply_json(body).encode())
        for ws in list(live.sockets):
            if not ws.closed:
                try:
                    await ws.send_bytes(data)
                except ConnectionError:
                    live.sockets.discard(ws)

    def join_participant(self, session_id, user_id, name):
        """Records a participant; True when it is new to the session."""
        cursor = self.store.run("INSERT OR IGNORE INTO participants (session_id, user_id, name, date_added) "
                                "VALUES (?, ?, ?, ?)", session_id, user_id, name, now_ms())
        return cursor.rowcount == 1

    def open_question(self, session_id, question_id):
        """The row of a question of the session that takes answers; refuses one that has ended (the real service
        stops taking answers when the instructor stops the question, whatever the devices or the station still
        send) and one the session does not have."""
        row = question_id and self.store.one("SELECT * FROM questions WHERE id = ? AND session_id = ?", question_id,
                                             session_id)
        if not row:
            raise ServiceError(404, f"Unknown question {question_id}")
        if row["end_date"] is not None:
            raise ServiceError(409, f"The question {question_id} has ended and takes no more answers")
        return row

    def store_answers(self, session_id, question_id, answers, batch=None):
        """Stores answers [(user id, name, clicker or None, text or None, target points or None)] to a question
        that has not ended; an ended or unknown question refuses them all (ServiceError) and nothing is stored.
        Returns the pushes that tell the session's sockets, for push_answers: one join push for the participants
        new to the session (so that a burst reaches the client as two batches), then one push an answer. The
        check and the writes run without a pause in between, so a question that ends meanwhile cannot take an
        answer after its end."""
        question = self.open_question(session_id, question_id)
        # In a quiz a student may change an answer until the quiz ends: the last one counts, in place of the
        # earlier. Each push then says how many of the quiz's questions the student has answered.
        quiz = self.store.one("SELECT type FROM sessions WHERE id = ?", session_id)["type"] == 3
        # The pushes count students, each by their latest answer, as the gradebook does: a changed vote moves the
        # student from one bucket to another rather than adding a second answer.
        latest = latest_answers(self.store, question_id)
        count = len(latest)
        counts = answer_counts(self.store, question_id, latest)
        earlier_points = self.store.one("SELECT COUNT(*) AS n FROM answers WHERE question_id = ? AND "
                                        "target_locations IS NOT NULL", question_id)["n"]
        self.store.run("BEGIN")
        try:
            joined = [{"userId": user, "name": name} for user, name, _, _, _ in answers
                      if self.join_participant(session_id, user, name)]
            for user, _, clicker, answer, points in answers:
                earlier = quiz and self.store.one("SELECT id, answer FROM answers WHERE question_id = ? AND "
                                                  "user_id = ?", question_id, user)
                if earlier:
                    self.store.run("DELETE FROM answers WHERE id = ?", earlier["id"])
                self.store.run("INSERT INTO answers (question_id, session_id, user_id, clicker_id, answer, "
                               "target_locations, date_added) VALUES (?, ?, ?, ?, ?, ?, ?)", question_id, session_id,
                               user, clicker, answer, None if points is None else json.dumps(points), now_ms())
            if batch is not None:
                self.record_batch(*batch)
        except BaseException:
            self.store.run("ROLLBACK")
            raise
        self.store.run("COMMIT")
        graded = graded_target_answers(self.store, question) if question["type"] == TARGET else None
        pushes = [("sessionJoin", joined)] if joined else []
        for user, name, clicker, answer, points in answers:
            user_answer = {"userId": user, "name": name}
            if user not in latest:
                count += 1
            elif latest[user] is not None:
                earlier = latest[user]
                counts[earlier] -= 1
                if not counts[earlier]:
                    del counts[earlier]
            latest[user] = answer
            if answer is not None:
                counts[answer] = counts.get(answer, 0) + 1
                user_answer["answer"] = answer
            if quiz:
                user_answer["isClicker"] = clicker is not None
                user_answer["userAnswerCount"] = self.store.one(
                    "SELECT COUNT(DISTINCT question_id) AS n FROM answers WHERE session_id = ? AND user_id = ?",
                    session_id, user)["n"]
            update = {"questionId": question_id, "count": count, "questionAnswerBuckets": buckets(counts),
                      "userAnswers": [user_answer]}
            if graded is not None:
                # The client replaces the question's target answers with this list: all of them so far.
                if points is not None:
                    earlier_points += 1
                update["targetGradedAnswers"] = graded[:earlier_points]
            pushes.append(("answer", update))
        return pushes

    async def push_answers(self, session_id, pushes):
        for resource, body in pushes:
            await self.push(session_id, resource, body)

    async def end_live(self, session_id):
        live = self.live.get(session_id)
        if not live:
            return
        self.stop_class(live)
        for user in list(live.present):
            await self.push(session_id, "sessionLeave", {"userId": user})
        live.present.clear()
        live.open_question = None
        live.quiz_running = False


async def socket_question(service, live, user, resource, body):
    if len(resource) != 2:
        raise ServiceError(400, "The question resource is [\"question\", id]")
    value = json_body(body)
    qid = canonical(resource[1])
    if qid is None or canonical(value.get("id")) != qid:
        raise ServiceError(400, "The question id is missing or differs from the resource")
    try:
        qtype = int(value.get("questionType", MULTIPLE_CHOICE))
        limit, digits = int(value.get("answerLengthLimit", 0)), int(value.get("answerSignificant", 0))
    except (TypeError, ValueError):
        raise ServiceError(400, "The question's numbers are not numbers")
    if not 1 <= qtype <= 5:
        raise ServiceError(400, f"Unknown question type {qtype}")
    session = service.owned_session(user, live.session_id)
    if session["end_date"] is not None:
        raise ServiceError(409, "The session has ended")
    if service.store.one("SELECT id FROM questions WHERE id = ?", qid):
        raise ServiceError(409, "A question with this id exists already")
    number = service.store.one("SELECT COUNT(*) AS n FROM questions WHERE session_id = ?", live.session_id)["n"] + 1
    service.store.run("UPDATE questions SET end_date = ? WHERE session_id = ? AND end_date IS NULL",
                      now_ms(), live.session_id)
    service.store.run("INSERT INTO questions (id, session_id, number, type, answer_length_limit, answer_significant, "
                      "date_added) VALUES (?, ?, ?, ?, ?, ?, ?)", qid, live.session_id, number, qtype, limit, digits,
                      now_ms())
    live.open_question = qid
    return question_record(service.store, service.store.one("SELECT * FROM questions WHERE id = ?", qid))


async def socket_end_question(service, live, user, resource, body):
    row = service.owned_question(user, resource[1] if len(resource) > 1 else "")
    if row["end_date"] is None:
        service.store.run("UPDATE questions SET end_date = ? WHERE id = ?", now_ms(), row["id"])
    if live.open_question == row["id"]:
        live.open_question = None
    return question_record(service.store, service.store.one("SELECT * FROM questions WHERE id = ?", row["id"]))


async def socket_session_end(service, live, user, resource, body):
    if resource[:2] != ["session", "end"] or len(resource) != 3:
        raise ServiceError(404, "Unknown resource " + "/".join(resource))
    return await end_session(service, service.owned_session(user, resource[2]))


async def socket_history(service, live, user, resource, body):
    row = service.owned_session(user, resource[1] if len(resource) > 1 else "")
    return {"questions": [question_record(service.store, q) for q in service.store.all(
        "SELECT * FROM questions WHERE session_id = ? ORDER BY number", row["id"])]}


async def socket_grade(service, live, user, resource, body):
    return grade_question(service, service.owned_question(user, resource[1] if len(resource) > 1 else ""),
                          json_body(body))


async def socket_attachment(service, live, user, resource, body):
    if len(resource) != 4 or resource[2] != "forQuestion":
        raise ServiceError(400, "The attachment resource is [\"attachment\", id, \"forQuestion\", question id]")
    row = service.owned_question(user, resource[3])
    aid = canonical(resource[1])
    if aid is None or not body:
        raise ServiceError(400, "The attachment has no id or no bytes")
    service.store.run("INSERT OR REPLACE INTO attachments (id, question_id, data) VALUES (?, ?, ?)", aid, row["id"],
                      body)
    return {"id": aid}


async def socket_quiz(service, live, user, resource, body):
    row = service.owned_session(user, resource[1] if len(resource) > 1 else "")
    if resource[0] == "quizResultsOptions":
        service.store.run("UPDATE sessions SET results_viewable = ? WHERE id = ?",
                          int(bool(json_body(body).get("resultsViewable"))), row["id"])
    elif resource[0] == "startQuiz":
        start_quiz(service, row)
    elif resource[0] == "endQuiz":
        end_quiz(service, row)
    return {}


async def socket_attendance(service, live, user, resource, body):
    return attendance_info_record(service, user, resource[1] if len(resource) > 1 else "")


SOCKET_OPERATIONS = {
    ("PUT", "question"): socket_question,
    ("PUT", "endQuestion"): socket_end_question,
    ("PUT", "session"): socket_session_end,
    ("GET", "questionHistory"): socket_history,
    ("POST", "questionGradeUpdate"): socket_grade,
    ("PUT", "attachment"): socket_attachment,
    ("POST", "startQuiz"): socket_quiz,
    ("POST", "endQuiz"): socket_quiz,
    ("POST", "quizResultsOptions"): socket_quiz,
    ("GET", "attendanceInfo"): socket_attendance,
}


async def socket_reply(service, live, user, ws, data, request):
    try:
        header, body = service_wire.parse_socket_message(data)
    except (ValueError, UnicodeDecodeError):
        return  # not a message of the socket's format: nothing to pair a reply with
    resource = header.get("resource")
    resource = [str(s) for s in resource] if isinstance(resource, list) else []
    method = str(header.get("method", ""))
    fate = service.reply_fate(f"socket {method} {'/'.join(resource)}")
    operation = None
    await service.unfrozen()
    try:
        operation = SOCKET_OPERATIONS.get((method, resource[0] if resource else ""))
        if operation is None:
            raise ServiceError(404, f"Unknown resource {method} {'/'.join(resource)}")
        status, reply = 200, await operation(service, live, user, resource, body)
    except ServiceError as e:
        status, reply = e.status, e.reply()
    except Exception as e:  # a fault of the service itself: the request fails, the socket stays
        what = f"{method} {'/'.join(resource)}"
        times = service.fault_count(what, e)
        print(f"local service: socket {what}: {type(e).__name__}: {e} (failed {times} time(s))", file=sys.stderr,
              flush=True)
        status, reply = 500, error_body(fault_desc(getattr(operation, "__name__", ""), what, times))
    response = {"method": "RESP", "request-id": header.get("request-id"), "resource": resource,
                "status": status, "datems": now_ms(), "Content-Type": "text/json"}
    message = service_wire.socket_message(response, reply_json(reply).encode())
    if fate == "drop":
        print(f"local service: socket {method} {'/'.join(resource)} carried out; socket closed unanswered at "
              f"{clock()}", flush=True)
        if request.transport is not None:
            request.transport.close()
        return
    if fate is not None:
        print(f"local service: socket {method} {'/'.join(resource)} carried out; reply held {fate:g} s at "
              f"{clock()}", flush=True)
        # Held back while the socket goes on: later requests are carried out meanwhile, as on a slow server.
        task = asyncio.get_running_loop().create_task(send_late(ws, message, fate))
        service.held_replies.add(task)
        task.add_done_callback(service.held_replies.discard)
        return
    if not ws.closed:
        try:
            await ws.send_bytes(message)
        except ConnectionError:
            pass   # the client went while the request was carried out (a frozen service thawed late)


async def send_late(ws, message, delay):
    await asyncio.sleep(delay)
    if not ws.closed:
        try:
            await ws.send_bytes(message)
        except ConnectionError:
            pass   # the client went meanwhile, as it may once its time-out has passed


async def handle_socket(request):
    """Opens (or reopens) a polling session's socket, or joins a quiz session as its instructor."""
    service = request.app["service"]
    service.refuse_in_outage()
    verdict = service_wire.signature_verdict(service.secret_key, request, b"")
    refused = service_wire.socket_refusal(verdict, request)
    if refused:
        raise ServiceError(*refused)
    user = service_wire.vnry_user(request)
    kind, ident = request.match_info["kind"], request.match_info["id"]
    if kind == "create":
        course = service.owned_course(user, query(request, "courseId"))
        sid = canonical(ident)
        if sid is None:
            raise ServiceError(400, f"The session id {ident} is no identifier")
        existing = service.store.one("SELECT * FROM sessions WHERE id = ?", sid)
        if existing is None:
            count = service.store.one("SELECT COUNT(*) AS n FROM sessions WHERE course_id = ?", course["id"])["n"]
            service.store.run("INSERT INTO sessions (id, course_id, user_id, type, name, date_added, score_settings) "
                              "VALUES (?, ?, ?, 2, ?, ?, ?)", sid, course["id"], user, f"Session {count + 1}",
                              now_ms(), json.dumps(course_record(course).get("scoreSettings", DEFAULT_SCORES)))
        elif existing["user_id"] != user or existing["end_date"] is not None:
            raise ServiceError(409, "This session exists already and cannot be opened again")
        session = service.owned_session(user, sid)
    elif kind == "reopen":
        session = service.owned_session(user, ident)
        if session["end_date"] is not None:
            raise ServiceError(409, "The session has ended")
    else:
        course = service.owned_course(user, ident)
        session = service.store.one("SELECT * FROM sessions WHERE course_id = ? AND type = 3 AND end_date IS NULL "
                                    "ORDER BY date_added DESC LIMIT 1", course["id"])
        if session is None:
            raise ServiceError(404, "The course has no open quiz")

    await service.withhold_reply(request)
    # Pings are answered here, not by aiohttp, so that a frozen service answers them no more than the rest.
    ws = web.WebSocketResponse(protocols=(service_wire.SOCKET_SUBPROTOCOL,), max_msg_size=64 * 1024 * 1024,
                               autoping=False)
    await ws.prepare(request)
    live = service.live.setdefault(session["id"], LiveSession(session["id"], session["course_id"]))
    live.sockets.add(ws)
    await service.push(session["id"], "session", {"id": session["id"]})
    service.start_class(live)
    try:
        async for msg in ws:
            if msg.type in (WSMsgType.BINARY, WSMsgType.TEXT):
                data = msg.data if msg.type == WSMsgType.BINARY else msg.data.encode()
                await socket_reply(service, live, user, ws, data, request)
            elif msg.type == WSMsgType.PING:
                await service.unfrozen()
                if not ws.closed:
                    await ws.pong(msg.data)
    finally:
        live.sockets.discard(ws)
        if not live.sockets:
            service.stop_class(live)
    return ws
