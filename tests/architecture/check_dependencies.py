#!/usr/bin/env python3
"""Checks the dependency rules of docs/architecture.md against the sources' includes and the
CMake files. Prints each broken rule with its file and line; exits 1 if any."""

import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')

CLIENT_FOLDERS = ("core/", "records/", "service/", "realtime/", "websocket/")
FEATURES = ("session/", "results/", "quizzing/", "courses/", "dashboard/", "account/", "update/", "preferences/",
            "about/")
DESKTOP_FOLDERS = ("startup/", "frame/", "widgets/", "gallery/", "resources/") + FEATURES
WIDGET_HEADERS = re.compile(r"^(QtWidgets|QtSvg|QtSvgWidgets)/|^Q(Widget|Application|MainWindow|Dialog|Label|"
                            r"PushButton|MessageBox|LineEdit|TableView|ListView|Menu|MenuBar|Action|"
                            r"SvgRenderer|SvgWidget|ScrollArea|ComboBox|CheckBox|Layout|BoxLayout|"
                            r"VBoxLayout|HBoxLayout|GridLayout|Frame|StyledItemDelegate|HeaderView)>?$")

# What each feature may include of the other features (downward only).
FEATURE_MAY_USE = {
    "dashboard/": ("session/", "quizzing/", "courses/", "results/", "account/"),
    "session/": ("results/",),
    "quizzing/": ("results/",),
    "results/": (),
    "courses/": (),
    "account/": (),
    "update/": (),
    "preferences/": (),
    "about/": (),
}


def sources(folder):
    base = ROOT / folder
    if not base.is_dir():
        return []
    return sorted(p for p in base.rglob("*") if p.suffix in (".h", ".cpp") and "build" not in p.parts)


def includes(path):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def main():
    broken = []

    def forbid(folder, rule, bad):
        for path in sources(folder):
            for number, name in includes(path):
                if bad(path, name):
                    broken.append(f"{path.relative_to(ROOT)}:{number}: includes {name}: {rule}")

    forbid("VantryClient", "the client never includes Qt Widgets or Qt Svg",
           lambda p, n: WIDGET_HEADERS.search(n) is not None)
    forbid("VantryClient", "the client never includes the application",
           lambda p, n: n.startswith(DESKTOP_FOLDERS))
    forbid("Platform", "Platform never includes the client or the application",
           lambda p, n: n.startswith(CLIENT_FOLDERS + DESKTOP_FOLDERS))
    forbid("VantryDesktop/widgets", "widgets/ never includes a feature or the frame",
           lambda p, n: n.startswith(FEATURES + ("frame/",)))
    forbid("VantryDesktop/frame", "frame/ (the services every feature uses) never includes a feature or start-up",
           lambda p, n: n.startswith(FEATURES + ("startup/", "gallery/")))
    for feature in FEATURES:
        forbid("VantryDesktop/" + feature, f"{feature} never includes start-up (startup/)",
               lambda p, n: n.startswith("startup/"))
    for feature, allowed in FEATURE_MAY_USE.items():
        others = tuple(f for f in FEATURES if f != feature and f not in allowed)
        forbid("VantryDesktop/" + feature, f"{feature} never includes {', '.join(others)}",
               lambda p, n, others=others: n.startswith(others))

    def calls_gateway(path, name):
        if not name.endswith("KeloGateway.h"):
            return False
        relative = path.relative_to(ROOT).as_posix()
        return not (relative.startswith("Platform/gateway/") or path.name.startswith("GatewayMonitor"))
    for folder in ("VantryClient", "VantryDesktop", "Platform"):
        forbid(folder, "only the gateway port and the gateway monitor call the gateway", calls_gateway)

    for folder in ("VantryClient", "KeloGateway"):
        for path in sorted((ROOT / folder).rglob("CMakeLists.txt")):
            for number, line in enumerate(path.read_text().splitlines(), 1):
                if re.search(r"\b(Widgets|Svg)\b", line.split("#")[0]):
                    broken.append(f"{path.relative_to(ROOT)}:{number}: links Qt Widgets or Qt Svg")
            text = path.read_text()
            for lib in re.findall(r"\bplatform_(\w+)", text):
                if folder == "VantryClient" and lib not in ("dispatch", "plist"):
                    broken.append(f"{path.relative_to(ROOT)}: links platform_{lib}: the client links only "
                                  "dispatch and plist of Platform")
                if folder == "KeloGateway":
                    broken.append(f"{path.relative_to(ROOT)}: links platform_{lib}: the gateway links no Qt")

    for line in broken:
        print(line)
    print(f"{'broken' if broken else 'kept'}: {len(broken)} dependency rule violation(s)")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
