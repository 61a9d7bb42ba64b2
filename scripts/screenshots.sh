#!/usr/bin/env bash
# Takes screenshots of the login dialog and of the main window after login on
# a virtual X display, against both simulators, and checks that both images
# were written. Usage: screenshots.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program="$1"
out="$2"
mkdir -p "$out"
rm -f "$out/login.png" "$out/main.png"

# The server picks a free display itself and writes its number once it
# takes connections.
rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/display" > "$out/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$out/display" ] && break
  sleep 0.1
done
display=":$(head -n1 "$out/display")"

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program" "$out"
for shot in login main; do
  identify "$out/$shot.png"
done
