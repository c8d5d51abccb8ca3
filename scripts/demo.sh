#!/bin/sh
# Installs what is needed, builds drav and runs demo/session.cmd against the
# bundled test server, which drav starts itself (-L).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
sh scripts/build.sh
# A batch run needs no window; without an X display, use Qt's offscreen platform.
if [ -z "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"; fi
exec build/drav -L build/ruzo-test-server demo/session.cmd
