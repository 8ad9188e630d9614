#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
# Qt wants a private runtime folder; a headless machine may not have one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then export XDG_RUNTIME_DIR="$(mktemp -d)"; fi
export QT_QPA_PLATFORM=offscreen
# The TCP client connects only to 127.0.0.0/8 while this is set: nothing started
# from here reaches a radar network by mistake.
export GPR_LOOPBACK_ONLY=1
# Every program the tests compare against is installed below: a missing one
# fails its tests here instead of skipping them.
export GPR_TOOLS_REQUIRED=1
BUILD_DIR=${BUILD_DIR:-build}
./scripts/setup.sh
# Check: built to run the tests once (no optimisation, no debug info), which
# compiles markedly faster than the default RelWithDebInfo. The benchmark
# program is built too, never run: its files include headers of every layer
# first, as no library's or test's file does (those come in batches, after
# precompiled headers), so such a header that does not stand on its own fails
# here, not only in an optimised build. (Every header alone, the target
# headers_alone, takes about six times as long as the benchmark program.)
./scripts/build.sh -DCMAKE_BUILD_TYPE=Check -DGPR_BUILD_BENCH=ON
# Each entry (a test suite) may take 25 minutes. A machine busy with other
# builds (a load of 30 to 50 on 8 cores) runs a suite some six times slower
# than a quiet one: the longest then need about 6 minutes on two cores, under a
# third of the limit; a quiet machine runs each in a minute or less.
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 1500
