#!/usr/bin/env bash
# Installs what the product needs and is missing, builds the product into
# build/ (no tests: test.sh installs and builds those), and runs the main job:
# the scrivlock tool uncomments and re-comments the bundled example project (on
# a copy, so the example stays as it is).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSCRIVLOCK_BENCH=OFF
cmake --build build -j"$(nproc)"
tools/demo.sh build/apps/scrivlock/scrivlock
