"""The simulated class: while a session's socket is open, the course's students arrive on their devices and
answer each open question, or the running quiz, at the set rate.
"""

import asyncio
import json
import os
import random
import sys
import time

from service_core import MULTIPLE_CHOICE, NUMERIC, TARGET


class SimulatedClass:
    """The simulated class of each live session, a task of its own while a socket of the session is open."""

    def start_class(self, live):
        # A class task that ended (by a fault of one of its steps) is started afresh: the class answers again
        # whenever a socket of its session opens, after an outage as after a plain drop.
        if self.class_rate > 0 and (live.class_task is None or live.class_task.done()):
            live.class_task = asyncio.get_running_loop().create_task(self.run_class(live))

    def stop_class(self, live):
        if live.class_task is not None:
            live.class_task.cancel()
            live.class_task = None

    async def run_class(self, live):
        """Students arrive on their devices, then answer each open question once, at the set rate: a letter, a
        number or a word, and on a target question a point near one of the spots the class favours."""
        # An unregistered clicker's entry is nobody with a device.
        students = self.store.all("SELECT id, first_name, last_name FROM students WHERE course_id = ? AND blocked = 0 "
                                  "AND unregistered_clicker = ''", live.course_id)
        waiting = list(students)
        random.shuffle(waiting)
        while True:
            await asyncio.sleep(1.0 / self.class_rate)
            try:
                await self.class_step(live, waiting)
            except (asyncio.CancelledError, KeyboardInterrupt):
                raise
            except Exception as e:  # one step that failed (a push to a socket going away) does not end the class
                print(f"local service: the simulated class's step failed: {type(e).__name__}: {e}", file=sys.stderr)

    async def class_step(self, live, waiting):
        """One step of the class: a student arrives, or one answers the open question or the quiz."""
        await self.unfrozen()   # the devices' answers reach a frozen service only once it runs again
        if waiting and (live.open_question is None and not live.quiz_running or random.random() < 0.3):
            s = waiting.pop()
            name = f"{s['first_name']} {s['last_name']}"
            live.present[s["id"]] = name
            if self.join_participant(live.session_id, s["id"], name):
                await self.push(live.session_id, "sessionJoin", [{"userId": s["id"], "name": name}])
            return
        if live.quiz_running:
            await self.quiz_step(live)
            return
        question = live.open_question
        row = question and self.store.one("SELECT type, end_date FROM questions WHERE id = ?", question)
        if not row or row["end_date"] is not None:
            return   # no question, or one that ended (or went) since: devices send nothing then.
        # Who has answered is the store's word, so a class started again on a reconnect answers no twice.
        answered = {a["user_id"] for a in
                    self.store.all("SELECT DISTINCT user_id FROM answers WHERE question_id = ?", question)}
        pending = [u for u in live.present if u not in answered]
        if not pending:
            return
        user = random.choice(pending)
        text, points = None, None
        if row["type"] == TARGET:
            points = [target_point(question)]
        elif row["type"] == MULTIPLE_CHOICE:
            text = random.choice("abcde")
        elif row["type"] == NUMERIC:
            text = str(random.randint(1, 20))
        else:
            text = random.choice(["yes", "no", "maybe"])
        await self.cast(live, question, user, text, points)

    async def cast(self, live, question_id, user, text, points):
        """One answer of a student's device: stored, recorded, pushed."""
        pushes = self.store_answers(live.session_id, question_id, [(user, live.present[user], None, text, points)])
        if self.class_record:
            line = json.dumps({"source": "device", "time": time.time(), "user": user, "question": question_id,
                               "text": text, "points": points}) + "\n"
            fd = os.open(self.class_record, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
            try:
                os.write(fd, line.encode())
            finally:
                os.close(fd)
        await self.push_answers(live.session_id, pushes)

    async def quiz_step(self, live):
        """One student of the class who has not submitted answers the next question of the quiz they have not
        answered (now and then changing an earlier answer), or, with all answered, submits."""
        pending = [u for u in live.present if u not in live.submitted]
        if not pending:
            return
        user = random.choice(pending)
        questions = self.store.all("SELECT id, type, end_date FROM questions WHERE session_id = ? ORDER BY number",
                                   live.session_id)
        if not questions or any(q["end_date"] is not None for q in questions):
            return   # ended since: devices send nothing then
        answered = {a["question_id"] for a in self.store.all(
            "SELECT DISTINCT question_id FROM answers WHERE session_id = ? AND user_id = ?", live.session_id, user)}
        unanswered = [q for q in questions if q["id"] not in answered]
        if not unanswered:
            live.submitted.add(user)
            await self.push(live.session_id, "submitQuiz", {"userId": user})
            return
        question = random.choice(questions) if answered and random.random() < 0.1 else unanswered[0]
        text, points = None, None
        if question["type"] == TARGET:
            points = [target_point(question["id"])]
        elif question["type"] == NUMERIC:
            text = str(random.randint(1, 20))
        else:
            text = random.choice("abcde")
        await self.cast(live, question["id"], user, text, points)


# Target answers are points in the picture's normalised space: x to the right, y down from the top, the longer
# side spanning 0 to 1. The class's points keep within 0.5625 of the top, inside any landscape picture (16:9 or
# squarer).
TARGET_HEIGHT = 0.5625
TARGET_SPREAD = 0.03


def target_point(question_id):
    """One student's point, as the participant answer record's "targetAnswerLocations" holds it: near one of two
    spots of the question's picture, most of the class near the first (the spots are the question's own, the same
    for every answer to it)."""
    spots = random.Random(question_id)
    first, second = [(spots.uniform(0.2, 0.8), spots.uniform(0.12, TARGET_HEIGHT - 0.12)) for _ in range(2)]
    spot = first if random.random() < 0.7 else second
    x = min(1.0, max(0.0, random.gauss(spot[0], TARGET_SPREAD)))
    y = min(TARGET_HEIGHT, max(0.0, random.gauss(spot[1], TARGET_SPREAD)))
    return {"index": 0, "x": round(x, 4), "y": round(y, 4)}
