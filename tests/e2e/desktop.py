"""The desktop an end-to-end test runs the program on: an X server of its own (Xvfb) with a window manager
(openbox in its default configuration, which holds Alt+Space for its window menu), the pointer and the
keyboard driven through the X server's XTest extension (xdotool), and what the X server knows about windows
read straight from it (Xlib through ctypes): where a window is and which window lies under the pointer.
"""
import ctypes
import ctypes.util
import os
import shlex
import shutil
import subprocess
import time


class DesktopError(Exception):
    pass


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class _ClientMessage(ctypes.Structure):
    """Xlib's XClientMessageEvent, padded to the size of an XEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


class XDisplay:
    """A connection to the X server for reading window geometry and stacking; the one thing it asks of anyone is
    what a user asks of the window manager with a window's close button (close_window)."""

    def __init__(self, name):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XTranslateCoordinates.restype = ctypes.c_int
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XQueryPointer.restype = ctypes.c_int
        x.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint)]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.restype = ctypes.c_int
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XSendEvent.restype = ctypes.c_int
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_ClientMessage)]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        # A window that went away between two questions is an error reply, not the end of the test run (Xlib's
        # own handler exits the process).
        self.errors = 0

        def on_error(display, event):
            self.errors += 1
            return 0
        self._handler = _ERROR_HANDLER(on_error)
        x.XSetErrorHandler(self._handler)
        self.display = x.XOpenDisplay(name.encode())
        if not self.display:
            raise DesktopError(f"cannot open the X display {name}")
        self.root = x.XDefaultRootWindow(self.display)

    def close(self):
        if self.display:
            self.x.XCloseDisplay(self.display)
            self.display = None

    def origin(self, window):
        """The window's top left corner on screen, as the X server has it now; None when it is gone."""
        errors = self.errors
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        same = self.x.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                            ctypes.byref(child))
        self.x.XSync(self.display, 0)
        return (x.value, y.value) if same and self.errors == errors else None

    def windows_under_pointer(self):
        """The pointer's place and the windows under it, from the top-level (a window manager's frame or a
        pop-up) down to the innermost."""
        chain = []
        window = self.root
        place = None
        while window:
            root, child = ctypes.c_ulong(), ctypes.c_ulong()
            root_x, root_y, win_x, win_y, mask = (ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(),
                                                  ctypes.c_uint())
            if not self.x.XQueryPointer(self.display, window, ctypes.byref(root), ctypes.byref(child),
                                        ctypes.byref(root_x), ctypes.byref(root_y), ctypes.byref(win_x),
                                        ctypes.byref(win_y), ctypes.byref(mask)):
                break
            place = place or (root_x.value, root_y.value)
            window = child.value
            if window:
                chain.append(window)
        return place, chain

    def pointer_place(self):
        """Where the pointer is on screen, as the X server has it now."""
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        root_x, root_y, win_x, win_y, mask = (ctypes.c_int(), ctypes.c_int(), ctypes.c_int(), ctypes.c_int(),
                                              ctypes.c_uint())
        if not self.x.XQueryPointer(self.display, self.root, ctypes.byref(root), ctypes.byref(child),
                                    ctypes.byref(root_x), ctypes.byref(root_y), ctypes.byref(win_x),
                                    ctypes.byref(win_y), ctypes.byref(mask)):
            raise DesktopError("the X server says the pointer is on another screen")
        return root_x.value, root_y.value

    def close_window(self, window):
        """Asks the window manager to close the window (_NET_CLOSE_WINDOW, from a user's tool): openbox then sends
        it WM_DELETE_WINDOW, as for a click on the close button of its title bar. Also for a window the program
        draws without the window manager's frame."""
        client_message, substructure_notify, substructure_redirect = 33, 1 << 19, 1 << 20
        event = _ClientMessage()
        event.type = client_message
        event.send_event = 1
        event.window = window
        event.message_type = self.x.XInternAtom(self.display, b"_NET_CLOSE_WINDOW", 0)
        event.format = 32
        event.data[0] = 0  # the time of the user's click: current
        event.data[1] = 2  # from a tool acting for the user (a pager, a task bar)
        errors = self.errors
        sent = self.x.XSendEvent(self.display, self.root, 0, substructure_notify | substructure_redirect,
                                 ctypes.byref(event))
        self.x.XSync(self.display, 0)
        if not sent or self.errors != errors:
            raise DesktopError(f"the window manager was not asked to close window {hex(window)}")

    def root_property_set(self, name):
        atom = self.x.XInternAtom(self.display, name.encode(), 1)
        if not atom:
            return False
        kind, size, items, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, self.root, atom, 0, 1, 0, 0, ctypes.byref(kind), ctypes.byref(size),
                                     ctypes.byref(items), ctypes.byref(after), ctypes.byref(data)) != 0:
            return False
        if data:
            self.x.XFree(data)
        return kind.value != 0 and items.value > 0


def start_window_manager(display, folder, log, start_group, wait_for):
    """Openbox in its default configuration (none of the user's own) on the display; returns once it manages
    windows: it has announced itself on the root window and run its start-up command."""
    if shutil.which("openbox") is None:
        raise DesktopError("openbox is not installed (scripts/setup installs it)")
    home = os.path.join(folder, "window-manager")
    os.makedirs(os.path.join(home, "config"), exist_ok=True)
    ready = os.path.join(home, "ready")
    env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    manager = start_group(["openbox", "--sm-disable", "--startup", f"touch {shlex.quote(ready)}"], env, log)
    xdisplay = XDisplay(display)
    try:
        wait_for("the window manager", lambda: manager.poll() is None and os.path.exists(ready)
                 and xdisplay.root_property_set("_NET_SUPPORTING_WM_CHECK"))
    finally:
        xdisplay.close()
    return manager


def xdotool(display, *args):
    """Runs xdotool on the display; its output."""
    if shutil.which("xdotool") is None:
        raise DesktopError("xdotool is not installed (scripts/setup installs it)")
    result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), capture_output=True,
                            text=True, timeout=60, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise DesktopError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def screenshot(display, path):
    """The whole screen as a PNG at path (ImageMagick's import); False when it could not be taken."""
    if shutil.which("import") is None:
        return False
    result = subprocess.run(["import", "-display", display, "-window", "root", path], capture_output=True,
                            timeout=30, stdin=subprocess.DEVNULL)
    return result.returncode == 0


class Pointer:
    """The pointer and the keyboard of the display, driven through XTest. Clicks at one place closer together
    than a double click are spaced apart, as a user's separate clicks are."""

    DOUBLE_CLICK_SECONDS = 0.6
    KEY_DELAY_MS = 25
    # How long the X server may take to put the pointer where it was sent before the step fails: it answers
    # as soon as the pointer is there, so this bounds only an X server that has stopped.
    MOVE_TIMEOUT = 30.0

    def __init__(self, display):
        self.display = display
        self.last_click = (None, 0.0)
        self._xdisplay = None

    def close(self):
        if self._xdisplay:
            self._xdisplay.close()
            self._xdisplay = None

    def place(self):
        """Where the pointer is, as the X server has it now."""
        if self._xdisplay is None:
            self._xdisplay = XDisplay(self.display)
        return self._xdisplay.pointer_place()

    def move(self, x, y):
        """Puts the pointer at (x, y) and returns once the X server has it there. A pointer already there is
        left be: a motion to where it stands moves nothing, so nothing would ever say it arrived."""
        if self.place() == (x, y):
            return
        xdotool(self.display, "mousemove", str(x), str(y))
        # The fake motion goes through the X server's input queue: asked until the server has it there.
        deadline = time.monotonic() + self.MOVE_TIMEOUT
        while self.place() != (x, y):
            if time.monotonic() > deadline:
                raise DesktopError(f"the X server did not put the pointer at {(x, y)}: it stands at {self.place()}")
            time.sleep(0.01)

    def click(self, x, y):
        place, at = self.last_click
        if place is not None and abs(place[0] - x) <= 4 and abs(place[1] - y) <= 4:
            time.sleep(max(0.0, at + self.DOUBLE_CLICK_SECONDS - time.monotonic()))
        xdotool(self.display, "click", "1")
        self.last_click = ((x, y), time.monotonic())

    def key(self, combo):
        xdotool(self.display, "key", "--clearmodifiers", "--delay", str(self.KEY_DELAY_MS), combo)

    def type(self, text):
        xdotool(self.display, "type", "--clearmodifiers", "--delay", str(self.KEY_DELAY_MS), "--", text)
