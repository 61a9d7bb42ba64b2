#!/usr/bin/env bash
# Sets up, builds and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# The workstation under test never sets the machine's clock (see README).
export K7_HOST_CLOCK_FIXED=1
ctest --test-dir "${K7_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" --timeout 300
