#!/usr/bin/python3
"""Key latency and paint volume of a terminal editor in an 80x24 pty.

  pty_keys.py [--bench DIR] [--editor tsl|vim|nano] [--tsl PATH]
              [--runs N] [--files-dir /tmp/bigfiles] [--only CASE,...]

Cases (each opens the editor on the file, waits for the first screen, then
times keys; a key's time runs from the write until the last output before
--quiet-ms of silence, or until a marker is visible where one is given):

  pagedown   one PageDown, repeated, on big1m.txt and big1g.txt
  ctrlend    Ctrl+End (until BENCH-LAST-LINE shows), then Ctrl+Home
  queued     100 PageDowns in one write: output bytes as a multiple of one
             PageDown's output ("screens")
  end        End on a 10 MiB line vs a 1 KiB line (until the line's end shows)
  hscroll    50 scroll-right steps in one write on the same two lines, at
             the start of the line and after End (50 scroll-left steps)
  type       one typed character: bytes written and time to quiet

  pty_keys.py --compare nano,dte [--rounds 3] [--keys 10]

opens tsl and each peer on big1m.txt and big1g.txt, goes to the end of the
last line, and then, in --rounds rounds that take the editors in turn, times
--keys typed characters and --keys cursor moves (Left and Right in turn, so
the cursor stays at the line's end) in each. Per editor and key kind: median
and p90 time to quiet, bytes per key and context switches per key (all the
editor's threads, from /proc/PID/task/*/status); then tsl's median and p90
as a ratio against the faster peer's median. With --tsl-base PATH, the name
tsl-base in --compare runs that build too (before and after a change).

Ratios (big/small) are printed at the end; the figures are medians. Uses the
screen model and key encoder of the shared edbench.py (--bench). Files come
from gen_bigfiles.py: big1g.txt, plus
  gen_bigfiles.py --custom DIR/big1m.txt --size 1048576
  gen_bigfiles.py --custom-long DIR/long10m.txt --lines 1 --line-size 10485760
  gen_bigfiles.py --custom-long DIR/long1k.txt --lines 1 --line-size 1024
"""
import argparse
import os
import pty
import select
import shutil
import signal
import statistics
import struct
import sys
import tempfile
import termios
import fcntl
import time

FIRST = "BENCH-FIRST-LINE"
LAST = "BENCH-LAST-LINE"

# Per editor: command, and the keys for each operation.
EDITORS = {
    "tsl": {"cmd": None, "pgdn": "<PgDn>", "cend": "<C-End>", "eol": "<C-End><Up><End>", "chome": "<C-Home>",
            "end": "<End>", "home": "<Home>", "right": "<M-Right>", "left": "<M-Left>", "quit": "<M-x>n"},
    "vim": {"cmd": ["vim", "-u", "NONE"], "pgdn": "<C-f>", "cend": "G$", "chome": "gg",
            "end": "$", "home": "0", "right": "zl", "left": "zh", "quit": "<Esc>:q!<CR>"},
    "nano": {"cmd": ["nano", "--ignorercfiles"], "pgdn": "<PgDn>", "cend": "<M-/><Left>", "eol": "<M-/><Left>",
             "chome": "<M-\\>", "end": "<End>", "home": "<Home>", "right": "<Right>", "left": "<Left>",
             "quit": "<C-x>n"},
    # dte refuses files over 250 MiB unless its limit is raised.
    "dte": {"cmd": ["dte", "-r", "{bench}/dte-nolimit.rc"], "pgdn": "<PgDn>", "cend": "<M-e><Left>",
            "eol": "<M-e><Left>", "chome": "<M-b>", "end": "<End>", "home": "<Home>", "right": "<Right>",
            "left": "<Left>", "quit": "<C-q>"},
}


class Session:
    def __init__(self, ed, argv, cols=80, rows=24):
        self.ed = ed
        self.home = tempfile.mkdtemp(prefix="ptykeys-home-")
        env = dict(os.environ, TERM="xterm-256color", HOME=self.home,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_STATE_HOME=os.path.join(self.home, ".local/state"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        self.term = ed.Term(cols, rows, self.reply)
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
            os.execvpe(argv[0], argv, env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        self.pid, self.fd = pid, fd
        self.bytes = 0

    def reply(self, s):
        try:
            os.write(self.fd, s.encode())
        except OSError:
            pass

    def send(self, keys):
        data = "".join(v if k == "text" else self.ed.encode_key(v, self.term.app_cursor)
                       for kind, parts in self.ed.parse_keys(keys) if kind == "keys"
                       for k, v in parts)
        os.write(self.fd, data.encode())

    def read_for(self, quiet, limit, marker=None):
        """Reads until `quiet` s without output (and the marker, if any, is
        visible) or `limit` s. Returns (time of last output or of the marker,
        bytes read); times are from the call."""
        t0 = time.monotonic()
        last = None
        seen = None
        count = 0
        while True:
            now = time.monotonic()
            if now - t0 > limit:
                break
            if marker is None or seen is not None:
                if last is not None and now - last >= quiet:
                    break
                if last is None and now - t0 >= quiet:
                    break
            r, _, _ = select.select([self.fd], [], [], 0.01)
            if not r:
                continue
            try:
                data = os.read(self.fd, 1 << 16)
            except OSError:
                break
            if not data:
                break
            last = time.monotonic()
            count += len(data)
            self.term.feed(data)
            if marker is not None and seen is None and self.term.visible(marker):
                seen = last
        end = seen if marker is not None else last
        return (None if end is None else end - t0), count

    def timed(self, keys, quiet, limit=60.0, marker=None):
        self.send(keys)
        return self.read_for(quiet, limit, marker)

    def close(self, quit_keys):
        try:
            self.send(quit_keys)
        except OSError:
            pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    os.read(self.fd, 1 << 16)
                except OSError:
                    pass
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)
        shutil.rmtree(self.home, ignore_errors=True)


def med(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def open_file(a, ed, keys, path):
    s = Session(ed, keys["cmd"] + [path])
    t, _ = s.read_for(0.3, 120.0, FIRST)
    if t is None:
        s.close(keys["quit"])
        sys.exit("%s: first screen of %s never showed" % (a.editor, path))
    return s


def case_pagedown(a, ed, keys, path):
    s = open_file(a, ed, keys, path)
    times = []
    sizes = []
    for _ in range(a.runs):
        t, n = s.timed(keys["pgdn"], a.quiet_ms / 1000.0)
        times.append(t)
        sizes.append(n)
    s.close(keys["quit"])
    return {"ms": ms(med(times)), "bytes": med(sizes)}


def case_ctrlend(a, ed, keys, path):
    s = open_file(a, ed, keys, path)
    times = []
    for _ in range(max(1, a.runs // 4)):
        t, _ = s.timed(keys["cend"], a.quiet_ms / 1000.0, marker=LAST)
        times.append(t)
        s.timed(keys["chome"], a.quiet_ms / 1000.0, marker=FIRST)
    s.close(keys["quit"])
    return {"ms": ms(med(times))}


def case_queued(a, ed, keys, path):
    s = open_file(a, ed, keys, path)
    one = []
    for _ in range(5):
        _, n = s.timed(keys["pgdn"], a.quiet_ms / 1000.0)
        one.append(n)
    s.timed(keys["chome"], a.quiet_ms / 1000.0)
    t, n = s.timed(keys["pgdn"] * 100, a.quiet_ms / 1000.0)
    s.close(keys["quit"])
    screen = med(one)
    return {"ms": ms(t), "bytes": n, "screens": round(n / screen, 2) if screen else None}


def case_end(a, ed, keys, path):
    s = open_file(a, ed, keys, path)
    times = []
    for _ in range(max(1, a.runs // 4)):
        t, _ = s.timed(keys["end"], a.quiet_ms / 1000.0, marker=LAST)
        times.append(t)
        s.timed(keys["home"], a.quiet_ms / 1000.0, marker=FIRST)
    s.close(keys["quit"])
    return {"ms": ms(med(times))}


def case_hscroll(a, ed, keys, path):
    s = open_file(a, ed, keys, path)
    times = []
    for _ in range(max(1, a.runs // 4)):
        t, _ = s.timed(keys["right"] * 50, a.quiet_ms / 1000.0)
        times.append(t)
        s.timed(keys["home"], a.quiet_ms / 1000.0)
    at_end = []
    for _ in range(max(1, a.runs // 4)):
        s.timed(keys["end"], a.quiet_ms / 1000.0, marker=LAST)
        t, _ = s.timed(keys["left"] * 50, a.quiet_ms / 1000.0)
        at_end.append(t)
        s.timed(keys["home"], a.quiet_ms / 1000.0)
    s.close(keys["quit"])
    return {"ms": ms(med(times)), "ms_at_end": ms(med(at_end))}


def case_type(a, ed, keys, path):
    s = open_file(a, ed, keys, path)
    if a.editor == "vim":
        s.timed("i", a.quiet_ms / 1000.0)
    times = []
    sizes = []
    for _ in range(a.runs):
        t, n = s.timed("x", a.quiet_ms / 1000.0)
        times.append(t)
        sizes.append(n)
    s.close(keys["quit"])
    return {"ms": ms(med(times)), "bytes": med(sizes)}


def switches(pid):
    """Voluntary plus involuntary context switches of all of pid's threads."""
    total = 0
    base = "/proc/%d/task" % pid
    try:
        tasks = os.listdir(base)
    except OSError:
        return 0
    for t in tasks:
        try:
            with open(os.path.join(base, t, "status")) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def p90(xs):
    xs = sorted(x for x in xs if x is not None)
    return xs[min(len(xs) - 1, int(round(0.9 * (len(xs) - 1))))] if xs else None


def compare(a, ed):
    """Typed characters and cursor moves, tsl against peers, interleaved."""
    names = ["tsl"] + [n for n in a.compare.split(",") if n and n != "tsl"]
    quiet = a.quiet_ms / 1000.0
    print("| file | editor | kind | median ms | p90 ms | bytes/key | switches/key |")
    print("|---|---|---|---|---|---|---|")
    summary = []
    for fname in ("big1m.txt", "big1g.txt"):
        path = os.path.join(a.files_dir, fname)
        sessions = {}
        for n in names:
            keys = dict(EDITORS["tsl" if n == "tsl-base" else n])
            if n == "tsl-base":
                keys["cmd"] = [a.tsl_base]
            else:
                keys["cmd"] = [a.tsl] if keys["cmd"] is None else [c.replace("{bench}", a.bench) for c in keys["cmd"]]
            s = open_file(a, ed, keys, path)
            s.timed(keys["eol"], quiet, marker=LAST)
            sessions[n] = (s, keys)
        res = {(n, k): {"t": [], "b": [], "c": []} for n in names for k in ("type", "move")}
        for _ in range(a.rounds):
            for n in names:
                s, keys = sessions[n]
                for kind in ("type", "move"):
                    for i in range(a.keys):
                        key = "x" if kind == "type" else ("<Left>" if i % 2 == 0 else "<Right>")
                        c0 = switches(s.pid)
                        t, b = s.timed(key, quiet)
                        r = res[(n, kind)]
                        r["t"].append(t)
                        r["b"].append(b)
                        r["c"].append(switches(s.pid) - c0)
        for n in names:
            s, keys = sessions[n]
            s.close(keys["quit"])
            for kind in ("type", "move"):
                r = res[(n, kind)]
                print("| %s | %s | %s | %s | %s | %s | %s |" % (fname, n, kind, ms(med(r["t"])), ms(p90(r["t"])),
                                                      med(r["b"]), med(r["c"])))
        for kind in ("type", "move"):
            peers = [n for n in names if n not in ("tsl", "tsl-base")]
            best = min(peers, key=lambda n: med(res[(n, kind)]["t"]))
            b = med(res[(best, kind)]["t"])
            t = res[("tsl", kind)]["t"]
            summary.append("| %s | %s | %s | %s | %s |" % (fname, kind, best, round(med(t) / b, 2),
                                                          round(p90(t) / b, 2)))
        sys.stdout.flush()
    print()
    print("| file | kind | faster peer | tsl median / peer median | tsl p90 / peer median |")
    print("|---|---|---|---|---|")
    for line in summary:
        print(line)


def ms(t):
    return None if t is None else round(t * 1000.0, 2)


CASES = [  # name, function, small file, big file
    ("pagedown", case_pagedown, "big1m.txt", "big1g.txt"),
    ("ctrlend", case_ctrlend, "big1m.txt", "big1g.txt"),
    ("queued", case_queued, "big1m.txt", "big1g.txt"),
    ("end", case_end, "long1k.txt", "long10m.txt"),
    ("hscroll", case_hscroll, "long1k.txt", "long10m.txt"),
    ("type", case_type, "big1m.txt", "big1g.txt"),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", default="/work/shared/bench")
    ap.add_argument("--editor", default="tsl", choices=sorted(EDITORS))
    ap.add_argument("--tsl", default=os.path.join(os.path.dirname(here), "build/programs/tsl"))
    ap.add_argument("--files-dir", default="/tmp/bigfiles")
    ap.add_argument("--runs", type=int, default=20)
    ap.add_argument("--quiet-ms", type=float, default=100.0)
    ap.add_argument("--only", default="")
    ap.add_argument("--compare", default="", help="peers for the interleaved key comparison")
    ap.add_argument("--tsl-base", help="a second tsl build to compare with (name tsl-base in --compare)")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--keys", type=int, default=10)
    a = ap.parse_args()
    sys.path.insert(0, a.bench)
    import edbench as ed  # noqa: E402  (the shared driver's screen model and keys)
    if a.compare:
        compare(a, ed)
        return
    keys = dict(EDITORS[a.editor])
    if keys["cmd"] is None:
        keys["cmd"] = [a.tsl]
    only = set(filter(None, a.only.split(",")))
    print("| editor | case | small file | big file | small | big | big/small |")
    print("|---|---|---|---|---|---|---|")
    for name, fn, small, big in CASES:
        if only and name not in only:
            continue
        rs = fn(a, ed, keys, os.path.join(a.files_dir, small))
        rb = fn(a, ed, keys, os.path.join(a.files_dir, big))
        key = "screens" if name == "queued" else "ms"
        ratio = None
        if rs.get(key) and rb.get(key) is not None:
            ratio = round(rb[key] / rs[key], 2)
        print("| %s | %s | %s | %s | %s | %s | %s |" % (a.editor, name, small, big, rs, rb, ratio))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
