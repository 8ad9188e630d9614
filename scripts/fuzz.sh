#!/usr/bin/env bash
# Sets up the machine (clang 16 included), builds every libFuzzer target of
# tests/fuzz with clang in build-fuzz/ (AddressSanitizer, UndefinedBehaviorSanitizer
# and leak detection on), then runs each target for SECONDS seconds (default 60),
# as many at once as there are cores (JOBS caps the build and the runs).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (targets by name, e.g. scene_streams,
#                                              built and run alone; without any,
#                                              every target)
#
# Each target starts from its seeds (tests/fuzz/seeds/<target>) and keeps what it
# finds new in build-fuzz/fuzz-corpus/<target>, so that a later run goes on from
# there. A crash, a leak, a time-out, a memory blow-up (past the target's limits,
# memory_limits below), an undefined-behaviour report or a broken guarantee of a
# harness ends its target: the input is kept in build-fuzz/fuzz-findings/<target>/
# and named in the summary. Replay one with
#   build-fuzz/tests/fuzz/<target>_fuzzer <input file>
# Prints each target's executions; exits non-zero when the build fails or any
# target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
if ! [[ "$SECONDS_EACH" =~ ^[0-9]+$ ]] || [ "$SECONDS_EACH" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
JOBS=${JOBS:-$(nproc)}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then export XDG_RUNTIME_DIR="$(mktemp -d)"; fi
export GPR_LOOPBACK_ONLY=1
./scripts/setup.sh fuzz

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
CC=clang-16 CXX=clang++-16 cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGPR_FUZZ=ON -DGPR_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
# Targets named on the command line are built alone; without any, all of them.
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" --parallel "$JOBS" --target "${@/%/_fuzzer}"
else
  cmake --build "$BUILD_DIR" --target gpr_fuzzers --parallel "$JOBS"
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in tests/fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    targets+=("$name")
  done
fi

# The sanitizers' reports end the run (libFuzzer keeps the input); the OpenGL
# driver's own allocations are not leaks of ours.
export ASAN_OPTIONS=detect_leaks=1
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-16/bin/llvm-symbolizer
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan_suppressions.txt"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The memory a target's run may hold, in MB (-rss_limit_mb), and take in one
# allocation (-malloc_limit_mb). The readers of slice pictures and of project
# files read files of kilobytes: beyond these limits an input is a finding, as a
# PNG of a few dozen bytes whose chunk claims 2^31 - 1 bytes once made the
# picture decoder take 2 GB. The 3D engine's picture importers take pictures of
# up to 1 GiB as drawn (MaxPictureBytes) by design, so their one allocation may
# be that large, and no larger: the same 2 GB claim is a finding there too.
memory_limits() {
  case $1 in
    slice_container | project_file) echo "-rss_limit_mb=1024 -malloc_limit_mb=256" ;;
    engine_pictures) echo "-rss_limit_mb=3072 -malloc_limit_mb=1536" ;;
    *) echo "-rss_limit_mb=3072" ;;
  esac
}

runs="$BUILD_DIR/fuzz-runs"
mkdir -p "$runs"
# One target: its log, its executions and its findings in $runs/<target>.*
run_target() {
  local name=$1
  local exe="$BUILD_DIR/tests/fuzz/${name}_fuzzer"
  local corpus="$BUILD_DIR/fuzz-corpus/$name"
  local findings="$BUILD_DIR/fuzz-findings/$name"
  mkdir -p "$corpus" "$findings"
  rm -f "$runs/$name".*
  local seeds=()
  if [ -d "tests/fuzz/seeds/$name" ]; then seeds=("tests/fuzz/seeds/$name"); fi
  local before
  before=$(find "$findings" -type f | sort)
  local status=0
  local limits
  read -r -a limits <<<"$(memory_limits "$name")"
  "$exe" -max_total_time="$SECONDS_EACH" -timeout=30 "${limits[@]}" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$runs/$name.log" 2>&1 || status=$?
  sed -n 's/^stat::number_of_executed_units: *//p' "$runs/$name.log" | tail -n 1 >"$runs/$name.executions"
  comm -13 <(echo "$before") <(find "$findings" -type f | sort) | sed '/^$/d' >"$runs/$name.found"
  echo "$status" >"$runs/$name.status"
}

if [ ! -d "$BUILD_DIR/tests/fuzz" ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
for name in "${targets[@]}"; do
  if [ ! -x "$BUILD_DIR/tests/fuzz/${name}_fuzzer" ]; then
    echo "no fuzz target named $name" >&2
    exit 2
  fi
done

echo "Running ${#targets[@]} fuzz targets for $SECONDS_EACH s each, $JOBS at a time"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  run_target "$name" &
done
wait

failed=0
printf '%-20s %12s  %s\n' target executions result
for name in "${targets[@]}"; do
  executions=$(cat "$runs/$name.executions" 2>/dev/null || true)
  status=$(cat "$runs/$name.status" 2>/dev/null || echo 1)
  if [ "$status" = 0 ] && [ ! -s "$runs/$name.found" ]; then
    printf '%-20s %12s  %s\n' "$name" "${executions:-?}" "no finding"
    continue
  fi
  failed=1
  # What ended the run: a broken guarantee names itself, a sanitizer its report.
  what=$(grep -m1 -E '^guarantee broken: |^==[0-9]+==ERROR: |runtime error: |^==[0-9]+== ERROR: libFuzzer' \
    "$runs/$name.log" || true)
  printf '%-20s %12s  %s\n' "$name" "${executions:-?}" "FOUND (exit $status): ${what:-see $runs/$name.log}"
  while read -r input; do
    [ -n "$input" ] && echo "    input: $input"
  done <"$runs/$name.found"
  echo "    log:   $runs/$name.log"
done
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults"
  exit 1
fi
echo "fuzzing found nothing"
