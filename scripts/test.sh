#!/bin/sh
# Installs what is needed, builds everything and runs the whole test suite,
# as many tests at a time as the machine has cores: first in build/, then the
# unit, end-to-end and window tests once more in build-sanitize/, built with
# the address and undefined-behaviour sanitizers, where any report fails.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc)

sh scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600 -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAV_WERROR=ON -DDRAV_SANITIZE=ON >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure --timeout 600 -j "$jobs"
