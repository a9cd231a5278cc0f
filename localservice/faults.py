"""The faults the local service can play on purpose (an outage, a freeze, late and dropped replies, slow and
held vote posts), switched on through /local/, and the replies to its own faults: words for the instructor,
never the fault's name.
"""

import asyncio
import datetime
import sys
import time

from aiohttp import web

from service_core import ServiceError, error_body


# What the instructor was doing, for the operations whose faults they would see in words of their own.
FAULT_ACTIONS = {"gradebook": "make the gradebook", "export_sessions": "prepare the export",
                 "export_download": "make the export file"}


def fault_desc(operation_name, what, times=1):
    """The error text of a request the service failed on by a fault of its own: what failed, never the name of the
    fault, which says nothing to an instructor (the service's log has it). Such a fault comes from what the store
    holds, so it comes back each time: the text invites no second try, and says so once a second try failed."""
    action = FAULT_ACTIONS.get(operation_name, f"carry out {what}")
    if times > 1:
        before = "once before" if times == 2 else f"{times - 1} times before"
        return (f"The local service could not {action}, as it failed {before}: it meets data it cannot read, so "
                "trying again will not help. The local service's log has the details.")
    return (f"The local service could not {action}: it met data it cannot read. The local service's log has the "
            "details.")


class FaultSwitches:
    """The fault switches' state: what the service withholds, refuses or holds back, and until when."""

    def __init__(self):
        self.outage_until = 0.0    # time.monotonic() until which the session sockets and vote posts are refused
        self.slow_until = 0.0      # time.monotonic() until which the replies to vote posts come late
        self.slow_delay = 0.0      # seconds each of them is held back, after the batch was stored
        self.held_until = 0.0      # time.monotonic() until which vote posts wait before they are taken
        self.held_delay = 0.0      # seconds each of them waits, before anything is looked at or stored
        self.faults = {}           # (request, fault) -> how many times the request failed with it
        self.thawed = asyncio.Event()   # cleared while the service is frozen; waiters wake in the order they came
        self.thawed.set()
        self.thaw_timer = None
        self.late_until = 0.0      # time.monotonic() until which each request is carried out and answered late
        self.late_delay = 0.0      # seconds each such reply is held back, after the request was carried out
        self.late_at = None        # while set, the late replies begin at the first request whose description holds it
        self.late_for = 0.0        # and last these seconds from then
        self.drop_until = 0.0      # time.monotonic() until which each request is carried out and never answered
        self.drop_at = None        # while set, the drop begins at the first request whose description holds it
        self.drop_for = 0.0        # and lasts these seconds from then
        self.held_replies = set()  # the late replies of socket requests that wait for their time

    def fault_count(self, what, fault):
        """How many times the request has now failed with this fault (counted while the service runs)."""
        key = (what, type(fault).__name__, str(fault))
        self.faults[key] = self.faults.get(key, 0) + 1
        return self.faults[key]

    def in_outage(self):
        return time.monotonic() < self.outage_until

    def refuse_in_outage(self):
        if self.in_outage():
            raise ServiceError(503, "The service is unavailable for now")

    def start_slow(self, seconds, delay):
        """For a while the service stores each vote batch of the gateway but answers it only after the delay:
        past the gateway's time-out, the gateway posts the same batch again, which is taken once."""
        self.slow_until = time.monotonic() + seconds
        self.slow_delay = delay

    async def hold_reply(self):
        if time.monotonic() < self.slow_until:
            await asyncio.sleep(self.slow_delay)

    def start_held(self, seconds, delay):
        """For a while each vote batch of the gateway waits the delay before the service takes it: a question
        or session that ends meanwhile refuses it then, as a late batch."""
        self.held_until = time.monotonic() + seconds
        self.held_delay = delay

    async def hold_batch(self):
        if time.monotonic() < self.held_until:
            await asyncio.sleep(self.held_delay)

    def start_outage(self, seconds):
        """The service stops answering the live sessions for a while: their sockets are dropped and refused, and
        the gateway's vote posts are refused (nothing stored), until the time is up. The simulated class, whose
        devices reach the same service, falls silent with the sockets."""
        self.outage_until = time.monotonic() + seconds
        if seconds <= 0:
            return
        for live in list(self.live.values()):
            for ws in list(live.sockets):
                asyncio.get_running_loop().create_task(ws.close(code=1011, message=b"Service unavailable"))

    def freeze(self, seconds):
        """The service stalls (an overloaded server, a stalled proxy; kill -STOP then -CONT): it takes connections
        and reads what comes, but answers nothing (requests, socket upgrades, socket requests and pings) and the
        simulated class falls silent, until the time is up; then it answers what came, in order. 0 ends it."""
        if self.thaw_timer is not None:
            self.thaw_timer.cancel()
            self.thaw_timer = None
        if seconds <= 0:
            self.thawed.set()
            return
        self.thawed.clear()
        self.thaw_timer = asyncio.get_running_loop().call_later(seconds, self.thaw)

    def thaw(self):
        self.thaw_timer = None
        self.thawed.set()
        print("local service: the freeze is over; answering what came", flush=True)

    async def unfrozen(self):
        if not self.thawed.is_set():
            await self.thawed.wait()

    def start_late(self, seconds, delay, at=None):
        """For a while each request is carried out (and stored) at once, but its reply comes only after the delay:
        past the client's time-out, the client cannot know that what it asked for was done. With at, the while
        begins at the first request whose description holds it, as for a drop."""
        self.late_at = at or None
        self.late_for = seconds
        self.late_until = 0.0 if at else time.monotonic() + seconds
        self.late_delay = delay

    def start_drop(self, seconds, at=None):
        """For a while each request is carried out (and stored), then its connection is closed without a reply.
        With at, the while begins at the first request whose description ("PUT /vantry/...", "socket PUT
        endQuestion/...") holds it, however long the client takes to send it; what comes before is answered."""
        self.drop_at = at or None
        self.drop_for = seconds
        self.drop_until = 0.0 if at else time.monotonic() + seconds

    def reply_fate(self, what):
        """What becomes of the reply to a request that comes now, described by what: None (sent as usual),
        "drop" or the seconds it is held back."""
        if self.drop_at is not None and self.drop_at in what:
            self.drop_at = None
            self.drop_until = time.monotonic() + self.drop_for
        if self.late_at is not None and self.late_at in what:
            self.late_at = None
            self.late_until = time.monotonic() + self.late_for
        if time.monotonic() < self.drop_until:
            return "drop"
        if time.monotonic() < self.late_until:
            return self.late_delay
        return None

    async def withhold_reply(self, request):
        """Once the request has been carried out: holds its reply back, or closes its connection without one, as
        was decided when it came (the decision is taken once, so a socket's upgrade is not held twice)."""
        fate = request.pop("reply_fate", None)
        if fate == "drop":
            print(f"local service: {request.method} {request.path} carried out; connection closed unanswered at "
                  f"{clock()}", flush=True)
            if request.transport is not None:
                request.transport.close()
            # aiohttp takes a cancelled handler for a client gone: nothing is written to the closed connection.
            raise asyncio.CancelledError()
        if fate is not None:
            print(f"local service: {request.method} {request.path} carried out; reply held {fate:g} s at {clock()}",
                  flush=True)
            await asyncio.sleep(fate)


def clock():
    """The time of day to the millisecond, for the output: a run's re-sends are read from their gaps."""
    return datetime.datetime.now().strftime("%H:%M:%S.%f")[:-3]


def switch_seconds(body, key="seconds", default=None, most=3600):
    """A local switch's length in seconds, from 0 (which ends what the switch began) to the given most."""
    try:
        seconds = float(body.get(key, default))
    except (TypeError, ValueError):
        raise ServiceError(400, f"\"{key}\" is not a number")
    if not 0 <= seconds <= most:
        raise ServiceError(400, f"\"{key}\" must lie between 0 and {most}")
    return seconds


async def outage(service, request, user, body):
    """Not an operation of the online service: the local one's switch for an outage of the given seconds (0 ends
    one), so that a run shows how the application rides it out. "kind" "unavailable" (the default) drops and
    refuses the sockets and refuses the vote posts with 503; "slow" stores the vote posts but holds each reply
    back for "delay" seconds (default 10), past the gateway's time-out; "held" makes each vote post wait "delay"
    seconds before it is taken (a question ended meanwhile refuses it)."""
    seconds = switch_seconds(body)
    kind = body.get("kind", "unavailable")
    if kind in ("slow", "held"):
        delay = switch_seconds(body, "delay", 10, 600)
        if kind == "slow":
            service.start_slow(seconds, delay)
            print(f"local service: for {seconds:g} s the replies to vote posts come {delay:g} s late", flush=True)
        else:
            service.start_held(seconds, delay)
            print(f"local service: for {seconds:g} s each vote post waits {delay:g} s before it is taken", flush=True)
        return {"seconds": seconds, "kind": kind, "delay": delay}
    if kind != "unavailable":
        raise ServiceError(400, "\"kind\" is \"unavailable\", \"slow\" or \"held\"")
    service.start_outage(seconds)
    print(f"local service: an outage of {seconds:g} s: session sockets dropped and refused, vote posts refused",
          flush=True)
    return {"seconds": seconds}


async def freeze(service, request, user, body):
    """Not an operation of the online service: the local one's switch for a freeze of the given seconds (0 ends
    one). Requests under /local/ are still answered, so that a freeze can be ended early."""
    seconds = switch_seconds(body)
    service.freeze(seconds)
    print(f"local service: frozen for {seconds:g} s: connections taken, nothing answered", flush=True)
    return {"seconds": seconds}


# Past the client's time-outs: 60 s for a REST request, 20 s for a socket request.
LATE_DELAY = 65


async def late(service, request, user, body):
    """Not an operation of the online service: for the given seconds (0 ends it) every request is carried out at
    once and answered "delay" seconds later (default 65, past the client's time-outs), so that a run shows what
    the application makes of a change that was done but not confirmed in time. With "at" (a text), the while
    begins at the first request whose description holds the text."""
    seconds = switch_seconds(body)
    delay = switch_seconds(body, "delay", LATE_DELAY, 600)
    at = body.get("at")
    if at is not None and (not isinstance(at, str) or not at):
        raise ServiceError(400, "\"at\" is not a text")
    service.start_late(seconds, delay, at)
    if at:
        print(f"local service: from the first request of {at!r} on, for {seconds:g} s, each request is carried "
              f"out and answered {delay:g} s late", flush=True)
        return {"seconds": seconds, "delay": delay, "at": at}
    print(f"local service: for {seconds:g} s each request is carried out and answered {delay:g} s late", flush=True)
    return {"seconds": seconds, "delay": delay}


async def drop(service, request, user, body):
    """Not an operation of the online service: for the given seconds (0 ends it) every request is carried out and
    its connection closed without a reply (a socket request's socket with it). With "at" (a text), the drop
    begins at the first request whose description holds the text."""
    seconds = switch_seconds(body)
    at = body.get("at")
    if at is not None and (not isinstance(at, str) or not at):
        raise ServiceError(400, "\"at\" is not a text")
    service.start_drop(seconds, at)
    if at:
        print(f"local service: from the first request of {at!r} on, for {seconds:g} s, each request is carried "
              "out and left unanswered", flush=True)
        return {"seconds": seconds, "at": at}
    print(f"local service: for {seconds:g} s each request is carried out and left unanswered", flush=True)
    return {"seconds": seconds}


@web.middleware
async def withheld_replies(request, handler):
    """Under "late" or "drop" every request but the local switches is carried out first, then its reply is held
    back or its connection closed (a socket's upgrade is withheld by the socket's own handler, before it opens)."""
    if request.path.startswith("/local/"):
        return await handler(request)
    service = request.app["service"]
    request["reply_fate"] = service.reply_fate(f"{request.method} {request.path}")
    response = await handler(request)
    await service.withhold_reply(request)
    return response


@web.middleware
async def error_replies(request, handler):
    """Every refusal and every fault becomes a JSON error reply; nothing stops the service."""
    if not request.path.startswith("/local/"):
        await request.app["service"].unfrozen()
    try:
        return await handler(request)
    except ServiceError as e:
        return web.json_response(e.reply(), status=e.status)
    except web.HTTPException as e:
        if e.status < 400:
            raise
        return web.json_response(error_body(e.reason), status=e.status)
    except (asyncio.CancelledError, ConnectionError):
        raise
    except Exception as e:  # a fault of the service itself: say so, keep running
        what = f"{request.method} {request.path}"
        times = request.app["service"].fault_count(what, e)
        print(f"local service: {what}: {type(e).__name__}: {e} (failed {times} time(s))", file=sys.stderr, flush=True)
        operation = getattr(request.match_info.route.handler, "operation_name", "")
        return web.json_response(error_body(fault_desc(operation, what, times)), status=500)
