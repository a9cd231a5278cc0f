#!/usr/bin/python3
"""A course's life in the dashboard and the course window, end to end, as an instructor lives it.

The same harness as live_session_e2e.py: a desktop of its own, the local service, the real program used through
the X server's pointer and keyboard, its fields typed into key by key. Create a course in the course window, edit
it, open the roster of the course whose students share clickers and look at a conflict, block a student and
unblock them, unarchive the course after the service archived it, and delete it. After each step the service
holds what the program shows, and the count-down typed in the course window is the one its next question counts
down from.

    courses_e2e.py PROGRAM
"""
import datetime
import json
import os
import signal
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
import live_session_e2e as harness  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

NAME, CODE, TERM = "Geology 150", "GEO-150", "Spring 2027"
EDITED_NAME, EDITED_TERM = "Geology 151", "Fall 2027"
# Dates as the form reads them; each within the year after today that the form allows.
START, END, EDITED_END = (datetime.date.today() + datetime.timedelta(days=d) for d in (30, 150, 200))
MISTYPED_START = "Fob 3, 2027"


def a_year_and_a_day_on(date):
    try:
        a_year_on = date.replace(year=date.year + 1)
    except ValueError:  # 29 February: the form's year on ends on the 28th
        a_year_on = date.replace(year=date.year + 1, day=28)
    return a_year_on + datetime.timedelta(days=1)


FAR_START = a_year_and_a_day_on(datetime.date.today())
# The meeting times typed: Tuesday at 10:30 and Thursday at 2:15 PM (weekday numbers from Monday 0).
MEETINGS = {1: ("10:30", (10, 30)), 3: ("2:15 PM", (14, 15))}
# The polling settings typed when the course is edited: the timer counts down 2:30 (typed as people write it,
# never read as 23:00), a correct response earns 5 points and responding 2, screenshots are never shown.
TIMER_TYPED, TIMER_SECONDS = "2:30", 150
CORRECT_POINTS, RESPONDING_POINTS = "5", "2"
CONFLICT_COURSE = "Chemistry 201"
# The roster's columns.
CHECK, NAME_COLUMN, CLICKERS, CONFLICT = 0, 1, 4, 5


def course_named(store, name):
    """The service's record of the instructor's course of that name, or None."""
    for (record,) in store.all("SELECT record FROM courses"):
        course = json.loads(record)
        if course.get("name") == name:
            return course
    return None


def table_rows(program, **selector):
    """The rows of the first matching item view, each a list of its cells' texts."""
    for view in program.widgets(**selector):
        return [[cell.strip() for cell in line.split("|")] for line in view["text"].split("\n") if line.strip()]
    return []


def select_course(program, table, name):
    """Clicks the course's row in the dashboard's course list, and waits for the course panel to show it."""
    rows = wait_for(f"{name} in the {table}", lambda: [r for r in table_rows(program, name=table) if r[0] == name]
                    and table_rows(program, name=table))
    # The list grows to its rows' height once it lays out its new rows: the click waits for the row to be in sight.
    program.click_cell(f"{name} in the {table}", [r[0] for r in rows].index(name), name=table)
    wait_for(f"the course panel to show {name}", lambda: name in program.texts(name="titleLabel"))


def click_row(program, what, name_of_student, column, **selector):
    """Clicks a cell of the student's row in the roster table."""
    rows = wait_for(f"{name_of_student} in {what}",
                    lambda: [r for r in table_rows(program, **selector) if r[NAME_COLUMN] == name_of_student]
                    and table_rows(program, **selector))
    row = [r[NAME_COLUMN] for r in rows].index(name_of_student)
    program.click_cell(f"{name_of_student}'s row in {what}", row, column, **selector)


DAY_FIRST = [False]


def written(date):
    """A date as the course form shows it, in the language the program runs in (as it showed today)."""
    return f"{date.day} {date:%b} {date.year}" if DAY_FIRST[0] else f"{date:%b} {date.day}, {date.year}"


def midnight_ms(date):
    """Local midnight of the date in milliseconds since 1970, as the course window sends a date."""
    return int(time.mktime(date.timetuple())) * 1000


DAYS = ("monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday")
KEY_NAMES = {" ": "space", ",": "comma", ":": "colon", "-": "minus", ".": "period"}


def keys(program, what, text):
    """Types text key by key into whatever has the keyboard focus."""
    for character in text:
        program.key(what, KEY_NAMES.get(character, character))


def focus(program, name, backwards=False):
    """Presses Tab (or Shift+Tab) until the named field has the keyboard focus."""
    for _ in range(30):
        if program.ask(cmd="locate", name=name, within="TWCreateCourseWindow").get("focused"):
            return
        program.key(f"Tab towards {name}", "shift+Tab" if backwards else "Tab")
        time.sleep(0.05)
    raise Failure(f"Tab never reached {name}")


def typed_ahead(app, program, what, key_names):
    """Presses the keys in one burst while the program is held still: all of them are typed before it handles
    the first, as a quick typist's keys are before an alert can show."""
    os.kill(app.pid, signal.SIGSTOP)
    try:
        desktop.xdotool(program.pointer.display, "key", "--clearmodifiers", "--delay", "0", *key_names)
    except desktop.DesktopError as error:
        raise Failure(f"typing {what}: {error}")
    finally:
        os.kill(app.pid, signal.SIGCONT)


def alerts_in(log_path, message):
    with open(log_path) as output:
        return output.read().count(f"alert: {message}")


def check_stored(course, expected):
    """The stored course holds each expected value (keys with dots reach into its dictionaries)."""
    wrong = {}
    for key, value in expected.items():
        stored = course
        for part in key.split("."):
            stored = stored.get(part) if isinstance(stored, dict) else None
        if stored != value:
            wrong[key] = (stored, value)
    if wrong:
        raise Failure(f"the service stored (stored, typed): {wrong}")


def check_meetings(course):
    """The stored meeting times fall on the days typed, at the times typed (local time)."""
    stored = sorted((moment.weekday(), (moment.hour, moment.minute)) for moment in
                    (datetime.datetime.fromtimestamp(ms / 1000) for ms in course.get("meetingTimes", [])))
    typed = sorted((day, hour_minute) for day, (_, hour_minute) in MEETINGS.items())
    if stored != typed or any(not isinstance(ms, int) for ms in course.get("meetingTimes", [])):
        raise Failure(f"the service stored the meeting times {course.get('meetingTimes')}: {stored}, typed {typed}")


def local_call(port, path, body):
    request = urllib.request.Request(f"http://127.0.0.1:{port}/{path}", method="POST", data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.load(reply)


def create_course(program, store, log_path, app):
    """A new course by keyboard alone: Tab from field to field, the texts and times typed, a box checked with
    the space bar; an end date before the start is refused as Tab leaves it, and the course ID typed on before
    the refusal showed lands nowhere; a start date that does not exist and one more than a year ahead are
    refused at Return, then corrected, and Return creates."""
    program.click("the New Course button", name="addCourseButton")
    program.wait_visible("the course window", name="TWCreateCourseWindow")
    create = program.widgets(name="createButton", within="TWCreateCourseWindow")
    if not create or create[0]["enabled"]:
        raise Failure(f"Create is offered before the course has a name: {create}")
    today = datetime.date.today()
    shown = wait_for("today in the start date", lambda: program.texts(name="startDateField"))[0]
    DAY_FIRST[0] = shown == f"{today.day} {today:%b} {today.year}"
    if shown != written(today):
        raise Failure(f"the start date shows today as {shown!r}")
    focus(program, "courseNameField")
    keys(program, "the course name", NAME)
    focus(program, "startDateField")
    keys(program, "the start date", written(START))
    focus(program, "endDateField")
    keys(program, "an end date before the start", written(START - datetime.timedelta(days=1)))
    # Tab and the course ID at once: the refusal's alert comes as the field is left, and keys typed on before it
    # showed must neither answer it nor land in a field.
    refused_end = "End date must be after start date."
    typed_ahead(app, program, "Tab and the course ID", ["Tab"] + [KEY_NAMES.get(c, c) for c in CODE])
    wait_for("the refusal of the end date", lambda: alerts_in(log_path, refused_end))
    # The refused date stays as typed, and the keys come back to it.
    wait_for("the keys back in the refused end date",
             lambda: program.ask(cmd="locate", name="endDateField", within="TWCreateCourseWindow").get("focused"))
    if program.texts(name="endDateField") != [written(START - datetime.timedelta(days=1))]:
        raise Failure(f"the refused end date became {program.texts(name='endDateField')}")
    landed = {field: program.texts(name=field) for field in ("courseIdField", "termField", "courseNameField")}
    if landed != {"courseIdField": [""], "termField": [""], "courseNameField": [NAME]} or alerts_in(
            log_path, refused_end) != 1:
        raise Failure(f"keys typed on past the refused end date landed: {landed}, "
                      f"{alerts_in(log_path, refused_end)} alerts")
    program.key("select the refused end date", "ctrl+a")
    keys(program, "the end date", written(END))
    focus(program, "courseIdField")
    keys(program, "the course ID", CODE)
    focus(program, "termField")
    keys(program, "the term", TERM)
    for day, (typed, _) in sorted(MEETINGS.items()):
        focus(program, f"{DAYS[day]}MeetingTimeButton")
        program.key(f"check {DAYS[day]}", "space")
        focus(program, f"{DAYS[day]}MeetingTimeSelectionDatePicker")
        keys(program, f"{DAYS[day]}'s time", typed)
    wait_for("the end date to be taken", lambda: written(END) in program.texts(name="endDateField"))

    # The start date mistyped: Return shows why and saves nothing.
    focus(program, "startDateField", backwards=True)
    program.key("select the start date", "ctrl+a")
    keys(program, "the mistyped start date", MISTYPED_START)
    program.key("Return in the start date", "Return")
    wait_for("the refusal of the mistyped date", lambda: alerts_in(log_path, "Start date must be a valid date."))
    time.sleep(1)
    if course_named(store, NAME) is not None:
        raise Failure("the course was saved with the start date that was just refused")
    # More than a year ahead: Return says why and saves nothing.
    program.key("select the start date", "ctrl+a")
    keys(program, "a start date a year and a day ahead", written(FAR_START))
    program.key("Return in the start date", "Return")
    wait_for("the refusal of the far start date",
             lambda: alerts_in(log_path, "Start date cannot be more than one year from today."))
    time.sleep(1)
    if course_named(store, NAME) is not None:
        raise Failure("the course was saved with a start date more than a year ahead")
    # Corrected, Return creates the course.
    program.key("select the start date", "ctrl+a")
    keys(program, "the start date", written(START))
    program.key("Return in the start date", "Return")
    course = wait_for("the new course on the service", lambda: course_named(store, NAME))
    check_stored(course, {"courseId": CODE, "term": TERM, "startDate": midnight_ms(START),
                          "endDate": midnight_ms(END)})
    check_meetings(course)
    wait_for("the course window to close", lambda: not program.widgets(name="TWCreateCourseWindow"))
    wait_for("the new course in the course list",
             lambda: [NAME] in [r[:1] for r in table_rows(program, name="activeCoursesTable")])
    wait_for("the course panel to show the new course", lambda: NAME in program.texts(name="titleLabel"))
    print(f"e2e: created {NAME} ({CODE}, {TERM}, {written(START)} to {written(END)}, meetings "
          f"{[t for t, _ in MEETINGS.values()]}) by keyboard alone, after {MISTYPED_START!r} and "
          f"{written(FAR_START)} were refused at Return and the course ID typed past a refused end date went "
          "nowhere; the service holds what was typed last", flush=True)
    return course["id"]


def edit_course(program, store, course_id):
    """The course's settings: a new name, term and end date on the course details, and on the polling options
    a count-down timer, the points of a question and when screenshots show; Save keeps every one."""
    window = {"within": "TWCreateCourseWindow"}
    program.click("the course panel's Edit button", name="editButton")
    program.wait_visible("the course window", name="TWCreateCourseWindow")
    wait_for("the course's name in the course window", lambda: NAME in program.texts(name="courseNameField"))
    program.type("the course name", EDITED_NAME, replace=True, name="courseNameField")
    program.type("the term", EDITED_TERM, replace=True, name="termField")
    program.type("the end date", written(EDITED_END), replace=True, name="endDateField")

    program.click("the KELO Polling pane", text="KELO Polling", **{"class": "QToolButton"}, **window)
    program.click("the Toolbar tab", text="Toolbar", **{"class": "QPushButton"}, **window)
    program.click("Counts down from", name="toolbarSettingButton2")
    program.type("the timer's length", TIMER_TYPED, replace=True, name="toolbarTimerTextField")
    program.click("the Scoring tab", text="Scoring", **{"class": "QPushButton"}, **window)
    program.type("the points for a correct response", CORRECT_POINTS, replace=True,
                 name="pointsForCorrectResponseTextField")
    program.type("the points for responding", RESPONDING_POINTS, replace=True, name="pointsForRespondingTextField")
    program.click("the Polling tab", text="Polling", **{"class": "QPushButton"}, **window)
    program.click("screenshots never shown", name="screenShareSettingsButton3")
    program.click("Save", name="createButton", **window)

    course = wait_for("the edited course on the service", lambda: course_named(store, EDITED_NAME))
    check_stored(course, {"id": course_id, "courseId": CODE, "term": EDITED_TERM, "startDate": midnight_ms(START),
                          "endDate": midnight_ms(EDITED_END), "settings.pollingTimerType": "DOWN",
                          "settings.pollingTimerSecs": TIMER_SECONDS, "settings.screenshotVisibility": "SHOW_NEVER",
                          "scoreSettings.pointsCorrectResponse": int(CORRECT_POINTS),
                          "scoreSettings.pointsResponding": int(RESPONDING_POINTS)})
    check_meetings(course)
    wait_for("the course window to close", lambda: not program.widgets(name="TWCreateCourseWindow"))
    wait_for("the course panel to show the new name", lambda: EDITED_NAME in program.texts(name="titleLabel"))
    wait_for("the course list to show the new name",
             lambda: [EDITED_NAME] in [r[:1] for r in table_rows(program, name="activeCoursesTable")])
    if [NAME] in [r[:1] for r in table_rows(program, name="activeCoursesTable")]:
        raise Failure(f"the course list still shows {NAME} beside {EDITED_NAME}")
    print(f"e2e: renamed it {EDITED_NAME}, term {EDITED_TERM}, ending {written(EDITED_END)}, a {TIMER_TYPED} "
          f"count-down, {CORRECT_POINTS}+{RESPONDING_POINTS} points, no screenshots; the service holds the edit",
          flush=True)


def shown_seconds(program):
    """The poll window's timer as seconds, or None while it shows no time."""
    for text in program.texts(name="pollingTimerTextField"):
        minutes, _, seconds = text.strip().partition(":")
        if minutes.isdigit() and seconds.isdigit():
            return int(minutes) * 60 + int(seconds)
    return None


def count_down(program, store):
    """A polling session of the edited course: its first question counts down from the length typed."""
    select_course(program, "activeCoursesTable", EDITED_NAME)
    program.click("Start Polling Session", text="Start Polling Session", **{"class": "QPushButton"})
    program.click("the toolbar's POLLING button", name="pollingButton")
    program.click("the poll window's start button", name="startPollingButton")
    question, _ = wait_for("the question on the service", store.open_question)
    first = wait_for("the poll window's timer", lambda: shown_seconds(program))
    # Read within the question's first seconds: the time typed, or a tick or two below it.
    if not TIMER_SECONDS - 5 <= first <= TIMER_SECONDS:
        raise Failure(f"the question's timer started at {first} s; the course counts down from {TIMER_SECONDS} s")
    later = wait_for("the timer to count down", lambda: (lambda s: s if s is not None and s < first else None)(
        shown_seconds(program)))
    program.click("the poll window's end button", name="endPollingButton")
    program.wait_visible("the start button after the question", name="startPollingButton")
    session = store.session_of(question)
    program.click("the toolbar's exit button", name="exitButton")
    program.click("End Session", text="End Session", **{"class": "QPushButton"})
    program.wait_visible("the dashboard after the session", name="TWDashboardWindow")
    wait_for("the service to list the session as ended", lambda: store.session_ended(session))
    print(f"e2e: the course's question counted down from {first // 60}:{first % 60:02} (then "
          f"{later // 60}:{later % 60:02}), the {TIMER_TYPED} typed", flush=True)


def look_at_conflict(program, store):
    """The roster of the course whose students share a clicker; a conflict icon shows who shares it."""
    select_course(program, "activeCoursesTable", CONFLICT_COURSE)
    program.click("the course's Roster button", text="Roster", **{"class": "QPushButton"})
    roster = {"name": "tableView", "within": "rosterView"}
    rows = wait_for("the roster", lambda: table_rows(program, **roster))
    # Students whose clickers another student claims as well, by the roster's own clicker column.
    holders = {}
    for row in rows:
        for clicker in filter(None, (c.strip() for c in row[CLICKERS].split(","))):
            holders.setdefault(clicker, []).append(row[NAME_COLUMN])
    shared = {clicker: names for clicker, names in holders.items() if len(names) > 1}
    if not shared:
        raise Failure(f"the roster shows no shared clicker: {rows}")
    clicker, names = sorted(shared.items())[0]
    stored = store.all("SELECT s.last_name || ', ' || s.first_name FROM students s JOIN courses c ON s.course_id = c.id "
                       "WHERE json_extract(c.record, '$.name') = ? AND (s.clicker_id = ? OR s.extra_clickers LIKE ?)",
                       CONFLICT_COURSE, clicker, f"%{clicker}%")
    if sorted(n for (n,) in stored) != sorted(names):
        raise Failure(f"the roster shows {names} sharing {clicker}, the service {stored}")
    # One who claims the clicker besides their own presses the conflict icon.
    claimant = next(r[NAME_COLUMN] for r in rows if clicker in r[CLICKERS] and "," in r[CLICKERS])
    click_row(program, "the roster", claimant, CONFLICT, **roster)
    description = wait_for("the clicker conflict window",
                           lambda: program.texts(name="conflictDescription", within="TWClickerConflictWindow"))
    listed = [r[0] for r in table_rows(program, name="tableView", within="TWClickerConflictWindow")]
    if clicker not in description[0] or sorted(listed) != sorted(names):
        raise Failure(f"the conflict window says {description} and lists {listed}; {names} share {clicker}")
    print(f"e2e: the roster of {CONFLICT_COURSE} shows {names} sharing clicker {clicker}: {description[0]}",
          flush=True)
    program.click("the conflict window's OK", name="okButton", within="TWClickerConflictWindow")
    wait_for("the conflict window to close", lambda: not program.widgets(name="TWClickerConflictWindow"))
    return rows


def block_and_unblock(program, store, rows):
    roster = {"name": "tableView", "within": "rosterView"}
    student = next(r[NAME_COLUMN] for r in rows if r[NAME_COLUMN] and "," in r[NAME_COLUMN] and r[-1] == "Active")
    last, first = student.split(", ")

    def blocked():
        row = store.one("SELECT blocked FROM students WHERE first_name = ? AND last_name = ?", first, last)
        return row and row[0]

    def listed():
        return student in [r[NAME_COLUMN] for r in table_rows(program, **roster)]

    click_row(program, "the active students", student, CHECK, **roster)
    program.click("Remove", name="activateRemoveButton", text="Remove")
    wait_for(f"the service to block {student}", lambda: blocked() == 1)
    wait_for(f"{student} to leave the active students", lambda: not listed())

    program.wait_visible("the roster's tabs", name="activeAndRemovedStudentsTabView")
    program.click_cell("the removed students' tab", 1, name="activeAndRemovedStudentsTabView")
    wait_for(f"{student} among the removed students", listed)
    click_row(program, "the removed students", student, CHECK, **roster)
    program.click("Activate", name="activateRemoveButton", text="Activate")
    wait_for(f"the service to unblock {student}", lambda: blocked() == 0)
    wait_for(f"{student} to leave the removed students", lambda: not listed())
    program.click_cell("the active students' tab", 0, name="activeAndRemovedStudentsTabView")
    wait_for(f"{student} among the active students again", listed)
    print(f"e2e: blocked {student} and unblocked them; the service followed each step", flush=True)


def unarchive(program, store, port, course_id):
    """The service archives the course (its web pages do; the program only unarchives); the program's refresh
    shows it archived, and its banner's Unarchive brings it back."""
    local_call(port, "local/course/archive", {"id": course_id})
    program.click("the course's Course button", text="Course", **{"class": "QPushButton"})
    program.click("Refresh", name="refreshButton")
    # The archive's drawer starts collapsed: its title opens it.
    wait_for("the archive's drawer with two courses",
                     lambda: "ARCHIVE (2)" in program.texts(within="dashboardLeftView", **{"class": "QLabel"}))
    if program.ask(cmd="property", name="archivedCoursesTable", property="height").get("value") == "0":
        program.click("the archive's drawer", text="ARCHIVE (2)", **{"class": "QLabel"})
    select_course(program, "archivedCoursesTable", EDITED_NAME)
    if [EDITED_NAME] in [r[:1] for r in table_rows(program, name="activeCoursesTable")]:
        raise Failure("the archived course is still among the active ones")
    print(f"e2e: the service archived {EDITED_NAME}; the program lists it archived", flush=True)
    program.click("the banner's Unarchive button", text="Unarchive", name="button")
    wait_for("the service to unarchive the course", lambda: "dateArchived" not in course_named(store, EDITED_NAME))
    wait_for("the course among the active ones",
             lambda: [EDITED_NAME] in [r[:1] for r in table_rows(program, name="activeCoursesTable")])
    if [EDITED_NAME] in [r[:1] for r in table_rows(program, name="archivedCoursesTable")]:
        raise Failure("the unarchived course is still among the archived ones")
    print(f"e2e: unarchived {EDITED_NAME} from its banner; the service holds it active", flush=True)


def delete_course(program, store, log_path):
    """Delete, confirmed in its alert (which the unattended program answers with its first button, OK): the
    course leaves the lists and the service."""
    select_course(program, "activeCoursesTable", EDITED_NAME)
    program.click("the course column's Delete button", name="deleteCourseButton")
    wait_for("the service to delete the course", lambda: course_named(store, EDITED_NAME) is None)

    def listed():
        return [[EDITED_NAME] in [r[:1] for r in table_rows(program, name=table)]
                for table in ("activeCoursesTable", "archivedCoursesTable")]
    wait_for("the course to leave the course list", lambda: listed() == [False, False])
    with open(log_path) as output:
        if "alert: Are you sure you want to delete this course?" not in output.read():
            raise Failure("the course was deleted without its confirmation alert")
    if EDITED_NAME in program.texts(name="titleLabel"):
        raise Failure(f"the course panel still shows the deleted {EDITED_NAME}")
    print(f"e2e: deleted {EDITED_NAME} after its confirmation; the service and the lists no longer have it",
          flush=True)


def run(program_path, folder, log):
    with harness.program_run(program_path, folder, log, 0) as run:
        program, store, port = run.program, run.store, run.port

        harness.sign_in(program)
        program.wait_visible("the dashboard", name="addCourseButton")

        course_id = create_course(program, store, log.name, run.app)
        edit_course(program, store, course_id)
        count_down(program, store)
        rows = look_at_conflict(program, store)
        block_and_unblock(program, store, rows)
        unarchive(program, store, port, course_id)

        delete_course(program, store, log.name)


def main():
    return harness.main_of(run, "kelo-e2e-courses-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
