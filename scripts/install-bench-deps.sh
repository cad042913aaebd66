#!/bin/sh
# Installs the Debian packages the large-file editor benchmarks need (the pty
# driver's screen model, the peer editors, sed for Replace All, GNU time),
# skipping those already present. Benchmarks run on demand: building and
# testing never need these.
set -eu

exec "$(dirname "$0")/install-deps.sh" python3 python3-pyte vim nano dte time sed
