#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the console on the built-in simulated
# concentrator (--demo). Further arguments go to zmrconsole.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
zmr_install_deps

jobs=$(nproc 2>/dev/null || echo 2)
# shellcheck disable=SC2046
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZMR_BUILD_TESTS=OFF $(zmr_launcher_args)
cmake --build build/release -j "$jobs"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting the console on a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bin/zmrconsole --demo "$@"
fi
exec build/release/bin/zmrconsole --demo "$@"
