#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR), with $JOBS
# compile jobs (all cores when unset); with $BUILD_TARGETS (names separated by
# spaces) only those targets and what they link.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" "${targets[@]}"
