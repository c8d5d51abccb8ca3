#!/bin/sh
# Runs a program on a virtual X display of its own, with a true-colour screen
# so that colours can be told apart in grabbed images, and exits with the
# program's status. Exits with 77, which ctest counts as a skip, when a tool
# for that is missing.
#
# Any number of these may run at once: the X server picks a free display
# number itself and reports it once it accepts connections (-displayfd), so
# no two runs can pick the same display, and each run has its own cookie.
set -eu
for tool in Xvfb xauth xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/drav-display.XXXXXX")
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

export XAUTHORITY="$work/authority"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server accepts every cookie of its file whatever display it names; the
# clients look theirs up under the display number, known only once it runs.
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

mkfifo "$work/display"
# -noreset: a server that resets when its last client leaves refuses
# connections while it resets, and the next client can fall into that moment.
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 1280x1024x24 \
    3>"$work/display" 2>"$work/server.log" &
server=$!
# The line comes once the server is ready; end of file if it failed to start.
if ! read -r number <"$work/display"; then
    echo "the virtual X server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$number" . "$cookie"
export DISPLAY=":$number"

status=0
"$@" || status=$?
exit "$status"
