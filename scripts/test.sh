#!/usr/bin/env bash
# Sets everything up, builds Lustra and runs the whole test suite:
#   1. the Release build: unit tests, the real app under Xvfb and the end-to-end journeys;
#   2. a second build with clang, AddressSanitizer and UndefinedBehaviorSanitizer: the unit tests again,
#      failing on any report, plus every saved fuzz regression input;
#   3. a bounded libFuzzer run over the open path from the seed corpus in fuzz/corpus.
# GUI tests need an X display: without one they run under xvfb-run. Exits non-zero when any test fails
# or when no test ran. Extra arguments go to the Release ctest run (for example -R journey).
# LUSTRA_SKIP_SANITIZE=1 skips steps 2 and 3; LUSTRA_FUZZ_SECONDS sets the fuzz run's length (60) and
# LUSTRA_FUZZ_SEED its seed (1).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_lustra

SANITIZE_DIR="${LUSTRA_SANITIZE_BUILD_DIR:-$ROOT/build-sanitize}"
FUZZ_SECONDS="${LUSTRA_FUZZ_SECONDS:-60}"
# A fixed seed keeps the run repeatable from one CI run to the next; set another to explore further.
FUZZ_SEED="${LUSTRA_FUZZ_SEED:-1}"

with_display() {
    if [ -n "${DISPLAY:-}" ]; then
        "$@"
    else
        xvfb-run -a -s "-screen 0 1600x900x24" "$@"
    fi
}

with_display ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j"$(nproc)" "$@"

if [ "${LUSTRA_SKIP_SANITIZE:-0}" = "1" ]; then
    exit 0
fi

if [ ! -f "$SANITIZE_DIR/CMakeCache.txt" ]; then
    launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$SANITIZE_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DLUSTRA_SANITIZE=ON -DLUSTRA_FUZZ=ON -DLUSTRA_BUILD_BENCHMARKS=OFF "${launcher[@]}"
fi
cmake --build "$SANITIZE_DIR" -j"$(nproc)" --target lustra-tests lustra-fuzz-open

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$ROOT/scripts/ubsan.supp"

# A bounded fuzz run; new inputs go to a scratch folder, the seed corpus stays as it is.
fuzz_work="$(mktemp -d)"
trap 'rm -rf "$fuzz_work"' EXIT
echo "Fuzzing the open path for ${FUZZ_SECONDS} s"
"$SANITIZE_DIR/fuzz/lustra-fuzz-open" -seed="$FUZZ_SEED" -max_total_time="$FUZZ_SECONDS" -max_len=65536 -rss_limit_mb=4096 \
    -timeout=20 -artifact_prefix="$ROOT/fuzz/" -print_final_stats=1 "$fuzz_work" "$ROOT/fuzz/corpus" 2>&1 | tail -n 12

# The sanitized unit tests (the app-level tests ran above, against the Release binary).
with_display ctest --test-dir "$SANITIZE_DIR" --output-on-failure --no-tests=error -j"$(nproc)" -LE app
