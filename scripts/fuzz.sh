#!/usr/bin/env bash
# Runs every libFuzzer target of the sanitizer build (ASan/UBSan, clang) for SECONDS each and
# prints one line per target: executions, coverage, corpus size and the crash it found, if any.
# Exits non-zero when a target crashed, timed out or ran out of memory.
#
#   scripts/fuzz.sh [-j JOBS] [--no-build] [--seed N] [SECONDS] [NAME...]
#
# SECONDS defaults to 600. JOBS (default: the number of cores) targets run at once. --seed fixes
# libFuzzer's random seed, so that a run repeats the inputs of an earlier one with that seed (as
# far as its time takes it); without it every run draws new ones. NAMEs
# (e.g. "bmp") limit the run to those targets. ZENDRY_SAN_BUILD names another sanitizer build
# folder than build-san. The corpus grows in build-san/fuzz-corpus/NAME
# and is kept between runs, seeded from <folder>/fuzz/corpus/NAME; a crashing input is written
# to build-san/fuzz-crashes/NAME/ and its report to build-san/fuzz-logs/NAME.log.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

jobs=$(nproc)
build=1
seconds=600
seed=
names=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --no-build) build=0; shift ;;
    --seed) seed=$2; shift 2 ;;
    -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *)
        if [[ "$1" =~ ^[0-9]+$ ]]; then
            seconds=$1
        else
            names+=("$1")
        fi
        shift
        ;;
    esac
done

san=${ZENDRY_SAN_BUILD:-build-san}
if [[ $build -eq 1 ]]; then
    if [[ ! -f $san/build.ninja ]]; then
        CC=clang CXX=clang++ cmake -S . -B $san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
            -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
            -DZENDRY_SANITIZE=ON -DZENDRY_BENCH=OFF >/dev/null || { echo "sanitizer configure failed"; exit 1; }
    fi
    mapfile -t all < <(ninja -C $san -t targets all | grep -o '^fuzz_[a-z0-9_]*' | sort -u)
    if [[ ${#all[@]} -eq 0 ]]; then
        echo "no fuzz targets in $san"
        exit 1
    fi
    ninja -C $san -j "$jobs" "${all[@]}" >$san/fuzz-build.log 2>&1 ||
        { tail -40 $san/fuzz-build.log; echo "fuzz target build failed"; exit 1; }
fi

shopt -s nullglob
targets=()
for f in $san/fuzz/fuzz_*; do
    [[ -x "$f" ]] || continue
    name=$(basename "$f"); name=${name#fuzz_}
    if [[ ${#names[@]} -gt 0 ]]; then
        keep=0
        for n in "${names[@]}"; do [[ "$n" == "$name" ]] && keep=1; done
        [[ $keep -eq 1 ]] || continue
    fi
    targets+=("$name")
done
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "no fuzz targets found in $san/fuzz"
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p $san/fuzz-logs

# One target: fresh log, the kept corpus first (libFuzzer adds new inputs only to the first
# folder), then the checked-in seeds.
run_one() {
    local name=$1
    local corpus=$san/fuzz-corpus/$name crashes=$san/fuzz-crashes/$name
    mkdir -p "$corpus" "$crashes"
    local seeds=()
    for d in */fuzz/corpus/"$name" */*/fuzz/corpus/"$name"; do seeds+=("$d"); done
    # A single input that takes more than a minute is a hang, and reported as one.
    "$san/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 ${seed:+-seed="$seed"} \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}" \
        >"$san/fuzz-logs/$name.log" 2>&1
    echo $? >"$san/fuzz-logs/$name.rc"
}

# The line of one finished target.
report() {
    local name=$1 log=$san/fuzz-logs/$1.log
    local rc execs cov ft corp verdict
    rc=$(cat "$san/fuzz-logs/$name.rc" 2>/dev/null || echo 1)
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    [[ -n "$execs" ]] || execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    corp=$(ls "$san/fuzz-corpus/$name" | wc -l)
    if [[ "$rc" == 0 ]]; then
        verdict=0
    else
        local what
        what=$(grep -m1 -oE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-zA-Z-]+|runtime error: [^,]{0,60}|SUMMARY: [A-Za-z]+: [a-z-]+' "$log" | head -1)
        local unit
        unit=$(grep -o 'Test unit written to [^ ]*' "$log" | tail -1 | sed 's/Test unit written to //')
        verdict="1 (${what:-exit $rc}) ${unit}"
    fi
    printf '%-14s %12s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$corp" "$verdict"
}

echo "fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at a time${seed:+, seed $seed}"
running=0
for name in "${targets[@]}"; do
    if [[ $running -ge $jobs ]]; then
        wait -n
        running=$((running - 1))
    fi
    run_one "$name" &
    running=$((running + 1))
done
wait

printf '%-14s %12s %8s %8s %8s  %s\n' target executions cov features corpus crashes
crashed=()
for name in "${targets[@]}"; do
    report "$name"
    [[ "$(cat "$san/fuzz-logs/$name.rc" 2>/dev/null)" == 0 ]] || crashed+=("$name")
done
if [[ ${#crashed[@]} -gt 0 ]]; then
    echo "crashed: ${crashed[*]} (reports in $san/fuzz-logs/)"
    exit 1
fi
