#!/bin/sh
# Installs the Debian packages the large-file editor benchmarks need (the pty
# driver's screen model, the peer editors, GNU time), skipping those already
# present. Benchmarks run on demand: building and testing never need these.
set -eu

PACKAGES="python3 python3-pyte vim nano time"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
else
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
