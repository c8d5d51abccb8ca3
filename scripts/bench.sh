#!/bin/sh
# Builds a Release tree in build-bench/ and measures whole runs of drav side
# by side with their floors (bench/side_by_side.py prints one line per
# figure). Needs python3, and libbenchmark-dev for configuring bench/; with
# expect installed it also compares drav with Tcl Expect, and says when it
# cannot.
set -eu
cd "$(dirname "$0")/.."
# Quiet when all goes well; the whole log when it does not.
if ! log=$({ cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAV_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF &&
             cmake --build build-bench --target drav ruzo-test-server rawclient; } 2>&1); then
    printf '%s\n' "$log" >&2
    exit 1
fi

work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

build-bench/ruzo-test-server -q -S 0 --port-file "$work/port" &
server=$!
while [ ! -s "$work/port" ]; do
    kill -0 "$server" 2>/dev/null || { echo "bench: the test server did not start" >&2; exit 1; }
    sleep 0.05
done

python3 bench/side_by_side.py --build build-bench --work "$work" --port "$(cat "$work/port")" --server "$server"
