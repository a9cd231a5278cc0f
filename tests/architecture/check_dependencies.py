#!/usr/bin/env python3
"""Checks the dependency rules of docs/architecture.md against the sources' includes, the CMake files
and the notifications posted and observed, and that the instructor's numbers never pass through single
precision. Prints each broken rule with its file and line; exits 1 if any.
Usage: check_dependencies.py [source root]"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')

CLIENT_FOLDERS = ("core/", "records/", "service/", "realtime/", "websocket/")
SHARED_FOLDERS = ("retry/", "files/")
FEATURES = ("session/", "results/", "quizzing/", "courses/", "dashboard/", "account/", "update/", "preferences/",
            "about/", "live/")
DESKTOP_FOLDERS = ("startup/", "frame/", "widgets/", "gallery/", "resources/") + FEATURES
WIDGET_HEADERS = re.compile(r"^(QtWidgets|QtSvg|QtSvgWidgets)/|^Q(Widget|Application|MainWindow|Dialog|Label|"
                            r"PushButton|MessageBox|LineEdit|TableView|ListView|Menu|MenuBar|Action|"
                            r"SvgRenderer|SvgWidget|ScrollArea|ComboBox|CheckBox|Layout|BoxLayout|"
                            r"VBoxLayout|HBoxLayout|GridLayout|Frame|StyledItemDelegate|HeaderView)>?$")

# What each feature may include of the other features (downward only).
FEATURE_MAY_USE = {
    "dashboard/": ("session/", "quizzing/", "courses/", "results/", "account/", "live/"),
    "session/": ("results/", "live/"),
    "quizzing/": ("results/", "live/"),
    "results/": (),
    "courses/": (),
    "account/": (),
    "update/": (),
    "preferences/": (),
    "about/": (),
    "live/": (),
}


def sources(root, folder):
    base = root / folder
    if not base.is_dir():
        return []
    return sorted(p for p in base.rglob("*")
                  if p.suffix in (".h", ".cpp") and "build" not in p.relative_to(root).parts)


def includes(path):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def include_violations(root):
    broken = []

    def forbid(folder, rule, bad):
        for path in sources(root, folder):
            for number, name in includes(path):
                if bad(path, name):
                    broken.append(f"{path.relative_to(root)}:{number}: includes {name}: {rule}")

    forbid("VantryClient", "the client never includes Qt Widgets or Qt Svg",
           lambda p, n: WIDGET_HEADERS.search(n) is not None)
    forbid("VantryClient", "the client never includes the application",
           lambda p, n: n.startswith(DESKTOP_FOLDERS))
    forbid("Platform", "Platform never includes the client or the application",
           lambda p, n: n.startswith(CLIENT_FOLDERS + DESKTOP_FOLDERS))
    # Standard C++ and the system's calls alone: its own headers ("retry/...", "files/..."), the standard
    # library's (no dot, no folder) and the system's C headers ("unistd.h", "sys/stat.h").
    forbid("Shared", "Shared/ includes only the standard library, the system's headers and itself (no Qt, no Poco, "
           "no other folder)",
           lambda p, n: not (n.startswith(SHARED_FOLDERS) or re.fullmatch(r"[a-z_]+|(sys/)?[a-z_]+\.h", n)))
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
        relative = path.relative_to(root).as_posix()
        return not (relative.startswith("Platform/gateway/") or path.name.startswith("GatewayMonitor"))
    for folder in ("VantryClient", "VantryDesktop", "Platform"):
        forbid(folder, "only the gateway port and the gateway monitor call the gateway", calls_gateway)

    for folder in ("VantryClient", "VantryDesktop", "Platform", "KeloGateway"):
        forbid(folder, "production code never includes the tests' doubles or support",
               lambda p, n: n.startswith(("doubles/", "tests/")) or "/tests/" in n or n.startswith("../"))
        for path in sorted((root / folder).rglob("CMakeLists.txt")):
            for number, line in enumerate(path.read_text().splitlines(), 1):
                if re.search(r"\bkelo_(test_doubles|test_support|desktop_test_support)\b", line.split("#")[0]):
                    broken.append(f"{path.relative_to(root)}:{number}: links a test library: production code "
                                  "never includes the tests' doubles or support")

    # The resolver is handed in; only start-up looks the application's one up.
    lookup = re.compile(r"\bTWDependencyResolver::sharedInstance\s*\(")
    for path in sources(root, "VantryDesktop"):
        relative = path.relative_to(root).as_posix()
        if relative.startswith("VantryDesktop/startup/") or path.stem == "TWDependencyResolver":
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if lookup.search(line.split("//")[0]):
                broken.append(f"{relative}:{number}: looks the resolver up: the resolver is handed in; "
                              "only start-up calls TWDependencyResolver::sharedInstance()")

    for folder in ("VantryClient", "KeloGateway"):
        for path in sorted((root / folder).rglob("CMakeLists.txt")):
            for number, line in enumerate(path.read_text().splitlines(), 1):
                if re.search(r"\b(Widgets|Svg)\b", line.split("#")[0]):
                    broken.append(f"{path.relative_to(root)}:{number}: links Qt Widgets or Qt Svg")
            text = path.read_text()
            for lib in re.findall(r"\bplatform_(\w+)", text):
                if folder == "VantryClient" and lib not in ("dispatch", "plist"):
                    broken.append(f"{path.relative_to(root)}: links platform_{lib}: the client links only "
                                  "dispatch and plist of Platform")
                if folder == "KeloGateway":
                    broken.append(f"{path.relative_to(root)}: links platform_{lib}: the gateway links no Qt")

    return broken


# ---- Notifications ----
#
# Names are k<Name>Notification constants (`inline constexpr char kXNotification[] = "name";`). A use of a
# constant is a post or an observation by the call it is handed to: post...(...) posts, addObserver(...)
# and observe...(...) observe, removeObserver(...) does neither. A name handed to a helper of the same
# file counts as what the helper's body does with it; a name in the list of a range-for counts as what
# the loop's body does; a name stored in a local counts as what the later call taking the local does.
# Anything else cannot be told apart and is reported, so that the check never guesses.

NOTIFICATION_FOLDERS = ("VantryDesktop", "Platform")
STRING_CONSTANT = re.compile(r'\bconstexpr\s+char\s+(k\w+)\s*\[\s*\]\s*=\s*"((?:[^"\\\n]|\\.)*)"\s*;')
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Calls that only turn the constant into the centre's string type.
NAME_WRAPPERS = ("fromLatin1", "fromUtf8", "key", "QString", "QStringLiteral", "QLatin1String",
                 "QLatin1StringView", "QByteArray")
POSTING = re.compile(r"^post")
OBSERVING = re.compile(r"^(addObserver|observe)")
REMOVING = re.compile(r"^removeObserver")
NOTIFICATION_CALL = re.compile(r"(?<![\w])(post\w*|addObserver|observe\w*|removeObserver)\s*\(")

RULE_DEFINED_ONCE = "a notification name is defined once"
RULE_POSTED_OBSERVED = "a notification posted is observed"
RULE_OBSERVED_POSTED = "a notification observed is posted"
RULE_TELLABLE = "a notification name is posted or observed in a way the check can follow"
RULE_LISTS = "the lists of waiting and outside notification names are current"

# Names waiting for a window still to be built, each saying what will post or observe it; a name leaves
# the list when that lands (the check says so once the name is both posted and observed). Every window is
# built, so none waits.
WAITING_NOTIFICATIONS = {}

# Names whose other side is not in the application: each says who it is. They stay posted because their
# poster announces them so; nothing is wired to them here.
OUTSIDE_NOTIFICATIONS = {
    "kReachabilityChangedNotification": "the reachability monitor's own announcement; the application asks the "
                                        "monitor instead (TWReachability)",
    "sessionScoreSettingsDidLoad": "the polling session model's announcement; only its tests listen",
    "sessionScoreSettingsDidFailToLoad": "the polling session model's announcement; only its tests listen",
}


def strip_comments(text):
    """The text with comments blanked (newlines kept, so positions and line numbers hold) and string
    literals left as they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def skip_literal_backward(text, i):
    """The position of the quote that opens the literal whose closing quote is at i."""
    j = i - 1
    while j >= 0 and text[j] != '"':
        j -= 1
    return j


def matching_forward(text, i):
    """The position of the bracket closing the one opened at i."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = [pairs[text[i]]]
    j = i + 1
    while j < len(text) and stack:
        c = text[j]
        if c == '"':
            j = text.find('"', j + 1)
            while j > 0 and text[j - 1] == "\\":
                j = text.find('"', j + 1)
            if j < 0:
                return len(text)
        elif c in pairs:
            stack.append(pairs[c])
        elif c in ")]}":
            stack.pop()
        j += 1
    return j - 1


def opener(text, pos):
    """The innermost bracket around pos that is still open, as (position, character), or the end of the
    statement before pos as (position, ';')."""
    depth = 0
    i = pos - 1
    while i >= 0:
        c = text[i]
        if c == '"':
            i = skip_literal_backward(text, i)
        elif c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                return i, c
            depth -= 1
        elif c == ";" and depth == 0:
            return i, ";"
        i -= 1
    return -1, ";"


def callee_before(text, i):
    """The name called with the parenthesis at i (its last component), or ''."""
    match = re.search(r"([A-Za-z_]\w*)\s*(<[^<>()]*>)?\s*$", text[:i])
    return match.group(1) if match else ""


def is_braced_list(text, brace):
    before = text[:brace].rstrip()
    return before.endswith(("=", ",", "(", "{", ":", "return")) or not before


def helper_body(text, name):
    """The body of the function or lambda called name defined in text, or None."""
    signature = r"\s*\([^;{}]*\)\s*(?:const\s*)?(?:override\s*)?(?:noexcept\s*)?\{"
    # A member defined out of class first, then a local lambda, then any function of that name.
    for pattern in (rf"::{name}{signature}",
                    rf"\b{name}\s*=\s*\[[^\]]*\]\s*\([^)]*\)\s*(?:mutable\s*)?(?:->\s*[\w:<>]+\s*)?\{{",
                    rf"^[ \t]*(?:static\s+)?[\w:<>*& ]+\b{name}{signature}"):
        for match in re.finditer(pattern, text, re.MULTILINE):
            start = match.end() - 1
            return text[start:matching_forward(text, start) + 1]
    return None


def kinds_in(body):
    kinds = set()
    for match in NOTIFICATION_CALL.finditer(body):
        callee = match.group(1)
        if POSTING.match(callee):
            kinds.add("post")
        elif OBSERVING.match(callee):
            kinds.add("observe")
        elif REMOVING.match(callee):
            kinds.add("remove")
    if len(kinds) > 1:
        kinds.discard("remove")
    return kinds


def use_kind(text, pos, depth=0):
    """What the name at pos does: 'post', 'observe', 'remove', or None when it cannot be told."""
    if depth > 3:
        return None
    while True:
        at, bracket = opener(text, pos)
        if bracket == "(":
            callee = callee_before(text, at)
            if callee in NAME_WRAPPERS:
                pos = at
                continue
            if POSTING.match(callee):
                return "post"
            if REMOVING.match(callee):
                return "remove"
            if OBSERVING.match(callee):
                return "observe"
            if callee in ("for", "if", "while", "switch", ""):
                return None
            body = helper_body(text, callee)
            if body is None:
                return None
            kinds = kinds_in(body)
            if not kinds:
                # A helper of this file that posts and observes nothing only turns the name into a
                # string: what counts is the call it is handed to.
                pos = at
                continue
            return kinds.pop() if len(kinds) == 1 else None
        if bracket == "{" and is_braced_list(text, at):
            list_end = matching_forward(text, at)
            loop_at, loop_bracket = opener(text, at)
            if loop_bracket != "(" or callee_before(text, loop_at) != "for":
                return None
            variable = re.search(r"(\w+)\s*:\s*$", text[loop_at:at])
            body_start = matching_forward(text, loop_at) + 1
            while body_start < len(text) and text[body_start].isspace():
                body_start += 1
            if body_start <= list_end or variable is None:
                return None
            if text[body_start] == "{":
                body_end = matching_forward(text, body_start)
            else:
                body_end = text.find(";", body_start)
            return kind_of_variable(text, variable.group(1), body_start, body_end, depth)
        if bracket in ";{":
            statement = text[at + 1:pos]
            assigned = re.search(r"(\w+)\s*=[^=]", statement)
            if assigned is None:
                return None
            end = text.find(";", pos)
            scope_at, _ = opener(text, at + 1) if bracket == ";" else (at, "{")
            while bracket == ";" and scope_at >= 0 and text[scope_at] != "{":
                scope_at, _ = opener(text, scope_at)
            scope_end = matching_forward(text, scope_at) if scope_at >= 0 else len(text)
            return kind_of_variable(text, assigned.group(1), end, scope_end, depth)
        return None


def accessor_of(text, pos):
    """The name of the function whose whole body returns the name at pos (the name handed out by a
    model's accessor), or None."""
    at, bracket = opener(text, pos)
    while bracket == "(" and callee_before(text, at) in NAME_WRAPPERS:
        pos = at
        at, bracket = opener(text, pos)
    if bracket != "{" or not re.match(r"\s*return\b", text[at + 1:pos]):
        return None
    signature = re.search(r"([A-Za-z_]\w*)\s*\(\s*\)\s*(?:const\s*)?(?:override\s*)?(?:noexcept\s*)?$", text[:at])
    if signature is None or signature.group(1) in ("if", "for", "while", "switch", "return"):
        return None
    return signature.group(1)


def accessor_calls(files, accessor):
    """Each call of accessor in files, as (file, position of the call)."""
    for relative, text in files.items():
        for match in re.finditer(rf"(?:->|\.)\s*{accessor}\s*\(\s*\)", text):
            yield relative, match.start()


def kind_of_variable(text, variable, start, end, depth):
    """What the calls taking variable between start and end do with it (tests of it do nothing)."""
    kinds = set()
    for match in re.finditer(rf"\b{variable}\b", text[start:end]):
        kinds.add(use_kind(text, start + match.start(), depth + 1))
    kinds.discard(None)
    if len(kinds) > 1:
        kinds.discard("remove")
    return kinds.pop() if len(kinds) == 1 else None


def counts_as_application(relative):
    """Screen-gallery registrations stage a window as a test would: their posts are not the
    application's."""
    return not (relative.startswith("VantryDesktop/gallery/") or relative.endswith("Screens.cpp"))


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def notification_violations(root, waiting, outside):
    broken = []
    files = {}
    for folder in NOTIFICATION_FOLDERS:
        for path in sources(root, folder):
            files[path.relative_to(root).as_posix()] = strip_comments(path.read_text(errors="replace"))

    constants = {}  # constant name -> [(value, where)]
    spans = {}  # file -> [(start, end)] of its constant definitions
    for relative, text in files.items():
        for match in STRING_CONSTANT.finditer(text):
            where = f"{relative}:{line_of(text, match.start())}"
            constants.setdefault(match.group(1), []).append((match.group(2), where))
            spans.setdefault(relative, []).append(match.span())

    def in_definition(relative, pos):
        return any(start <= pos < end for start, end in spans.get(relative, ()))

    names = {c for c in constants if c.endswith("Notification")}

    definitions = {}  # value -> [where]
    uses = []  # (value, kind, where, file)
    for constant, defined in constants.items():
        if constant in names:
            for value, where in defined:
                definitions.setdefault(value, []).append(where)
    for constant, defined in constants.items():
        if constant not in names:
            for value, where in defined:
                if value in definitions:
                    definitions[value].append(where)
    for relative, text in files.items():
        for match in STRING_LITERAL.finditer(text):
            if match.group(1) in definitions and not in_definition(relative, match.start()):
                at, bracket = opener(text, match.start())
                kind = use_kind(text, match.start())
                if kind is not None or (bracket == "{" and is_braced_list(text, at)):
                    where = f"{relative}:{line_of(text, match.start())}"
                    definitions[match.group(1)].append(where + " (written out)")
                    uses.append((match.group(1), kind, where, relative))
    for value, places in sorted(definitions.items()):
        if len(places) > 1:
            broken.append(f"{places[1]}: \"{value}\" is also defined at {', '.join(places[:1] + places[2:])}: "
                          f"{RULE_DEFINED_ONCE}")

    pattern = re.compile(r"\b(" + "|".join(sorted(names)) + r")\b") if names else None
    for relative, text in files.items():
        for match in (pattern.finditer(text) if pattern else ()):
            if in_definition(relative, match.start()):
                continue
            where = f"{relative}:{line_of(text, match.start())}"
            kind = use_kind(text, match.start())
            accessor = accessor_of(text, match.start()) if kind is None else None
            # A name handed out by an accessor counts as what each caller does with it.
            places = [(relative, where, kind)] if accessor is None else [
                (caller, f"{caller}:{line_of(files[caller], at)}", use_kind(files[caller], at))
                for caller, at in accessor_calls(files, accessor)]
            for place_file, place, place_kind in places or [(relative, where, None)]:
                if place_kind is None:
                    broken.append(f"{place}: cannot tell whether {match.group(1)} is posted or observed here: "
                                  f"{RULE_TELLABLE}")
                for value, _ in constants[match.group(1)]:
                    uses.append((value, place_kind, place, place_file))
    posted, observed = {}, {}
    for value, kind, where, relative in uses:
        if kind in ("post", "observe") and counts_as_application(relative):
            (posted if kind == "post" else observed).setdefault(value, []).append(where)

    for value in sorted(definitions):
        where = definitions[value][0]
        if value in waiting or value in outside:
            if value in posted and value in observed:
                broken.append(f"{where}: \"{value}\" is now posted and observed: take it off the list: {RULE_LISTS}")
            continue
        if value in posted and value not in observed:
            broken.append(f"{posted[value][0]}: \"{value}\" is posted and never observed: {RULE_POSTED_OBSERVED}")
        if value in observed and value not in posted:
            broken.append(f"{observed[value][0]}: \"{value}\" is observed and never posted: {RULE_OBSERVED_POSTED}")
        if value not in posted and value not in observed:
            broken.append(f"{where}: \"{value}\" is neither posted nor observed: {RULE_POSTED_OBSERVED}")
    for value in sorted(set(waiting) | set(outside)):
        if value in waiting and value in outside:
            broken.append(f"\"{value}\" is both waiting and outside: {RULE_LISTS}")
        if value not in definitions:
            broken.append(f"\"{value}\" is listed but no longer defined: {RULE_LISTS}")
    return broken


# ---- Single precision ----
#
# The instructor's numbers (points, scores, totals, times) reach the service as they were typed: 1.1 stays 1.1 on
# its way from a field through the records and the JSON bridge and back. A `float` anywhere on that way turns it
# into 1.100000023841858, so the client and the application hold no `float`, read nothing with toFloat() and
# write no single-precision literal, except in the drawing code below, whose numbers are pixels, fractions of a
# bar or colour components and never the instructor's. Colours (fromRgbF, setAlphaF) take literals anywhere.

RULE_NO_FLOAT = "the instructor's numbers never pass through single precision (float only in drawing code)"
RULE_DRAWING_LIST = "the list of drawing files that may use float is current"
FLOAT_FOLDERS = ("VantryClient", "VantryDesktop")
SINGLE_PRECISION = re.compile(r"\bfloat\b|\btoFloat\s*\(|\bKind::Float\b|"
                              r"(?<![\w.])(?:\d+\.\d*|\.\d+|\d+(?=[eE]))(?:[eE][+-]?\d+)?[fF]\b")
COLOUR_CALL = re.compile(r"\b(fromRgbF|setAlphaF|setRgbF)\s*\(")

# Each file that may use float, with what its single-precision numbers are.
DRAWING_FILES = {
    "VantryDesktop/results/graph/TWGraphViewBarChartRenderer.h": "bar widths and the bars' animated heights",
    "VantryDesktop/results/graph/TWGraphViewBarChartRenderer.cpp": "bar widths and the bars' animated heights",
    "VantryDesktop/results/window/TWResultsWindowController.h": "the thumbnails' aspect ratio",
    "VantryDesktop/results/window/TWResultsWindowController.cpp": "thumbnail heights and an overlay's alpha",
    "VantryDesktop/widgets/TWImageView.cpp": "an image's frame fitted into its view",
    "VantryDesktop/widgets/TWScreen.h": "the screens' frames",
    "VantryDesktop/widgets/TWScreen.cpp": "the screens' frames",
    "VantryDesktop/widgets/TWColor.cpp": "colour components",
    "VantryDesktop/widgets/TWSpinningProgressIndicator.cpp": "the spokes' alpha",
}


def single_precision_violations(root, drawing):
    broken = []
    using = set()
    for folder in FLOAT_FOLDERS:
        for path in sources(root, folder):
            relative = path.relative_to(root).as_posix()
            text = STRING_LITERAL.sub(lambda m: '"' + " " * (len(m.group(0)) - 2) + '"',
                                      strip_comments(path.read_text(errors="replace")))
            for number, line in enumerate(text.splitlines(), 1):
                for match in SINGLE_PRECISION.finditer(line):
                    literal = match.group(0)[0].isdigit() or match.group(0)[0] == "."
                    if literal and COLOUR_CALL.search(line):
                        continue
                    using.add(relative)
                    if relative not in drawing:
                        broken.append(f"{relative}:{number}: {match.group(0).strip()}: {RULE_NO_FLOAT}")
    for relative in sorted(set(drawing) - using):
        broken.append(f"{relative}: listed, but holds no float: {RULE_DRAWING_LIST}")
    return broken


def violations(root, waiting=None, outside=None, drawing=None):
    """Every broken rule under root, one line each."""
    root = pathlib.Path(root)
    return include_violations(root) + notification_violations(
        root, WAITING_NOTIFICATIONS if waiting is None else waiting,
        OUTSIDE_NOTIFICATIONS if outside is None else outside) + single_precision_violations(
        root, DRAWING_FILES if drawing is None else drawing)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    broken = violations(root)
    for line in broken:
        print(line)
    print(f"{'broken' if broken else 'kept'}: {len(broken)} dependency rule violation(s)")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
