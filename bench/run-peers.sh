#!/bin/sh
# Runs the shared large-file editor benchmark with tsl (this tree's build) next
# to the peer editors, in one sitting, and prints the report.
#   bench/run-peers.sh [BENCH_DIR] [suite.py args...]
# BENCH_DIR holds edbench.py/suite.py/report.py (default /work/shared/bench);
# TSL overrides the tsl binary (default build/programs/tsl of this tree);
# OUT names the JSON-lines result file (default /tmp/tsl-bench/results.jsonl).
# Needs scripts/install-bench-deps.sh and the files from gen_bigfiles.py.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
bench=${1:-/work/shared/bench}
[ $# -gt 0 ] && shift
tsl=${TSL:-$root/build/programs/tsl}
out=${OUT:-/tmp/tsl-bench/results.jsonl}
mkdir -p "$(dirname "$out")"

peers=$(dirname "$out")/peers.tsv
sed "s#@TSL@#$tsl#" "$here/peers.tsv" > "$peers"
/usr/bin/python3 "$bench/suite.py" --peers "$peers" --out "$out" "$@"
/usr/bin/python3 "$bench/report.py" "$out"
