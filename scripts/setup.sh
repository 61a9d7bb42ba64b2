#!/usr/bin/env bash
# Installs what the build needs (as root, or through sudo) and configures and
# builds the tree into ./build; with --packages-only, only installs.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
packages=$(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$' | tr '\n' ' ')
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends $missing
fi
if [ "${1:-}" = "--packages-only" ]; then exit 0; fi
# K7_BUILD_DIR and K7_CMAKE_ARGS pick another build directory and options
# (the continuous-integration run builds a second tree under the sanitizers).
build_dir="${K7_BUILD_DIR:-build}"
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja ${K7_CMAKE_ARGS:-}
cmake --build "$build_dir"
