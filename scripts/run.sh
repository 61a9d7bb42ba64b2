#!/usr/bin/env bash
# Builds the tree, starts the collector simulator and the tax-server
# simulator on a fresh data root, points the workstation at both and starts
# K7Desk. K7_TRADE_TYPE picks the demo collector's trade type (3, the general
# page invoice, unless set): 4 export goods, 5 purchase, 6 motor vehicle, 7
# used car, 0 a roll printer. Log in as "admin" with the initial password
# (580317 unless the data root's K7Desk.ini says otherwise). Everything lives
# in the data root the script prints; both simulators end with the
# workstation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The simulated collector's card and the secret it signs with.
card_no="5310000012345678"
card_key="k7sim test card key 0001"

# The login sets the computer's clock to the tax server's time when the
# collector's day differs; the simulators' clocks must never move the
# machine's, least of all when this runs as root. A caller who means the
# clock to be set says K7_HOST_CLOCK_FIXED= (empty).
export K7_HOST_CLOCK_FIXED="${K7_HOST_CLOCK_FIXED-1}"

root="$(mktemp -d)"
export K7_DATA_ROOT="$root/"
# The card's backup database lives outside the data root, in the user's
# data folder; each demo run keeps its own beside its fresh data root, so that
# a fresh collector's first numbers never meet an earlier run's backups.
export XDG_DATA_HOME="$root/share"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Waits up to ten seconds for a line matching $2 in file $1 and prints it.
wait_for_line() {
  for _ in $(seq 100); do
    if line=$(grep -m1 "$2" "$1" 2>/dev/null); then
      echo "$line"
      return 0
    fi
    sleep 0.1
  done
  echo "no \"$2\" in $1:" >&2
  cat "$1" >&2
  return 1
}

# A collector takes its trade type once, so each family has a run of its own.
trade_type="${K7_TRADE_TYPE:-3}"
build/bin/k7sim-collector --state "$root/collector.state" --trade-type "$trade_type" > "$root/collector.log" 2>&1 &
pids+=($!)
pty=$(wait_for_line "$root/collector.log" "listening on" | sed 's/.*listening on //')

build/bin/k7sim-taxserver "$card_no" "$card_key" > "$root/taxserver.log" 2>&1 &
pids+=($!)
tax_port=$(wait_for_line "$root/taxserver.log" "^  Port=" | sed 's/.*Port=//')
cj_port=$(wait_for_line "$root/taxserver.log" "^  CJPort=" | sed 's/.*CJPort=//')

cat > "$root/UserFile.ini" <<INI
[COMMER]
CommPort=1
CommType=0
CJIP=127.0.0.1
CJPort=$cj_port
[TaxServer]
Host=127.0.0.1
Port=$tax_port
TrainingHost=127.0.0.1
TrainingPort=$tax_port
[Printer]
PdfPrinter=1
INI

export K7_COM1="$pty"
echo "Data root:             $root"
echo "Collector simulator:   $pty (K7_COM1), trade type $trade_type"
echo "Tax-server simulator:  127.0.0.1:$tax_port"
build/bin/K7Desk "$@"
