#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, builds the fuzz targets with
# clang, and runs every test headless. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
zmr_install_deps

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen

# shellcheck disable=SC2046
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZMR_SANITIZE=ON $(zmr_launcher_args)
cmake --build build/test -j "$jobs"

# libFuzzer needs clang; its objects do not mix with gcc's sanitizers, hence a tree of its own.
# shellcheck disable=SC2046
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMR_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ $(zmr_launcher_args)
cmake --build build/fuzz -j "$jobs"

status=0
ctest --test-dir build/test --output-on-failure -j "$jobs" || status=1
ctest --test-dir build/fuzz --output-on-failure -j "$jobs" || status=1
if [ "$status" -ne 0 ]; then
  echo "test.sh: FAILED" >&2
else
  echo "test.sh: all tests passed"
fi
exit "$status"
