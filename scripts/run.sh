#!/usr/bin/env bash
# Sets up and builds the tree, then starts the collector simulator on a
# pseudo-terminal. Point the link library (or the workstation) at the path it
# prints with K7_SERIAL_DEVICE.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/bin/k7sim-collector
