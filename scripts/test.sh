#!/usr/bin/env bash
# The test command: installs what is missing, builds (normal and sanitizer), runs every test,
# the fuzz smoke and the benchmark smoke, and exits non-zero on any failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
failed=()
# Each step's heading, and the time the one before it took, so that a slow phase shows.
phases=()
phase_name=""
phase_start=$SECONDS
end_phase() {
    [[ -n "$phase_name" ]] && phases+=("$(printf '%5ds  %s' $((SECONDS - phase_start)) "$phase_name")")
    phase_start=$SECONDS
}
step() { end_phase; phase_name="$*"; echo; echo "==== $*"; }

# Runs a test binary of build folder $1 (a path below it, $2) whole, as one process, in the
# environment ctest gives every test, with a user data folder of its own so that two binaries may
# run at once: tests that pass only in a process of their own show here.
run_whole() {
    local build=$1 binary=$2
    (cd "$build/$(dirname "$binary")" &&
        env QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy \
            VORN_USER_DATA_DIR="$root/$build/test-userdata-$(basename "$binary")" \
            XDG_CONFIG_HOME="$root/$build/test-userdata-$(basename "$binary")/config" \
            TAMB_UITEST=1 VORN_UPDATE_URL= "./$(basename "$binary")" --gtest_brief=1 "${@:3}")
}

# What failed inside the test binaries of build folder $1, from ctest's log: the summary at the end
# holds it, for a log read from its tail (a binary's whole output is too long for that).
failed_cases() {
    local log="$1/Testing/Temporary/LastTest.log"
    [[ -f "$log" ]] || return 0
    {
        echo "-- failed in $1:"
        grep -a -A6 -E ': Failure$|^\[  FAILED  \] [A-Za-z]' "$log" | grep -a -v '^\[ *\(ML\|LAYOUT\)\]' | head -80
    } >>build/failed-cases.txt
}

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

# The sanitizer builds run beside the test runs before them, at the lowest priority: the tests
# spend much of their time waiting on timers, child programs and the window system, and a build
# takes only the time they leave over. Each background build keeps its log and its own time.
background_build() {
    local name=$1
    shift
    local start=$SECONDS
    ("$@" >"$root/build/$name.log" 2>&1; echo $? >"$root/build/$name.rc"; echo $((SECONDS - start)) >"$root/build/$name.time") &
}
await_build() {
    local name=$1 what=$2
    wait "$3"
    phases+=("$(printf '%5ds  %s (beside the tests before it)' "$(cat "$root/build/$name.time")" "$what")")
    if [[ "$(cat "$root/build/$name.rc")" != 0 ]]; then
        tail -60 "$root/build/$name.log"
        echo "$what failed"
        exit 1
    fi
    rm -f "$root/build/$name.rc" "$root/build/$name.time"
}

# Light optimisation and line tables only: enough for readable sanitizer reports, and it keeps
# the second build short on a small CI machine.
sanitizer_build() {
    CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
        -DZENDRY_SANITIZE=ON -DZENDRY_BENCH=OFF >/dev/null &&
        nice -n 19 cmake --build build-san -j "$jobs"
}

# The tests of the libraries that start threads: the machine worker and the in-process set
# (host), the snapshot writer, the audio pump, the glow worker pool (render/core) and the window
# with its worker and the hooks it posts to the GUI thread (ui, cabinet), the game library's
# folder scan with its worker, the cabinet hardware's poll worker, and the shell's sets of machines
# in one process with their pump. Only those targets are built, with the light optimisation of
# the sanitizer build.
tsan_tests=(machine/host/host_tests base/snapshot/snapshot_tests sound/out/sound_out_tests
    render/core/render_core_tests ui/cabinet/cabinet_tests library/library_tests ui/ui_tests
    hardware/hardware_tests shell/shell_tests)
# Tests that start an outside program through QProcess, whose clone-based start the thread
# sanitizer's runtime cannot follow (it stops on a failed check); they run in the release build.
declare -A tsan_filter=(
    [library/library_tests]="-GameListStore.KeysAreTheFolderNameAndTheHashOfThePathAsWritten:TitleMatching.NoiseExpressionAgreesWithPcre2grep:PortableLibraryStore.FileNameFromTheDigestOfTheGamesFolder:ManagerCommands.OpenFolderAsksTheFileManagerOrOpensTheFolder"
    [ui/ui_tests]="-ImageFields.PillowBitmapsRoundTripThroughAField:RomUnpack.SplitMatchesPythonSlicingOfEachMiB:SamplePlayerForm.PlaysListsAndSavesTheDemoMachinesEffects"
    [ui/cabinet/cabinet_tests]="-TouchSettings.GameIdIsTheMd5OfThePathInTheGamesFolder"
    [shell/shell_tests]="SetSessionMain.*:StationWindows.*:SetBanks.*:SetDiagnostics.*:SetStress.*:TouchSets.*"
)
thread_sanitizer_build() {
    CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
        -DZENDRY_TSAN=ON -DZENDRY_BENCH=OFF >/dev/null &&
        nice -n 19 cmake --build build-tsan -j "$jobs" --target "${tsan_tests[@]##*/}"
}

step "tests (release), the sanitizer build (clang) beside them"
background_build san-build sanitizer_build
san_build_pid=$!
rm -f build/failed-cases.txt
(cd build && ctest -j "$jobs" --output-on-failure --timeout 600) || { failed+=("tests"); failed_cases build; }
await_build san-build "build (sanitizers, clang)" $san_build_pid

step "tests (sanitizers), the thread-sanitizer build (clang) beside them"
background_build tsan-build thread_sanitizer_build
tsan_build_pid=$!
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-san && ctest -j "$jobs" --output-on-failure --timeout 900) ||
    { failed+=("sanitizer tests"); failed_cases build-san; }
await_build tsan-build "build (thread sanitizer, clang)" $tsan_build_pid

step "tests (thread sanitizer, each binary as one process), the fuzz smoke beside them"
# ctest runs every test in a process of its own; here each binary runs whole, so that a test that
# passes only in a fresh process fails too. Qt is not built with the sanitizer, so the memory
# calls it makes from its own worker threads (image conversion, say) are not judged: its locks are
# invisible to the sanitizer. Our code calling into Qt is instrumented and judged as usual.
# The binaries mostly wait on timers and their workers: they run $jobs at a time, and the short
# smoke of every fuzz target (scripts/fuzz.sh with its default runs the deep one) takes the time
# they leave over.
rm -f build/fuzz-units.txt
touch build/fuzz-smoke.stamp
# The smoke draws its inputs from one fixed seed, so that a run on a fresh clone here repeats
# what CI runs; the deep run (scripts/fuzz.sh alone) draws new ones each time.
nice -n 19 bash scripts/fuzz.sh --no-build --seed "${ZENDRY_FUZZ_SEED:-1}" -j "$jobs" "${ZENDRY_FUZZ_SECONDS:-3}" \
    >build/fuzz-smoke.log 2>&1 &
fuzz_pid=$!
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
tsan_pids=()
# The binaries of this step still running (the fuzz smoke is not counted).
live_tsan=()
find_live_tsan() {
    local pid
    live_tsan=()
    for pid in "${tsan_pids[@]}"; do kill -0 "$pid" 2>/dev/null && live_tsan+=("$pid"); done
}
for binary in "${tsan_tests[@]}"; do
    while find_live_tsan && ((${#live_tsan[@]} >= jobs)); do wait -n "${live_tsan[@]}"; done
    log="build-tsan/${binary##*/}.log"
    rm -f "${log%.log}.rc"
    (run_whole build-tsan "$binary" --gtest_filter="${tsan_filter[$binary]:-*}" >"$log" 2>&1
        echo $? >"${log%.log}.rc") &
    tsan_pids+=($!)
done
wait "${tsan_pids[@]}"
for binary in "${tsan_tests[@]}"; do
    log="build-tsan/${binary##*/}.log"
    if [[ "$(cat "${log%.log}.rc" 2>/dev/null)" != 0 ]]; then
        echo "-- $log"
        tail -80 "$log"
        failed+=("thread sanitizer: ${binary##*/}")
    fi
done
if ! wait "$fuzz_pid"; then
    cat build/fuzz-smoke.log
    for log in build-san/fuzz-logs/*.log; do
        [[ "$(cat "${log%.log}.rc" 2>/dev/null)" == 0 ]] || { echo "-- $log"; tail -40 "$log"; }
    done
    # The summary at the end names what crashed and how, with a small crashing input in base64,
    # for a log read from its tail.
    find build-san/fuzz-crashes -type f -newer build/fuzz-smoke.stamp -size -301c 2>/dev/null | while read -r unit; do
        echo "crashing input ${unit#build-san/fuzz-crashes/}: $(base64 -w0 "$unit")"
    done >build/fuzz-units.txt
    failed+=("fuzz ($(awk 'NF > 6 && $1 != "target" { v = $1 ":"; for (i = 7; i <= NF; i++) v = v " " $i; print v }' \
        build/fuzz-smoke.log | paste -sd ';' -))")
else
    tail -3 build/fuzz-smoke.log
fi

step "benchmark smoke"
if [[ -x build/bench/zendry_bench ]]; then
    build/bench/zendry_bench --benchmark_min_time=0.001 >build/bench-smoke.txt 2>&1 ||
        { tail -40 build/bench-smoke.txt; failed+=("benchmarks"); }
    echo "$(grep -c '^BM_' build/bench-smoke.txt || true) benchmark cases ran"
fi

end_phase
echo
echo "time per step:"
printf '%s\n' "${phases[@]}"
echo
if [[ ${#failed[@]} -gt 0 ]]; then
    [[ -f build/failed-cases.txt ]] && cat build/failed-cases.txt
    [[ -f build/fuzz-units.txt ]] && cat build/fuzz-units.txt
    echo "FAILED: ${failed[*]}"
    exit 1
fi
echo "all checks passed"
