#!/bin/sh
# Regenerates docs/terminal.png, the picture of the interactive window in the
# README: drav -i against the bundled test server on a virtual X display,
# showing server output, commands sent (blue), client-command lines carried
# out (green) and typed lines (red). Needs Xvfb, xauth and xdotool; builds
# what it runs in build/, configuring build/ with scripts/build.sh first when
# it is not there.
set -eu
cd "$(dirname "$0")/.."

if [ "${1:-}" != --on-display ]; then
    [ -f build/CMakeCache.txt ] || sh scripts/build.sh
    cmake --build build --target drav ruzo-test-server grab-window
    mkdir -p docs
    exec sh tests/interactive/on-virtual-display.sh sh scripts/screenshot.sh --on-display
fi

work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
server=
drav=
cleanup() {
    if [ -n "$drav" ]; then kill "$drav" 2>/dev/null || true; fi
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# Runs the command until it succeeds, for ten seconds at most.
wait_until() {
    what=$1
    shift
    tries=100
    until "$@"; do
        tries=$((tries - 1))
        if [ "$tries" -eq 0 ]; then
            echo "screenshot.sh: gave up waiting for $what" >&2
            exit 1
        fi
        sleep 0.1
    done
}

has_output_line() {
    grep -qxF "$1" "$work/output"
}

has_ended() {
    ! kill -0 "$drav" 2>/dev/null
}

# With no window manager nobody else gives the window the keyboard focus.
type_line() {
    xdotool windowfocus "$window"
    xdotool type --delay 20 "$1"
    xdotool key Return
}

build/ruzo-test-server -q -S 0 --port-file "$work/port" --die-with-parent &
server=$!
wait_until "the test server" test -s "$work/port"

# The window opens once the file's leading client commands have run, so the
# file begins with a server command: all that follows it is shown.
cat >"$work/demo.cmd" <<'END'
echo Hello from the Ruzo test server
!new count=3
lines {count} output line
END

# Tall enough to show the whole exchange.
build/drav -geometry 520x440 -i -p "$(cat "$work/port")" "$work/demo.cmd" >"$work/output" &
drav=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$drav" | head -n 1)
if [ -z "$window" ]; then
    echo "screenshot.sh: drav showed no window" >&2
    exit 1
fi
wait_until "the command file's replies" has_output_line "output line 3"

type_line "echo typed into the window"
wait_until "the typed server command's reply" has_output_line "typed into the window"
type_line "!print typed client command"
wait_until "the typed client command" has_output_line "typed client command"
# Lets the window paint its last line.
sleep 1
build/grab-window "$window" docs/terminal.png

type_line "!exit 0"
wait_until "drav to end" has_ended
drav=
echo "wrote docs/terminal.png"
