#!/bin/sh
# Installs the Debian packages that building and testing drav need. Only the
# missing ones are installed: when all are there, no package tool runs at all.
# The sanitizer build needs nothing more than g++ brings; groff-base checks
# the manual page.
set -eu

packages="cmake ninja-build g++ pkg-config qt6-base-dev qt6-5compat-dev libxcb1-dev
libgtest-dev xvfb xauth xdotool groff-base"

# How long to wait for another package manager (an unattended upgrade on a
# machine that has just booted, say) to let go of its lock.
lockWaitSeconds=900

installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' $packages 2>/dev/null \
    | awk '$2 == "installed" { print $1 }')
missing=
for package in $packages; do
    if ! printf '%s\n' "$installed" | grep -qxF "$package"; then
        missing="$missing $package"
    fi
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -eq 0 ]; then
    asRoot=
elif command -v sudo >/dev/null 2>&1; then
    asRoot=sudo
else
    echo "install-deps.sh: these packages are missing:$missing" >&2
    echo "install-deps.sh: as root, run: apt-get update && apt-get install --no-install-recommends$missing" >&2
    exit 1
fi

echo "install-deps.sh: installing$missing"
# sudo passes on no environment: the settings go on the command line.
aptGet="$asRoot env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get"

# apt-get update does not wait for the package lists' lock the way install
# waits for the package database (DPkg::Lock::Timeout): it is tried again.
updateLists() {
    waited=0
    while ! report=$($aptGet update -qq 2>&1); do
        case $report in
        *"Could not get lock"*) ;;
        *) printf '%s\n' "$report" >&2; return 1 ;;
        esac
        if [ "$waited" -ge "$lockWaitSeconds" ]; then
            printf '%s\n' "$report" >&2
            return 1
        fi
        [ "$waited" -gt 0 ] || echo "install-deps.sh: waiting for another package manager to finish" >&2
        sleep 5
        waited=$((waited + 5))
    done
}

updateLists
# shellcheck disable=SC2086 # one word per package
$aptGet install -y -qq --no-install-recommends -o DPkg::Lock::Timeout="$lockWaitSeconds" $missing >/dev/null
