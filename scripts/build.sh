#!/bin/sh
# Configures build/ and builds the given targets there, or everything.
#   sh scripts/build.sh [-DOPTION=value ...] [target ...]
# build/ has one configuration, the one that demo.sh and test.sh both use
# (optimised with debugging information, warnings as errors), so that either
# script finds the other's work up to date.
set -eu
cd "$(dirname "$0")/.."
options=
targets=
for word in "$@"; do
    case $word in
    -*) options="$options $word" ;;
    *) targets="$targets --target $word" ;;
    esac
done
# shellcheck disable=SC2086 # one word per option and per target
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRAV_WERROR=ON $options >/dev/null
# shellcheck disable=SC2086
cmake --build build $targets
