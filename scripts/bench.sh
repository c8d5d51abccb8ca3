#!/bin/sh
# Builds the benchmarks and prints figures: the interpreter on its own
# (Google Benchmark), then whole runs of drav against the bundled test server.
# Needs libbenchmark-dev besides what scripts/install-deps.sh installs.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAV_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-bench --target interpreter_bench drav ruzo-test-server
build-bench/bench/interpreter_bench

work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen

build-bench/ruzo-test-server -q -S 0 --port-file "$work/port" &
server=$!
while [ ! -s "$work/port" ]; do sleep 0.05; done
port=$(cat "$work/port")

now() { date +%s.%N; }
report() { # what, count, unit, start, end
    awk -v what="$1" -v n="$2" -v unit="$3" -v s="$4" -v e="$5" \
        'BEGIN { t = e - s; printf "%-40s %9.3f s %12.0f %s/s\n", what, t, n / t, unit }'
}

lines=200000
echo "lines $lines" > "$work/output.cmd"
start=$(now)
build-bench/drav -p "$port" -o "$work/out.txt" "$work/output.cmd"
report "reply lines written ($lines)" "$lines" lines "$start" "$(now)"

commands=20000
awk -v n="$commands" 'BEGIN { print "!set who=world"; for (i = 1; i <= n; i++) print "echo hello {who} " i }' > "$work/commands.cmd"
start=$(now)
build-bench/drav -p "$port" -o "$work/out.txt" "$work/commands.cmd"
report "server commands exchanged ($commands)" "$commands" commands "$start" "$(now)"
