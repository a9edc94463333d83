#!/usr/bin/env bash
# The C++ tests (the kernels, the intake, every adapter through the own host)
# built with AddressSanitizer and UBSan in build-asan: any report stops the
# test program and fails its test. No Octave needed.
set -euo pipefail
jobs=${KERNELS_JOBS:-2}
mkdir -p build-asan
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DKERNELS_BUILD_MEX=OFF -DKERNELS_SANITIZE=ON \
      -DKERNELS_WERROR=ON > build-asan/configure.log 2>&1 || { cat build-asan/configure.log; exit 1; }
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-asan && ctest -j "$jobs" --output-on-failure
