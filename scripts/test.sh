#!/usr/bin/env bash
# Sets everything up, builds Lustra and runs the whole test suite. GUI tests need an X display: without
# one they run under xvfb-run. Exits non-zero when any test fails or when no test ran.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_lustra

CTEST=(ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)" "$@")

if [ -n "${DISPLAY:-}" ]; then
    "${CTEST[@]}"
else
    xvfb-run -a -s "-screen 0 1600x900x24" "${CTEST[@]}"
fi
