#!/usr/bin/env bash
# The test command: installs what is missing, builds (normal and sanitizer), runs every test,
# the fuzz smoke and the benchmark smoke, and exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
failed=()
step() { echo; echo "==== $*"; }

step "dependencies"
bash scripts/install-deps.sh || { echo "dependency installation failed"; exit 1; }

step "format check"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if [[ ${#sources[@]} -gt 0 ]]; then
    clang-format --dry-run -Werror "${sources[@]}" || failed+=("format")
fi

step "build (release)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build build -j "$jobs" || { echo "release build failed"; exit 1; }

step "tests (release)"
(cd build && ctest -j "$jobs" --output-on-failure --timeout 600) || failed+=("tests")

step "build (sanitizers, clang)"
# Light optimisation and line tables only: enough for readable sanitizer reports, and it keeps
# the second build short on a small CI machine.
CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DZENDRY_SANITIZE=ON -DZENDRY_BENCH=OFF >/dev/null &&
    cmake --build build-san -j "$jobs" || { echo "sanitizer build failed"; exit 1; }

step "tests (sanitizers)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-san && ctest -j "$jobs" --output-on-failure --timeout 900) || failed+=("sanitizer tests")

step "fuzz smoke"
fuzz_seconds=${ZENDRY_FUZZ_SECONDS:-3}
shopt -s nullglob
for f in build-san/fuzz/fuzz_*; do
    name=$(basename "$f"); name=${name#fuzz_}
    work=$(mktemp -d)
    seeds=()
    for d in */fuzz/corpus/"$name" */*/fuzz/corpus/"$name"; do seeds+=("$d"); done
    echo "-- $name"
    if ! "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 "$work" "${seeds[@]}" \
        >"$work.log" 2>&1; then
        tail -40 "$work.log"
        failed+=("fuzz $name")
    fi
    rm -rf "$work" "$work.log"
done

step "benchmark smoke"
if [[ -x build/bench/zendry_bench ]]; then
    build/bench/zendry_bench --benchmark_min_time=0.001 >build/bench-smoke.txt 2>&1 ||
        { tail -40 build/bench-smoke.txt; failed+=("benchmarks"); }
    echo "$(grep -c '^BM_' build/bench-smoke.txt || true) benchmark cases ran"
fi

echo
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all checks passed"
