#!/bin/sh
# Installs what is needed, builds drav and runs demo/session.cmd against the
# bundled test server, which drav starts itself (-L).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target drav ruzo-test-server
# A batch run needs no window; without an X display, use Qt's offscreen platform.
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"; fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi
exec build/drav -L build/ruzo-test-server demo/session.cmd
