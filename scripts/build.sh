#!/usr/bin/env bash
# Configures and builds everything into build/ (or $BUILD_DIR), with $JOBS
# compile jobs (all cores when unset).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >/dev/null
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"
