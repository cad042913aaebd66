#!/usr/bin/env python3
"""Compares tsl with other terminal editors in one run: for typed characters
and cursor moves, the bytes each editor writes to the terminal per key and
the time from the key to the last byte of its screen update.

Every editor runs in an 80x24 pseudo-terminal with a private HOME on a copy
of the same file. Usage:

    bench/terminal_compare.py build/programs/tsl [file]
"""
import os
import pty
import select
import shutil
import signal
import statistics
import sys
import tempfile
import time

QUIET = 0.08  # seconds without output that end an update


def drain(fd, quiet=QUIET, limit=10.0):
    """Reads until the terminal has been quiet; returns (bytes, last byte time)."""
    total = 0
    last = None
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            break
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        total += len(data)
        last = time.monotonic()
        # Answer the cursor position and device attribute queries.
        if b"\x1b[6n" in data:
            os.write(fd, b"\x1b[1;1R")
        if b"\x1b[c" in data or b"\x1b[0c" in data:
            os.write(fd, b"\x1b[?62;22c")
    return total, last


def run(label, argv, path, keys):
    home = tempfile.mkdtemp(prefix="bench-home-")
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["HOME"] = home
        os.environ["TERM"] = "xterm-256color"
        os.environ["LINES"] = "24"
        os.environ["COLUMNS"] = "80"
        os.execvp(argv[0], argv + [path])
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    drain(fd, quiet=0.5, limit=20)
    results = []
    for key in keys:
        start = time.monotonic()
        os.write(fd, key)
        n, last = drain(fd)
        results.append((n, (last - start) if last else 0.0))
    os.kill(pid, signal.SIGKILL)
    os.waitpid(pid, 0)
    os.close(fd)
    shutil.rmtree(home, ignore_errors=True)
    return results


def report(label, name, results):
    sizes = [n for n, _ in results]
    times = [t * 1000 for _, t in results]
    print(f"{label:6} {name:14} bytes/key median {statistics.median(sizes):7.0f} max {max(sizes):6}"
          f"   latency ms median {statistics.median(times):6.2f} max {max(times):6.2f}")
    return statistics.median(sizes), statistics.median(times)


def main():
    tsl = sys.argv[1] if len(sys.argv) > 1 else "build/programs/tsl"
    source = sys.argv[2] if len(sys.argv) > 2 else None
    work = tempfile.mkdtemp(prefix="bench-files-")
    path = os.path.join(work, "text.c")
    if source:
        shutil.copy(source, path)
    else:
        with open(path, "w") as f:
            for i in range(2000):
                f.write(f"    int value_{i} = compute(item_{i}, count);  /* line {i} */\n")
    typed = [c.encode() for c in "abcdefghijklmnopqrstuvwxyz0123456789"]
    moves = [b"\x1b[B"] * 15 + [b"\x1b[C"] * 15
    editors = [
        ("tsl", [tsl]),
        ("vim", ["vim", "-u", "NONE", "-i", "NONE", "-n"]),
        ("nano", ["nano", "--ignorercfiles"]),
    ]
    figures = {}
    for label, argv in editors:
        if not shutil.which(argv[0]):
            print(f"{label}: not installed")
            continue
        # vim needs insert mode for typing.
        keys = ([b"i"] if label == "vim" else []) + typed
        r = run(label, argv, path, keys)
        if label == "vim":
            r = r[1:]
        figures[(label, "typing")] = report(label, "typed char", r)
        r = run(label, argv, path, moves)
        figures[(label, "moves")] = report(label, "cursor move", r)
    for what in ("typing", "moves"):
        if ("tsl", what) not in figures:
            continue
        b, t = figures[("tsl", what)]
        for other in ("vim", "nano"):
            if (other, what) in figures:
                ob, ot = figures[(other, what)]
                print(f"{what}: tsl/{other} bytes {b / max(ob, 1):.2f}x latency {t / max(ot, 0.001):.2f}x")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
