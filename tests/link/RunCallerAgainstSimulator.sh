#!/usr/bin/env bash
# Starts the collector simulator on a pseudo-terminal, runs the test caller
# against it as COM port 3 and stops the simulator again.
#   RunCallerAgainstSimulator.sh <k7sim-collector> <k7link-caller> [step ...]
set -u
sim="$1"; caller="$2"; shift 2
work=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
"$sim" >"$work/sim.out" 2>&1 &
sim_pid=$!
pty=""
for _ in $(seq 1 100); do
  pty=$(sed -n 's/^Collector simulator listening on //p' "$work/sim.out")
  [ -n "$pty" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$pty" ]; then
  echo "the simulator did not start:"; cat "$work/sim.out"; exit 1
fi
export K7_COM3="$pty" K7_DATA_ROOT="$work"
"$caller" --port 3 "$@"
