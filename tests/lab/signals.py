"""Interrupts sent to a running binary by its pid, at a moment the world can see.

Standard signals do not queue: a second SIGINT sent before the first was taken would merge into it.
So each is sent only after the kernel shows the one before no longer pending.
"""

import fcntl
import os
import signal
import struct
import termios
import time

SIGINT_BIT = 1 << (signal.SIGINT - 1)
PIPE_SIZE = 4096  # the smallest pipe: a report is longer, so writing it blocks


def shrink(pipe):
    fcntl.fcntl(pipe.fileno(), fcntl.F_SETPIPE_SZ, PIPE_SIZE)


def _wait(until, what, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if until():
            return
        time.sleep(0.005)
    raise RuntimeError(f"gave up waiting {seconds}s for {what}")


def _pending(pid):
    with open(f"/proc/{pid}/status") as f:
        line = next(l for l in f if l.startswith("ShdPnd:"))
    return int(line.split()[1], 16) & SIGINT_BIT != 0


def _full(pipe):
    queued = struct.unpack("i", fcntl.ioctl(pipe.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]
    return queued >= PIPE_SIZE


def _is_binary(pid, binary):
    try:
        return os.readlink(f"/proc/{pid}/exe") == binary
    except OSError:
        return False


def deliver(interrupt, popen, binary, heard):
    """Waits for the moment interrupt.when names, then sends interrupt.count SIGINTs to the binary.
    heard() is true once the world's silent server has heard a query from this run."""
    # ip netns exec and env replace themselves with the binary, so the pid is the binary's own.
    _wait(lambda: _is_binary(popen.pid, binary), "the binary to start")
    moments = {"heard": heard, "writing": lambda: _full(popen.stdout)}
    _wait(moments[interrupt.when], f"the binary to be {interrupt.when}")
    for n in range(interrupt.count):
        if popen.poll() is not None:
            raise RuntimeError(f"the binary ended before interrupt {n + 1} of {interrupt.count}")
        os.kill(popen.pid, signal.SIGINT)
        _wait(lambda: popen.poll() is not None or not _pending(popen.pid), f"interrupt {n + 1} to be taken")
