"""What a test harness started, ended however the harness ends: on success, on a failure, and on SIGTERM,
SIGHUP or SIGINT (a CI job cancelled, `timeout`, a closed terminal, Ctrl-C).

Each process a harness starts runs in a session of its own, so that the harness can end it with everything it
started in turn; a signal that ends the harness reaches none of them. So every one is noted here as it starts,
and `ends_what_it_started` runs the harness's main function with the three signals turned into an exception
(`Ended`): the harness's own clean-up (`finally`, `with`) runs as on a failure, then whatever is still running
is ended here, and the harness ends by the same signal, as it would have without any of this.
"""
import contextlib
import os
import select
import signal
import socket
import subprocess
import threading
import time

SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
# Each one's turn to end after SIGTERM, before SIGKILL.
STOP_SECONDS = 10


class Ended(KeyboardInterrupt):
    """A signal ends the harness. A KeyboardInterrupt, so that it goes through what catches every Exception (and
    unittest, which takes any other exception for a failed test and goes on with the next)."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


# The processes started in sessions of their own, in the order started.
_started = []
# While a start on the main thread is under way, a signal waits for it: the process it makes is noted before the
# signal is raised.
_starting = 0
_pending = None
# Starts under way on other threads, which the clean-up waits for: what they make is ended with the rest. Only
# those threads take the lock.
_others_starting = 0
_others_lock = threading.Lock()
# Set once the harness's own clean-up is done: a signal then waits for the handlers to be put back, and ends the
# harness after.
_closing = False
# Set by the first signal (to its number): a later one does nothing, so that it does not cut the clean-up short.
# A flag, not SIG_IGN: a process started after the first signal (its start may be the one the signal came in)
# would keep an ignored signal through exec, and its group would outlast SIGTERM.
_ending = 0


def _on_signal(number, frame):
    global _pending, _ending
    if _ending:
        return
    _ending = number
    if _starting or _closing:
        _pending = number
        return
    raise Ended(number)


@contextlib.contextmanager
def _start():
    global _starting, _pending
    if threading.current_thread() is not threading.main_thread():
        with _other_start():
            yield
        return
    _starting += 1
    try:
        yield
    finally:
        _starting -= 1
    if not _starting and _pending is not None:
        number, _pending = _pending, None
        raise Ended(number)


@contextlib.contextmanager
def _other_start():
    """A start on another thread. The handler runs on the main thread, which such a start cannot hold up (an
    Ended raised on the starting thread would end only that thread): the signal ends the harness at once, and
    its clean-up waits for the starts under way. Once the harness is ending, none begins."""
    global _others_starting
    with _others_lock:
        _others_starting += 1
    try:
        # Counted in before looking: a signal before the look is seen here, one after it finds the count.
        if _ending:
            raise Ended(_ending)
        yield
    finally:
        with _others_lock:
            _others_starting -= 1


def started(process):
    """Notes a process the harness started in a session of its own (its process group's id is its pid)."""
    _started.append(process)
    return process


def running():
    """The process ids (and so the process groups) of those noted that are still running."""
    return [process.pid for process in _started if process.poll() is None]


# The quit signals a harness hands on at their default, whatever it was started with itself.
QUIT_SIGNALS = (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM)


def _nothing(number, frame):
    pass


@contextlib.contextmanager
def _ignored_ones_at_default():
    """Under nohup (SIGHUP ignored) or started in the background by a script (SIGINT and SIGQUIT ignored) a
    harness would pass its ignored signals through exec to what it starts: the program keeps an ignored quit
    signal ignored, and a test that sends one would wait for an end that never comes. Exec sets a caught signal
    back to its default, so while a start is under way each ignored one is caught by a handler that does
    nothing, as ignoring it would. Only the main thread can set handlers; the harnesses start from it."""
    if threading.current_thread() is not threading.main_thread():
        yield
        return
    ignored = [number for number in QUIT_SIGNALS if signal.getsignal(number) == signal.SIG_IGN]
    for number in ignored:
        signal.signal(number, _nothing)
    try:
        yield
    finally:
        for number in ignored:
            signal.signal(number, signal.SIG_IGN)


def popen(args, **options):
    """subprocess.Popen in a session of its own, noted, with every quit signal at its default."""
    with _start(), _ignored_ones_at_default():
        return started(subprocess.Popen(args, start_new_session=True, **options))


def start_group(args, env, log):
    """A process in a session of its own, its output and errors to log."""
    return popen(args, env=env, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)


def _group_gone(group):
    try:
        os.killpg(group, 0)
        return False
    except ProcessLookupError:
        return True
    except PermissionError:
        # The group's id went to a process of someone else's: ours are gone.
        return True


def stop_group(process):
    """Ends the process's group: SIGTERM, then SIGKILL to what is still there after a while; waits for the
    process. The group is ended even when its first process has exited: what it started may still run in it."""
    if process is None:
        return
    group = process.pid
    try:
        os.killpg(group, signal.SIGTERM)
    except ProcessLookupError:
        process.wait()
        return
    deadline = time.monotonic() + STOP_SECONDS
    try:
        process.wait(timeout=STOP_SECONDS)
    except subprocess.TimeoutExpired:
        pass
    # The others of the group are not ours to wait for: they are looked for until they are gone or their time
    # is up (a clean-up's pause, not a test's verdict).
    while not _group_gone(group) and time.monotonic() < deadline:
        time.sleep(0.05)
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def stop_all():
    """Ends every group noted that is still running, the last started first (once the starts under way on other
    threads have noted theirs)."""
    # A poll, not a wait on a lock: the signal's handler may raise on this thread at any step, and a lock it
    # left half taken would end the clean-up.
    while _others_starting:
        time.sleep(0.01)
    for process in reversed(_started):
        stop_group(process)
    _started.clear()


# The reading end of the descriptor the interpreter writes a byte to for each signal a Python handler takes while
# the harness runs, set up before its handlers.
_woken = None


def until_ended():
    """Waits for the signal that ends the harness (its handler raises Ended). pause() wakes only when the signal
    interrupts that very call: one that comes between the last check for signals and the call, or that the
    kernel hands to another thread, leaves it waiting forever. The wakeup descriptor, set up before the
    handlers, holds a byte for every signal they took, on whichever thread it came. Only the main thread can
    wait so, within ends_what_it_started."""
    while True:
        select.select([_woken], [], [])
        # The signal's handler runs before the next step; one that does not end the harness (a later signal)
        # leaves the wait as it was.
        _woken.recv(4096)


def _ended_in(error):
    """The Ended that error is, or that it came while handling: a handler's Ended raised inside a lock's wait
    (a join, an event) can come out as the lock's own error."""
    seen = set()
    while error is not None and id(error) not in seen:
        if isinstance(error, Ended):
            return error
        seen.add(id(error))
        error = error.__context__
    return None


def _end_by(number):
    """Ends the harness by the signal, as it would have ended without any of this."""
    signal.signal(number, signal.SIG_DFL)
    # Blocked in this thread, the signal would wait for another to take it while this one ended otherwise.
    signal.pthread_sigmask(signal.SIG_UNBLOCK, [number])
    os.kill(os.getpid(), number)


def ends_what_it_started(main, *args):
    """Runs main(*args) and returns what it returns; whatever it started is ended on the way out, also when a
    signal ends it, in which case the harness then ends by that signal."""
    global _ending, _woken, _closing, _pending
    _ending = 0
    outer = _woken
    _woken, writer = socket.socketpair()
    writer.setblocking(False)
    previous_fd = signal.set_wakeup_fd(writer.fileno(), warn_on_full_buffer=False)
    previous = {}
    try:
        try:
            # Inside: a signal as soon as its handler is in is one that ends the harness.
            for number in SIGNALS:
                previous[number] = signal.signal(number, _on_signal)
            return main(*args)
        finally:
            stop_all()
            _closing = True
    except BaseException as error:
        ended = _ended_in(error)
        if ended is None:
            raise
        # Also when the signal came while the groups were being ended above; later signals do nothing by now.
        stop_all()
        _end_by(ended.number)
        raise
    finally:
        for number, handler in previous.items():
            signal.signal(number, handler)
        signal.set_wakeup_fd(previous_fd)
        _woken.close()
        writer.close()
        _woken = outer
        _closing = False
        if _pending is not None:
            number, _pending = _pending, None
            stop_all()
            _end_by(number)
