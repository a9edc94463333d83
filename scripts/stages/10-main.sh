#!/usr/bin/env bash
# Release build of the core, the plug-ins and the tests; every C++ and Octave
# test through ctest. Warnings in the project's own code fail the build.
set -euo pipefail
mkdir -p build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKERNELS_BUILD_TESTS=ON -DKERNELS_WERROR=ON > build/configure.log 2>&1 ||
  { cat build/configure.log; exit 1; }
cmake --build build -j "${KERNELS_JOBS:-2}"
cd build && ctest -j "${KERNELS_JOBS:-2}" --output-on-failure
