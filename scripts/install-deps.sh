#!/bin/sh
# Installs the Debian packages that building and testing drav need.
set -eu
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  ca-certificates cmake ninja-build g++ pkg-config \
  qt6-base-dev qt6-5compat-dev libxcb1-dev libgtest-dev \
  xvfb xauth xdotool >/dev/null
