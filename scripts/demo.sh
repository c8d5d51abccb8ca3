#!/bin/sh
# Installs what is needed, builds drav and runs demo/session.cmd against the
# bundled test server, which drav starts itself (-L).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh drav ruzo-test-server

# A batch run needs no window; without an X display, use Qt's offscreen platform.
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"; fi
# Qt wants a private runtime directory; one made here goes when the demo ends.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    runtime=$(mktemp -d)
    trap 'rm -rf "$runtime"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    export XDG_RUNTIME_DIR="$runtime"
fi
status=0
build/drav -L build/ruzo-test-server demo/session.cmd || status=$?
exit "$status"
