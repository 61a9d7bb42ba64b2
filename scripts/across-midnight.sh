#!/bin/bash
# Runs tests of the build tree with every clock of the run (the tests', the
# programs' and the simulators' they start) set to just before midnight UTC,
# through faketime (package faketime; not needed otherwise).
#
#   bash scripts/across-midnight.sh [--middle] [ctest -R regex]
#
# Without --middle the run starts a minute before midnight (K7_MIDNIGHT_LEAD_S
# seconds before, 60 unless given) and the tests run as CTest runs them,
# K7_TEST_JOBS at once (4). With --middle each test runs on its own clock,
# set so that midnight falls in the middle of its run (half its time in the
# build's CTestCostData.txt from an earlier run, at least one second and at
# most a minute; one second for a test without one). The clock moves on
# from there at its own pace; the monotonic clock is left alone, so timers
# and time-outs run as ever. K7_BUILD_DIR picks the build tree (build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${K7_BUILD_DIR:-build}
jobs=${K7_TEST_JOBS:-4}
middle=0
if [ "${1:-}" = "--middle" ]; then
  middle=1
  shift
fi
regex=${1:-.}
command -v faketime >/dev/null || { echo "faketime is not installed" >&2; exit 2; }
export FAKETIME_DONT_FAKE_MONOTONIC=1

# The offset that puts now `lead` seconds before the next midnight UTC.
offset_for() {
  local lead=$1 now
  now=$(date -u +%s)
  echo $(( (now / 86400 + 1) * 86400 - lead - now ))
}

if [ "$middle" = 0 ]; then
  exec faketime -f "+$(offset_for "${K7_MIDNIGHT_LEAD_S:-60}")" \
    ctest --test-dir "$build" -R "$regex" -j "$jobs" --output-on-failure --timeout 600
fi

costs="$build/Testing/Temporary/CTestCostData.txt"
list=$(mktemp)
trap 'rm -f "$list"' EXIT
# "index<TAB>lead" for every test the regex selects.
ctest --test-dir "$build" -N -R "$regex" | sed -n 's/^ *Test *#\([0-9]*\): \(.*\)$/\1\t\2/p' |
  while IFS=$'\t' read -r index name; do
    # A line of the cost data is "<name> <runs> <seconds>".
    cost=$( [ -f "$costs" ] && awk -v n="$name" '/^---/ { exit }
        match($0, / [0-9]+ [0-9.e+-]+$/) && substr($0, 1, RSTART - 1) == n {
          split(substr($0, RSTART + 1), f, " "); print f[2]; exit }' "$costs" || true)
    lead=$(awk -v c="${cost:-2}" 'BEGIN { l = int(c / 2 + 0.5); if (l < 1) l = 1; if (l > 60) l = 60; print l }')
    printf '%s\t%s\n' "$index" "$lead"
  done >"$list"
echo "$(wc -l <"$list") tests, each across its own midnight"
failed=0
while IFS=$'\t' read -r index lead; do
  printf '%s %s\n' "$index" "$lead"
done <"$list" | xargs -P "$jobs" -n 2 sh -c '
  out=$(faketime -f "+$(( ($(date -u +%s) / 86400 + 1) * 86400 - $2 - $(date -u +%s) ))" \
        ctest --test-dir "'"$build"'" -I "$1,$1" --output-on-failure --timeout 600 2>&1) ||
    { printf "%s\n" "$out"; exit 1; }
  printf "%s\n" "$out" | grep -E "^ *[0-9]+/[0-9]+ Test" || true' _ || failed=1
exit "$failed"
