#!/usr/bin/env bash
# The benchmark: a release build in build-bench, then every kernel's plain
# path against its fast path (median times and speed-up), then the threads
# table (the fast path at 1, 2, 4, 8 and all threads, with a streaming copy of
# as many bytes). Arguments go to kernels_bench: --rounds N, --fast
# TARGET (a target's name, core/simd_targets.h), --threads-only, --no-threads,
# kernel names.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mkdir -p build-bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKERNELS_BUILD_BENCH=ON -DKERNELS_BUILD_MEX=OFF \
      -DKERNELS_BUILD_TESTS=OFF > build-bench/configure.log 2>&1 || { cat build-bench/configure.log; exit 1; }
cmake --build build-bench --target kernels_bench -j "${KERNELS_JOBS:-$(nproc)}" > /dev/null
build-bench/bench/kernels_bench "$@"
