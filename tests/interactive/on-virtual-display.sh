#!/bin/sh
# Runs a program on a virtual X display of its own, with a true-colour screen
# so that colours can be told apart in grabbed images. Exits with 77, which
# ctest counts as a skip, when a tool for that is missing.
set -eu
for tool in xvfb-run xauth xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
