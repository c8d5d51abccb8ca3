#!/bin/sh
# Installs what is needed, builds everything and runs the whole test suite,
# as many tests at a time as the machine has cores.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"
