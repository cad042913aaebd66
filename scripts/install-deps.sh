#!/bin/sh
# Installs the Debian packages that building and testing tsl needs, skipping
# those already present. Uses sudo when not run as root. Given package names,
# it installs those instead (scripts/install-bench-deps.sh does).
set -eu

BUILD_PACKAGES="cmake g++ make pkg-config ninja-build libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xclip libvterm-dev libutf8proc-dev tmux qt6-base-dev desktop-file-utils xdotool imagemagick libx11-dev"
PACKAGES="${*:-$BUILD_PACKAGES}"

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
