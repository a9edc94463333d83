#!/usr/bin/env bash
# The threaded C++ tests built with ThreadSanitizer in build-tsan: the worker
# pool, and every kernel run at several thread counts (tests whose names say
# Thread or WorkerPool), plus the intake that decides the thread count. Any
# data race it reports fails the test program. No Octave needed.
set -euo pipefail
jobs=${KERNELS_JOBS:-2}
mkdir -p build-tsan
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DKERNELS_BUILD_MEX=OFF -DKERNELS_TSAN=ON \
      -DKERNELS_WERROR=ON > build-tsan/configure.log 2>&1 || { cat build-tsan/configure.log; exit 1; }
cmake --build build-tsan --target test_core test_intake -j "$jobs"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
passed=0
failed=0
run() {
  if "$@" > build-tsan/last.log 2>&1; then
    passed=$((passed + 1))
    echo "PASS tsan/$(basename "$1") $2"
  else
    failed=$((failed + 1))
    echo "FAIL tsan/$(basename "$1") $2"
    tail -60 build-tsan/last.log
  fi
}
# test_core runs on one instruction-set target at a time, the one
# KERNELS_TEST_TARGET names: every target ctest knows, those this machine
# cannot run reported as skipped (exit code 77).
targets=$(cd build-tsan && ctest -N -R '^cpp_core_on_' | sed -n 's/.*cpp_core_on_\([a-z0-9]*\)$/\1/p')
[ -n "$targets" ] || { echo "tsan: no cpp_core_on_<target> tests in build-tsan"; exit 1; }
for target in $targets; do
  if KERNELS_TEST_TARGET=$target build-tsan/tests/test_core --gtest_filter='*Thread*:*WorkerPool*' > build-tsan/last.log 2>&1; then
    passed=$((passed + 1)); echo "PASS tsan/test_core on $target"
  elif [ $? -eq 77 ]; then
    echo "SKIP tsan/test_core on $target: $(grep -m 1 -i skip build-tsan/last.log)"
  else
    failed=$((failed + 1)); echo "FAIL tsan/test_core on $target"; tail -60 build-tsan/last.log
  fi
done
run build-tsan/tests/test_intake --gtest_filter='*'
echo "tsan: $passed passed, $failed failed"
[ $failed -eq 0 ]
