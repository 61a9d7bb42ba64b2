#!/usr/bin/env bash
# Sets up, builds and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# The workstation under test never sets the machine's clock (see README).
export K7_HOST_CLOCK_FIXED=1
# Most tests wait on the simulators, the link's time-outs and the forms
# rather than compute: at least eight run at once, even on a small machine.
jobs=$(nproc)
if [ "$jobs" -lt 8 ]; then jobs=8; fi
ctest --test-dir "${K7_BUILD_DIR:-build}" --output-on-failure -j "${K7_TEST_JOBS:-$jobs}" --timeout 300
