#!/usr/bin/env python3
"""Replace All against GNU sed, in interleaved rounds.

On a program text (made with the shared generator unless --file is given)
each case runs, in every round and in a rotating order:
  tsl        Replace All in one pass (build/bench/replace_all_tool)
  tsl-each   the same, match after match (the per-match path, for before/after)
  sed        sed 's/PATTERN/REPLACEMENT/gI' FILE > OUT
Ignore case, as the Find dialog has it by default. Every output must equal
sed's byte for byte. Printed per case: the median time of each, the ratios
to sed (tsl's Replace All alone, as in the editor where the file is already
open, and tsl's whole process: load, replace, write), Undo/Redo times and the
peak resident size over the file size.

  bench/replace_all.py [--build build] [--rounds 3] [--file F] [--size BYTES]
"""
import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = "/work/shared/bench/gen_bigfiles.py"
CASES = [("dense", "e", "#"), ("sparse", "value", "amount")]


def md5(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def run_tool(tool, path, out, pattern, replacement, extra):
    start = time.perf_counter()
    line = subprocess.run([tool, path, out, pattern, replacement] + extra, check=True,
                          capture_output=True, text=True).stdout
    wall = time.perf_counter() - start
    fields = dict(word.split("=") for word in line.split())
    return wall, {k: float(v) for k, v in fields.items()}


def run_sed(path, out, pattern, replacement):
    start = time.perf_counter()
    with open(out, "wb") as f:
        subprocess.run(["sed", "s/%s/%s/gI" % (pattern, replacement), path], check=True, stdout=f)
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--file")
    ap.add_argument("--size", type=int, default=100_000_000)
    a = ap.parse_args()
    tool = os.path.join(a.build, "bench", "replace_all_tool")
    if not os.access(tool, os.X_OK):
        sys.exit("build %s first (cmake --build build --target replace_all_tool)" % tool)
    work = tempfile.mkdtemp(prefix="replace-all-")
    path = a.file
    if not path:
        path = os.path.join(work, "program.txt")
        subprocess.run([sys.executable, GENERATOR, "--custom", path, "--size", str(a.size)],
                       check=True, stdout=subprocess.DEVNULL)
    size = os.path.getsize(path)
    print("file %s, %d bytes, %d rounds" % (path, size, a.rounds))
    try:
        for name, pattern, replacement in CASES:
            times = {"tsl": [], "tsl-each": [], "sed": [], "tsl-process": [], "undo": [],
                     "redo": []}
            peak = {"tsl": 0.0, "tsl-each": 0.0}
            count = 0
            runners = ["tsl", "tsl-each", "sed"]
            for r in range(a.rounds):
                order = runners[r % 3:] + runners[:r % 3]
                sums = {}
                for who in order:
                    out = os.path.join(work, who + ".out")
                    if who == "sed":
                        times["sed"].append(run_sed(path, out, pattern, replacement))
                    else:
                        extra = ["each"] if who == "tsl-each" else ["undo"]
                        wall, f = run_tool(tool, path, out, pattern, replacement, extra)
                        times[who].append(f["replace_s"])
                        peak[who] = max(peak[who], f["peak_rss_ratio"])
                        count = int(f["count"])
                        if who == "tsl":
                            times["tsl-process"].append(wall)
                            times["undo"].append(f["undo_s"])
                            times["redo"].append(f["redo_s"])
                    sums[who] = md5(out)
                if len(set(sums.values())) != 1:
                    sys.exit("%s: outputs differ from sed's: %s" % (name, sums))
            med = {k: statistics.median(v) for k, v in times.items()}
            print("== %s: \"%s\" -> \"%s\", %d matches, outputs equal to sed's" %
                  (name, pattern, replacement, count))
            print("   sed %.3f s | tsl %.3f s (%.2fx sed; whole process %.3f s, %.2fx) | "
                  "per match %.3f s (%.2fx sed) | undo %.3f s, redo %.3f s | "
                  "peak memory %.2fx the file (per match %.2fx)" %
                  (med["sed"], med["tsl"], med["tsl"] / med["sed"], med["tsl-process"],
                   med["tsl-process"] / med["sed"], med["tsl-each"], med["tsl-each"] / med["sed"],
                   med["undo"], med["redo"], peak["tsl"], peak["tsl-each"]))
    finally:
        for entry in os.listdir(work):
            os.unlink(os.path.join(work, entry))
        os.rmdir(work)


if __name__ == "__main__":
    main()
