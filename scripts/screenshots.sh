#!/usr/bin/env bash
# Takes screenshots of the login dialog, the notice after it and of the main
# window after login on
# a virtual X display, against both simulators, and checks that both images
# were written. Usage: screenshots.sh PROGRAM OUTPUT_DIR
set -euo pipefail
program="$1"
out="$2"
mkdir -p "$out"
rm -f "$out/login.png" "$out/notice.png" "$out/main.png" "$out/stuck.png"

# The server picks a free display itself and writes its number, then a
# newline, once it takes connections. The display is used only when the whole
# line is there, the server still runs and its socket exists: never another
# display.
rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/display" > "$out/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true' EXIT
number=""
for _ in $(seq 200); do
  if [ "$(wc -l < "$out/display")" -ge 1 ]; then
    number="$(head -n1 "$out/display")"
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
for _ in $(seq 100); do
  [[ "$number" =~ ^[0-9]+$ ]] && [ -S "/tmp/.X11-unix/X$number" ] && break
  sleep 0.1
done
if ! [[ "$number" =~ ^[0-9]+$ ]] || ! kill -0 "$xvfb_pid" 2>/dev/null || [ ! -S "/tmp/.X11-unix/X$number" ]; then
  echo "the virtual X server did not start:" >&2
  cat "$out/xvfb.log" >&2
  exit 1
fi
display=":$number"

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program" "$out"
for shot in login notice main; do
  identify "$out/$shot.png"
done
