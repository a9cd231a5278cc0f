#!/usr/bin/python3
"""Course dates typed as people of the language write them, end to end, with the program in that language.

The same harness as live_session_e2e.py: an X server of its own, the local service, the real program used through
the X server's pointer and keyboard, its language set as a desktop sets it (LC_ALL).

german: an existing course's end date typed over as "14.6.27" (no leading zero, as German is written; the day
half a year on, 14 June 2027 on 16 December 2026) after a date that does not exist ("14.13.27") was refused as
Tab left the field, kept as typed with the keys back in it; Save, and the service holds the day typed.
hungarian: a new course's start date typed as "2027.02.03." (seven weeks on: 3 February 2027 on 16 December 2026)
is taken; before it, Escape on the start date's open calendar closes the calendar alone, and the form stays with
the course name typed.
century: a new course's start typed in German with a four-digit year 52 years back ("16.12.1974" on 16 December
2026) is refused as more than five years back, kept as typed with the keys back in the field, and never stored a
century on; typed a week on ("23.12.2026"), the service holds that day.
split: a desktop whose date format is set apart from its language (LANG=en_US.UTF-8, LC_TIME=en_GB.UTF-8), as the
region settings of the common desktops write it: a new course's start typed day first as "dd/mm/yyyy", with a day
of 12 or less that is not the month, is the day typed on the service, not the one month-first; the start is shown
and a quiz's proposed name written day first as well.
iso: a desktop that set ISO dates apart from its language (LANG=en_US.UTF-8, LC_TIME=en_DK.UTF-8), with the C
library's en_DK built into a temporary folder (LOCPATH), whose date format is ISO where Qt's own en_DK is day
first: the start is shown as "yyyy-mm-dd", a start typed so is the day typed on the service, and a quiz's
proposed name carries today so as well.
quit: the alerts answered by the pointer; a date that does not exist typed into an existing course's end date and
Ctrl+Q: one question (the quit's), none about the date; Don't Quit gives the keys back to the date as typed; then
Cancel closes the window without a question, and the course is as it was.

    course_dates_e2e.py [german|hungarian|century|split|iso|quit] PROGRAM
"""
import datetime
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_session_e2e as harness  # noqa: E402
from courses_e2e import alerts_in, course_named, midnight_ms, select_course  # noqa: E402
from live_session_e2e import Failure, wait_for  # noqa: E402

WINDOW = {"within": "TWCreateCourseWindow"}
ALERT_WINDOW = "TWAlertWindow"
BUTTON = {"class": "QPushButton"}
STAY = "Don't Quit"
EDITED = "Chemistry 201"
NEW_COURSE = "Geologie 150"


def language(code):
    return {"LC_ALL": f"{code}.UTF-8", "LANG": f"{code}.UTF-8", "LANGUAGE": None, "LC_TIME": None}


def focused(program, name):
    return bool(program.ask(cmd="locate", name=name, **WINDOW).get("focused"))


def calendar_shown(program):
    return bool(program.widgets(**{"class": "QCalendarWidget"}, **WINDOW))


def new_course(program):
    """Signs in and opens the New Course form with the course's name typed."""
    harness.sign_in(program)
    program.wait_visible("the dashboard", name="addCourseButton")
    program.click("the New Course button", name="addCourseButton")
    program.wait_visible("the course window", name="TWCreateCourseWindow")
    program.type("the course name", NEW_COURSE, name="courseNameField", **WINDOW)


def create_with_start(program, store, what, typed, start):
    """Types the start date (what names it), presses Create, and returns the course the service then holds,
    whose start must be the day start."""
    program.type(what, typed, replace=True, name="startDateField", **WINDOW)
    program.click("Create", name="createButton", **WINDOW)
    course = wait_for("the new course on the service", lambda: course_named(store, NEW_COURSE))
    if course.get("startDate") != midnight_ms(start):
        raise Failure(f"typed {typed!r}; the service holds the start date "
                      f"{datetime.datetime.fromtimestamp(course.get('startDate', 0) / 1000)}, not {start}")
    return course


def german(program_path, folder, log):
    today = datetime.date.today()
    end = today + datetime.timedelta(days=180)
    typed = f"{end.day}.{end.month}.{end.year % 100:02}"
    mistyped = f"{end.day}.13.{end.year % 100:02}"
    with harness.program_run(program_path, folder, log, 0, env=language("de_DE")) as run:
        program, store = run.program, run.store
        harness.sign_in(program)
        program.wait_visible("the dashboard", name="addCourseButton")
        select_course(program, "activeCoursesTable", EDITED)
        before = course_named(store, EDITED)
        program.click("the course panel's Edit button", name="editButton")
        program.wait_visible("the course window", name="TWCreateCourseWindow")
        wait_for("the course's end date in its field", lambda: program.texts(name="endDateField", **WINDOW) != [""])
        shown = program.texts(name="endDateField", **WINDOW)

        # A day that does not exist, left by Tab: refused, kept as typed, the keys back in the field.
        program.type("a date that does not exist", mistyped, replace=True, name="endDateField", **WINDOW)
        program.key("Tab out of the end date", "Tab")
        refusal = "End date must be a valid date."
        wait_for("the refusal of the end date", lambda: alerts_in(log.name, refusal))
        wait_for("the keys back in the refused end date", lambda: focused(program, "endDateField"))
        if program.texts(name="endDateField", **WINDOW) != [mistyped]:
            raise Failure(f"the refused end date {mistyped!r} became {program.texts(name='endDateField')}")

        program.type("the end date as German is written", typed, replace=True, name="endDateField", **WINDOW)
        program.click("Save", name="createButton", **WINDOW)
        saved = wait_for("the new end date on the service",
                         lambda: (lambda c: c if c and c.get("endDate") != before.get("endDate") else None)(
                             course_named(store, EDITED)))
        if saved["endDate"] != midnight_ms(end):
            raise Failure(f"typed {typed!r}; the service holds the end date "
                          f"{datetime.datetime.fromtimestamp(saved['endDate'] / 1000)}, not {end}")
        # The start date untouched goes back as the window had it: in whole seconds.
        if saved.get("startDate") // 1000 != before.get("startDate") // 1000:
            raise Failure(f"the start date changed from {before.get('startDate')} to {saved.get('startDate')}")
        wait_for("the course window to close", lambda: not program.widgets(name="TWCreateCourseWindow"))
        if alerts_in(log.name, refusal) != 1:
            raise Failure(f"the refusal showed {alerts_in(log.name, refusal)} times")
        print(f"e2e: in German, {mistyped!r} typed over {shown} was refused and kept as typed; {typed!r} was "
              f"saved as {end}", flush=True)


def hungarian(program_path, folder, log):
    today = datetime.date.today()
    start = today + datetime.timedelta(days=49)
    typed = f"{start.year}.{start.month:02}.{start.day:02}."
    with harness.program_run(program_path, folder, log, 0, env=language("hu_HU")) as run:
        program, store = run.program, run.store
        new_course(program)

        # Escape meant for the open calendar closes the calendar alone.
        program.click("the start date", name="startDateField", **WINDOW)
        wait_for("the start date's calendar", lambda: calendar_shown(program))
        program.key("Escape on the open calendar", "Escape")
        # The same key's handling would have closed the form with the calendar in it: once the calendar is gone,
        # so would the form be.
        wait_for("the calendar to close", lambda: not calendar_shown(program))
        if not program.widgets(name="TWCreateCourseWindow") or \
                program.texts(name="courseNameField", **WINDOW) != [NEW_COURSE]:
            raise Failure("Escape on the open calendar closed the course form")

        course = create_with_start(program, store, "the start date as Hungarian is written", typed, start)
        print(f"e2e: in Hungarian, Escape closed the open calendar alone and {typed!r} was saved as {start}: "
              f"{json.dumps({k: course.get(k) for k in ('startDate', 'endDate')})}", flush=True)


def century(program_path, folder, log):
    today = datetime.date.today()
    # 52 years back lies on the same day, or on 28 February for a 29th.
    far = datetime.date(today.year - 52, today.month, min(today.day, 28 if today.month == 2 else 31))
    typed_far = f"{far.day:02}.{far.month:02}.{far.year}"
    start = today + datetime.timedelta(days=7)
    typed = f"{start.day}.{start.month}.{start.year}"
    refusal = "Start date cannot be more than five years before today."
    with harness.program_run(program_path, folder, log, 0, env=language("de_DE")) as run:
        program, store = run.program, run.store
        new_course(program)

        program.type("a start 52 years back", typed_far, replace=True, name="startDateField", **WINDOW)
        program.click("Create", name="createButton", **WINDOW)
        wait_for("the refusal of the start date, or the course saved",
                 lambda: alerts_in(log.name, refusal) or course_named(store, NEW_COURSE))
        if saved := course_named(store, NEW_COURSE):
            raise Failure(f"typed {typed_far!r}; the service holds the start date "
                          f"{datetime.datetime.fromtimestamp(saved.get('startDate', 0) / 1000)}")
        wait_for("the keys back in the refused start date", lambda: focused(program, "startDateField"))
        if program.texts(name="startDateField", **WINDOW) != [typed_far]:
            raise Failure(f"the refused start {typed_far!r} became {program.texts(name='startDateField')}")

        create_with_start(program, store, "a start a week on", typed, start)
        if alerts_in(log.name, refusal) != 1:
            raise Failure(f"the refusal showed {alerts_in(log.name, refusal)} times")
        print(f"e2e: in German, {typed_far!r} was refused as too far back and kept as typed; {typed!r} was saved "
              f"as {start}", flush=True)


def new_course_in_the_date_format(run, format_name, today_text, typed, start):
    """On an American English desktop whose date format is set apart: a new course's start shows today as the
    format writes it (today_text), typed is saved as start, and the name proposed for a quiz carries today as
    the format writes it too."""
    program, store = run.program, run.store
    new_course(program)
    shown = program.texts(name="startDateField", **WINDOW)
    if shown != [today_text]:
        raise Failure(f"the start date shows {shown} in a {format_name} date format")
    create_with_start(program, store, f"the start date as a {format_name} date", typed, start)
    print(f"e2e: an American English desktop with {format_name} dates showed the start as {shown[0]!r}, and "
          f"{typed!r} was saved as {start}", flush=True)
    wait_for("the course window to close", lambda: not program.widgets(name="TWCreateCourseWindow"))

    select_course(program, "activeCoursesTable", EDITED)
    program.click("the session button's pull-down", name="chooseSessionButton")
    program.wait_visible("the session pull-down's menu", name="sessionMenu")
    program.click_cell("Start Quizzing Session in the pull-down", 2, name="sessionMenu")
    program.wait_visible("the create-quiz form", name="TWCreateQuizzingSessionWindow")
    name = program.texts(name="quizNameField")
    if len(name) != 1 or not name[0].endswith(f" - {today_text}"):
        raise Failure(f"the proposed quiz name {name} does not carry today in the {format_name} date format")
    print(f"e2e: the quiz proposed is named {name[0]!r}", flush=True)


def split_date_format(program_path, folder, log):
    today = datetime.date.today()
    # The first day ahead that reads as another day month-first: its day 12 or less and not its month.
    start = next(day for day in (today + datetime.timedelta(days=n) for n in range(7, 90))
                 if day.day <= 12 and day.day != day.month)
    typed = f"{start.day:02}/{start.month:02}/{start.year}"
    env = {"LC_ALL": None, "LANGUAGE": None, "LANG": "en_US.UTF-8", "LC_TIME": "en_GB.UTF-8"}
    with harness.program_run(program_path, folder, log, 0, env=env) as run:
        # Today, day first as the date format writes it.
        today_text = f"{today.day:02}/{today.month:02}/{today.year}"
        new_course_in_the_date_format(run, "British", today_text, typed, start)


def iso_date_format(program_path, folder, log):
    today = datetime.date.today()
    start = today + datetime.timedelta(days=7)
    locales = os.path.join(folder, "locales")
    os.makedirs(locales, exist_ok=True)
    for code in ("en_US", "en_DK"):
        subprocess.run(["localedef", "-i", code, "-f", "UTF-8", os.path.join(locales, f"{code}.UTF-8")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = {"LC_ALL": None, "LANGUAGE": None, "LANG": "en_US.UTF-8", "LC_TIME": "en_DK.UTF-8", "LOCPATH": locales}
    with harness.program_run(program_path, folder, log, 0, env=env) as run:
        new_course_in_the_date_format(run, "ISO", today.isoformat(), start.isoformat(), start)


def alert_windows(program):
    return program.widgets(name=ALERT_WINDOW)


def quit_and_cancel(program_path, folder, log):
    today = datetime.date.today()
    mistyped = f"{today.day}.13.{today.year % 100:02}"
    with harness.program_run(program_path, folder, log, 0, env={**language("de_DE"),
                                                              "KELO_ALERTS_AUTO_ANSWER": None}) as run:
        program, store = run.program, run.store
        harness.sign_in(program)
        program.wait_visible("the dashboard", name="addCourseButton")
        select_course(program, "activeCoursesTable", EDITED)
        before = course_named(store, EDITED)
        program.click("the course panel's Edit button", name="editButton")
        program.wait_visible("the course window", name="TWCreateCourseWindow")
        program.type("a date that does not exist", mistyped, replace=True, name="endDateField", **WINDOW)

        # Ctrl+Q with the refused date still in its field: the quit's question, and no date alert over it.
        program.key("Ctrl+Q", "ctrl+q")
        program.wait_visible("the quit's question", name=ALERT_WINDOW)
        # The question has the keys once the date field has lost them: a date alert would be up by then.
        wait_for("the question to have the keys", lambda: len(alert_windows(program)) > 1 or program.ask(
            cmd="locate", text=STAY, within=ALERT_WINDOW, **BUTTON).get("focused"))
        shown = [" ".join(program.texts(within=ALERT_WINDOW, **{"class": "QLabel"}))]
        if len(alert_windows(program)) != 1 or "is not saved" not in shown[0]:
            raise Failure(f"Ctrl+Q with a refused date showed {len(alert_windows(program))} alerts: {shown}")
        program.click(STAY, text=STAY, within=ALERT_WINDOW, **BUTTON)
        wait_for("the question to go", lambda: not alert_windows(program))
        wait_for("the keys back in the refused end date", lambda: focused(program, "endDateField"))
        if program.texts(name="endDateField", **WINDOW) != [mistyped]:
            raise Failure(f"after {STAY} the end date shows {program.texts(name='endDateField')}, not {mistyped!r}")
        print(f"e2e: Ctrl+Q with {mistyped!r} refused in the end date asked once ({shown[0]!r}); {STAY} gave the "
              "keys back to the date as typed", flush=True)

        # Cancel cancels: the window closes without a date alert, and the course stays as it was.
        program.click("Cancel", name="cancelButton", **WINDOW)
        wait_for("the course window to close", lambda: not program.widgets(name="TWCreateCourseWindow"))
        if alert_windows(program) or course_named(store, EDITED) != before:
            raise Failure(f"Cancel with a refused date: alerts {alert_windows(program)}, the course "
                          f"{course_named(store, EDITED)}")
        print("e2e: Cancel with the refused date closed the window, asked nothing, and the course is as it was",
              flush=True)


def main():
    return harness.main_of_scenarios({"german": german, "hungarian": hungarian, "century": century, "split": split_date_format,
                                      "iso": iso_date_format,
                                      "quit": quit_and_cancel}, "german",
                                     "kelo-e2e-dates-", __doc__)


if __name__ == "__main__":
    sys.exit(main())
