#!/usr/bin/env bash
# Kills the workstation's writing actions at random points and checks what
# each kill left, as the next start finds it: an issue, a numbers read, a
# backup, a restore of an archive made after the first issues (which takes
# every later invoice from the card's backup database) and a compaction,
# K7_KILLS times each (24 unless set),
# each killed at a random moment of one run of it (two invoices for an
# issue), measured by one run first. Every check opens both
# databases (integrity check), settles an invoice left in doubt, runs the
# killed action once more (backup, restore, compaction) and compares both
# databases with the invoices the collector simulator issued: each once,
# nothing else, and no work file ("~...") left in DB/, the card's folder or
# the archives' folder. An invoice in doubt the collector issued must end
# with one box naming it and one print, unless its record says it printed. Needs a built tree (build/, or K7_BUILD_DIR).
#
#   bash scripts/killloop.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-${K7_BUILD_DIR:-build}}"
kills="${K7_KILLS:-24}"
worker="$build/bin/k7killworker"
[ -x "$worker" ] || { echo "no $worker: build the tree first" >&2; exit 2; }

root="$(mktemp -d)"
export K7_DATA_ROOT="$root/"
export K7_HOST_CLOCK_FIXED=1
mkdir -p "$root/backups" "$root/bk"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

"$build/bin/k7sim-collector" > "$root/collector.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q "listening on" "$root/collector.log" 2>/dev/null && break
  sleep 0.1
done
export K7_COM1="$(grep -m1 "listening on" "$root/collector.log" | sed 's/.*listening on //')"
printf '[COMMER]\nCommPort=1\nCommType=0\n' > "$root/UserFile.ini"
echo "data root $root, collector $K7_COM1"

failures=0
now_ms() { date +%s%3N; }
# Starts the worker on $1 $2 with its output in $3 and waits until its start
# is over.
start_worker() {
  : > "$3"
  "$worker" "$1" $2 > "$3" 2>> "$root/worker.log" &
  worker_pid=$!
  for _ in $(seq 3000); do
    grep -q ready "$3" && return 0
    kill -0 "$worker_pid" 2>/dev/null || return 0
    sleep 0.01
  done
}
# How long one run of $1 takes once the start is over, in ms.
measure() {
  start_worker "$1" 1 "$root/probe.out"
  local from
  from=$(now_ms)
  wait "$worker_pid" || true
  echo $(( $(now_ms) - from + 1 ))
}
# One run of $1 killed at a random point, then the check.
kill_once() {
  local action="$1" span="$2" delay
  delay=$(( (RANDOM * 32768 + RANDOM) % span ))
  start_worker "$action" "" "$root/worker.out"
  sleep "$(printf '%d.%03d' $(( delay / 1000 )) $(( delay % 1000 )))"
  kill -9 "$worker_pid" 2>/dev/null || true
  wait "$worker_pid" 2>/dev/null || true
  if ! "$worker" check "$action" >> "$root/check.log" 2>&1; then
    failures=$(( failures + 1 ))
    echo "  $action killed $delay ms into its run: the check failed (see $root/check.log)"
  fi
}

for action in issue read backup restore compact; do
  # Issues are killed within the two a run makes; the others within one run.
  span=$(measure "$action")
  if [ "$action" = issue ]; then
    # The archive the restores put back holds the first invoices only: every
    # restore takes those issued since from the card's backup database.
    "$worker" archive >> "$root/worker.log" 2>&1
  fi
  [ "$action" = issue ] && span=$(( span * 2 ))
  before=$failures
  for _ in $(seq "$kills"); do kill_once "$action" "$span"; done
  echo "$action: $kills kills within $span ms of the start's end, $(( failures - before )) failed checks;" \
    "the kills left $(grep "^$action:" "$root/check.log" | grep -c "an invoice in doubt") invoices in doubt" \
    "($(grep "^$action:" "$root/check.log" | grep -c "in doubt (stored in both") stored in both databases already," \
    "$(grep "^$action:" "$root/check.log" | grep -c "in doubt (stored in the main only") in the main only)," \
    "$(grep "^$action:" "$root/check.log" | grep -vc " 0 missing from the backup") times invoices missing from the" \
    "backup database, $(grep "^$action:" "$root/check.log" | grep -vc " 0 work files") times work files"
done
tail -n 1 "$root/check.log"
echo "checks failed: $failures"
[ "$failures" -eq 0 ]
