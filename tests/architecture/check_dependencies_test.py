#!/usr/bin/python3
"""The dependency check on small source trees: for each rule, a tree that breaks it once fails the
check naming the rule, and the same tree without the break passes.

A case is a rule (a distinctive part of its text), the files of a tree that keeps it and the files
that, written over or beside them, break it once. Add a rule's case to CASES.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest
from dataclasses import dataclass, field

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE / "check_dependencies.py"
sys.path.insert(0, str(HERE))
import check_dependencies  # noqa: E402


@dataclass
class Case:
    rule: str
    kept: dict
    broken: dict
    # The check's lists of waiting and outside names for this tree (empty unless a case sets them).
    waiting: dict = field(default_factory=dict)
    outside: dict = field(default_factory=dict)
    # The check's list of drawing files that may use float for this tree (empty unless a case sets it).
    drawing: dict = field(default_factory=dict)


def header(*lines):
    return "#pragma once\n" + "".join(line + "\n" for line in lines)


def names(**constants):
    """A header defining notification names: names(kFooNotification="foo")."""
    return header(*(f'inline constexpr char {name}[] = "{value}";' for name, value in constants.items()))


def source(*lines, includes=()):
    return "".join(f'#include "{name}"\n' for name in includes) + "\n" + "".join(line + "\n" for line in lines)


POST = 'void Poster::run() {{ NotificationCenter::defaultCenter().post(QString::fromLatin1({0}), this); }}'
OBSERVE = ('void Watcher::start() {{ NotificationCenter::defaultCenter().addObserver(this, '
           'QString::fromLatin1({0}), nullptr, [](const Notification &) {{}}); }}')

# A name posted by the session and observed by the dashboard: the base of the notification cases.
SESSION_NEWS = {
    "VantryDesktop/session/SessionNews.h": names(kSessionNewsNotification="sessionNews"),
    "VantryDesktop/session/Poster.cpp": source(POST.format("kSessionNewsNotification"),
                                               includes=["session/SessionNews.h"]),
    "VantryDesktop/dashboard/Watcher.cpp": source(OBSERVE.format("kSessionNewsNotification"),
                                                  includes=["session/SessionNews.h"]),
}

CASES = [
    # ---- Includes and links ----
    Case("production code never includes the tests' doubles or support",
         {"VantryDesktop/session/A.cpp": source(includes=["alerts/AlertPresenter.h"])},
         {"VantryDesktop/session/A.cpp": source(includes=["doubles/ScriptedAlertPresenter.h"])}),
    Case("production code never includes the tests' doubles or support",
         {"Platform/CMakeLists.txt": "target_link_libraries(platform_alerts PUBLIC Qt6::Core)\n"},
         {"Platform/CMakeLists.txt": "target_link_libraries(platform_alerts PUBLIC kelo_test_doubles)\n"}),
    Case("only start-up calls TWDependencyResolver::sharedInstance()",
         {"VantryDesktop/startup/A.cpp": source("void f() { TWDependencyResolver::sharedInstance(); }"),
          "VantryDesktop/results/B.cpp": source("void g(TWDependencyResolver &resolver) { use(resolver); }")},
         {"VantryDesktop/results/B.cpp": source("void g() { use(TWDependencyResolver::sharedInstance()); }")}),
    Case("the client never includes Qt Widgets or Qt Svg",
         {"VantryClient/core/A.cpp": source(includes=["QString"])},
         {"VantryClient/core/A.cpp": source(includes=["QWidget"])}),
    Case("the client never includes the application",
         {"VantryClient/core/A.cpp": source(includes=["core/B.h"])},
         {"VantryClient/core/A.cpp": source(includes=["session/B.h"])}),
    Case("Shared/ includes only the standard library, the system's headers and itself",
         {"Shared/retry/A.h": source(includes=["retry/B.h", "chrono", "random"])},
         {"Shared/retry/A.h": source(includes=["QtGlobal"])}),
    Case("Shared/ includes only the standard library, the system's headers and itself",
         {"Shared/files/A.h": source(includes=["files/B.h", "string", "unistd.h", "sys/stat.h"])},
         {"Shared/retry/A.h": source(includes=["Poco/Thread.h"])}),
    Case("Platform never includes the client or the application",
         {"Platform/dispatch/A.cpp": source(includes=["dispatch/B.h"])},
         {"Platform/dispatch/A.cpp": source(includes=["records/B.h"])}),
    Case("widgets/ never includes a feature or the frame",
         {"VantryDesktop/widgets/A.cpp": source(includes=["widgets/B.h"])},
         {"VantryDesktop/widgets/A.cpp": source(includes=["frame/B.h"])}),
    Case("frame/ (the services every feature uses) never includes a feature or start-up",
         {"VantryDesktop/frame/A.cpp": source(includes=["widgets/B.h"])},
         {"VantryDesktop/frame/A.cpp": source(includes=["startup/TWAppDelegate.h"])}),
    Case("frame/ (the services every feature uses) never includes a feature or start-up",
         {"VantryDesktop/frame/A.cpp": source(includes=["frame/B.h"])},
         {"VantryDesktop/frame/A.cpp": source(includes=["dashboard/B.h"])}),
    Case("session/ never includes start-up (startup/)",
         {"VantryDesktop/session/A.cpp": source(includes=["frame/ApplicationNotifications.h"])},
         {"VantryDesktop/session/A.cpp": source(includes=["startup/StartUpWindows.h"])}),
    Case("courses/ never includes session/",
         {"VantryDesktop/courses/A.cpp": source(includes=["courses/B.h"])},
         {"VantryDesktop/courses/A.cpp": source(includes=["session/toolbar/MasterToolbarWindow.h"])}),
    Case("session/ never includes",
         {"VantryDesktop/session/A.cpp": source(includes=["results/B.h"])},
         {"VantryDesktop/session/A.cpp": source(includes=["dashboard/B.h"])}),
    Case("only the gateway port and the gateway monitor call the gateway",
         {"VantryDesktop/frame/GatewayMonitor.cpp": source(includes=["KeloGateway.h"])},
         {"VantryDesktop/session/Toolbar.cpp": source(includes=["KeloGateway.h"])}),
    Case("links Qt Widgets or Qt Svg",
         {"VantryClient/CMakeLists.txt": "target_link_libraries(vantry_core Qt6::Core)\n"},
         {"VantryClient/CMakeLists.txt": "target_link_libraries(vantry_core Qt6::Widgets)\n"}),
    Case("the client links only dispatch and plist of Platform",
         {"VantryClient/CMakeLists.txt": "target_link_libraries(vantry_core platform_dispatch)\n"},
         {"VantryClient/CMakeLists.txt": "target_link_libraries(vantry_core platform_alerts)\n"}),
    Case("the gateway links no Qt",
         {"KeloGateway/CMakeLists.txt": "target_link_libraries(KeloGateway Poco::Net)\n"},
         {"KeloGateway/CMakeLists.txt": "target_link_libraries(KeloGateway platform_dispatch)\n"}),

    # ---- Single precision ----
    Case("the instructor's numbers never pass through single precision",
         {"VantryClient/records/KeloSessionV2.h": header("double m_defaultPointsPerQuestion = 0; // not a float")},
         {"VantryClient/records/KeloSessionV2.h": header("float m_defaultPointsPerQuestion = 0;")}),
    Case("the instructor's numbers never pass through single precision",
         {"VantryClient/records/KeloSessionV2.cpp": source('s->m_points = d->value(u"points").toDouble();',
                                                           'const char *text = "toFloat(1.5f)";')},
         {"VantryClient/records/KeloSessionV2.cpp": source('s->m_points = d->value(u"points").toFloat();')}),
    Case("the instructor's numbers never pass through single precision",
         {"VantryDesktop/quizzing/model/Model.cpp": source("quiz->setPointsPerQuestion(2.5);",
                                                           "const QColor c = QColor::fromRgbF(0.93f, 0.93f, 0.93f);",
                                                           "const int offset = 0x1f;")},
         {"VantryDesktop/quizzing/model/Model.cpp": source("quiz->setPointsPerQuestion(1.1f);")}),
    Case("the instructor's numbers never pass through single precision",
         {"VantryDesktop/widgets/TWColor.cpp": source("float red = 0.5f;")},
         {"VantryDesktop/widgets/TWColor.cpp": source("float red = 0.5f;"),
          "VantryDesktop/results/ResponsesAdapter.cpp": source("if (kind == JsonValue::Kind::Float) {}")},
         drawing={"VantryDesktop/widgets/TWColor.cpp": "colour components"}),
    Case("the list of drawing files that may use float is current",
         {"VantryDesktop/widgets/TWColor.cpp": source("float red = 0.5f;"),
          "VantryDesktop/widgets/TWScreen.cpp": source("float maxHeight = 0;")},
         {"VantryDesktop/widgets/TWScreen.cpp": source("double maxHeight = 0;")},
         drawing={"VantryDesktop/widgets/TWColor.cpp": "colour components",
                  "VantryDesktop/widgets/TWScreen.cpp": "the screens' frames"}),

    # ---- Notifications ----
    # A second constant of the same name, in a feature that may not include the poster's header.
    Case("a notification name is defined once", SESSION_NEWS,
         {"VantryDesktop/courses/Copy.h": names(kCopyOfSessionNewsNotification="sessionNews")}),
    # The name written out where it is observed.
    Case("a notification name is defined once", SESSION_NEWS,
         {"VantryDesktop/dashboard/Watcher.cpp": source(OBSERVE.format('"sessionNews"'))}),
    # Written out in a list of names that a loop registers.
    Case("a notification name is defined once", SESSION_NEWS,
         {"VantryDesktop/dashboard/Watcher.cpp": source(
             "void Watcher::start() {",
             '    for (const char *name : { "sessionNews" })',
             "        NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), nullptr,",
             "            [](const Notification &) {});",
             "}")}),
    Case("a notification posted is observed", SESSION_NEWS,
         {"VantryDesktop/dashboard/Watcher.cpp": source("void Watcher::start() {}")}),
    # Posted only by a gallery registration, which stages a window as a test would.
    Case("a notification observed is posted", SESSION_NEWS,
         {"VantryDesktop/session/Poster.cpp": source("void Poster::run() {}"),
          "VantryDesktop/session/SessionScreens.cpp": source(POST.format("kSessionNewsNotification"))}),
    # Defined and never used.
    Case("a notification posted is observed", SESSION_NEWS,
         {"VantryDesktop/session/SessionNews.h": names(kSessionNewsNotification="sessionNews",
                                                       kUnusedNotification="unused")}),
    # Posted through a helper whose body the check follows, observed through a local lambda.
    Case("a notification observed is posted",
         {**SESSION_NEWS,
          "VantryDesktop/session/Poster.cpp": source(
              "void Poster::announce(const char *name) {",
              "    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this);",
              "}",
              "void Poster::run() { announce(kSessionNewsNotification); }"),
          "VantryDesktop/dashboard/Watcher.cpp": source(
              "void Watcher::start() {",
              "    const auto observe = [this](const char *name) {",
              "        NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), nullptr,",
              "            [](const Notification &) {});",
              "    };",
              "    observe(kSessionNewsNotification);",
              "}")},
         {"VantryDesktop/session/Poster.cpp": source(
             "void Poster::announce(const char *name) {",
             "    NotificationCenter::defaultCenter().removeObserver(this, QString::fromLatin1(name));",
             "}",
             "void Poster::run() { announce(kSessionNewsNotification); }")}),
    # Handed out by a model's accessor, turned into a string by a helper of the file.
    Case("a notification observed is posted",
         {"VantryDesktop/about/AboutModel.h": names(kLinkWasPressedNotification="linkWasPressed"),
          "VantryDesktop/about/AboutModel.cpp": source(
              "QString AboutModel::linkNotificationName() const",
              "{",
              "    return QString::fromLatin1(kLinkWasPressedNotification);",
              "}"),
          "VantryDesktop/about/AboutView.cpp": source(
              "void AboutView::linkWasPressed() {",
              "    NotificationCenter::defaultCenter().post(m_model->linkNotificationName(), this);",
              "}"),
          "VantryDesktop/about/AboutWindow.cpp": source(
              "QString latin1(const char *text) { return QString::fromLatin1(text); }",
              "void AboutWindow::start() {",
              "    NotificationCenter::defaultCenter().addObserver(this, m_model->linkNotificationName(),",
              "        m_view, [](const Notification &) {});",
              "    NotificationCenter::defaultCenter().removeObserver(this, latin1(kLinkWasPressedNotification));",
              "}")},
         {"VantryDesktop/about/AboutView.cpp": source("void AboutView::linkWasPressed() {}")}),
    Case("a notification name is posted or observed in a way the check can follow", SESSION_NEWS,
         {"VantryDesktop/session/Poster.cpp": source(
             "void Poster::run() {",
             "    const char *names[] = { kSessionNewsNotification };",
             "    NotificationCenter::defaultCenter().post(QString::fromLatin1(names[0]), this);",
             "}")}),
    # A name waiting for a window that has now landed: it is posted and observed.
    Case("the lists of waiting and outside notification names are current",
         {k: v for k, v in SESSION_NEWS.items() if k != "VantryDesktop/dashboard/Watcher.cpp"},
         {"VantryDesktop/dashboard/Watcher.cpp": SESSION_NEWS["VantryDesktop/dashboard/Watcher.cpp"]},
         waiting={"sessionNews": "observed by the dashboard's window, not built yet"}),
    # A listed name that is no longer defined.
    Case("the lists of waiting and outside notification names are current",
         {"Platform/reachability/Reachability.h": names(kReachabilityChangedNotification="reachabilityChanged"),
          "Platform/reachability/Reachability.cpp": source(POST.format("kReachabilityChangedNotification"))},
         {"Platform/reachability/Reachability.h": header(), "Platform/reachability/Reachability.cpp": source()},
         outside={"reachabilityChanged": "the monitor's own announcement"}),
]


def write(root, files):
    for relative, text in files.items():
        path = pathlib.Path(root) / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class DependencyCheckTest(unittest.TestCase):
    def test_each_rule_fails_on_one_break_and_passes_without_it(self):
        for case in CASES:
            with self.subTest(rule=case.rule, broken=sorted(case.broken)), tempfile.TemporaryDirectory() as root:
                write(root, case.kept)
                kept = check_dependencies.violations(root, case.waiting, case.outside, case.drawing)
                self.assertEqual(kept, [], "the tree that keeps the rule")
                write(root, case.broken)
                broken = check_dependencies.violations(root, case.waiting, case.outside, case.drawing)
                self.assertTrue(any(case.rule in line for line in broken), broken)

    # The command prints each break with its place and fails (the real tree passing is the check's own
    # test); a tree of its own trips over the real lists, whose names it does not define.
    def test_the_command_prints_each_break_and_fails(self):
        with tempfile.TemporaryDirectory() as root:
            write(root, {"VantryDesktop/courses/A.cpp": source(includes=["startup/TWAppDelegate.h"])})
            run = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stdout)
            self.assertIn("VantryDesktop/courses/A.cpp:1: includes startup/TWAppDelegate.h: courses/ never "
                          "includes start-up (startup/)", run.stdout)


if __name__ == "__main__":
    unittest.main()
