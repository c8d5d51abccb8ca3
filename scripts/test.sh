#!/bin/sh
# Installs what is needed, builds everything and runs the whole test suite.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh -DDRAV_WERROR=ON
ctest --test-dir build --output-on-failure --timeout 600
