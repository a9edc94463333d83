#!/usr/bin/env bash
# The fast paths on machines this one is not. Builds the C++ core, the own
# host and the C++ tests (no Octave) twice and runs every C++ test:
#  1. x86-64 baseline build under qemu-x86_64 -cpu Nehalem, a CPU without
#     AVX2: dispatch must pick SSE2 (KERNELS_EXPECT_BEST_SIMD tells the
#     tests what to expect) and every test must pass. This qemu runs
#     AVX instructions even for CPU models that lack them, so the same build
#     is also disassembled: no function outside the simd_avx2 / lanes_avx2
#     namespaces may hold a VEX-encoded (AVX) instruction, which is what an
#     AVX2 helper inlined into baseline code would leave.
#  2. arm64 cross build (g++-aarch64-linux-gnu, GoogleTest built from
#     Debian's /usr/src/googletest) under qemu-aarch64: the NEON path.
# Build folders: build-cross-x86, build-cross-arm64. With --x86-build DIR,
# step 1 runs the C++ test programs of an existing release build in DIR
# instead (the test command passes the main stage's build). Exits non-zero
# on any failure.
set -euo pipefail
x86_reuse=""
if [ "${1:-}" = "--x86-build" ] && [ -n "${2:-}" ]; then x86_reuse=$2; fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${KERNELS_JOBS:-$(nproc)}
failed=0

for tool in qemu-x86_64 qemu-aarch64 aarch64-linux-gnu-g++ objdump; do
  command -v "$tool" > /dev/null || { echo "cross_check: $tool is missing (scripts/install_deps.sh)"; exit 1; }
done

configure() {  # folder, then cmake arguments
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKERNELS_BUILD_MEX=OFF -DKERNELS_BUILD_TESTS=ON "$@" \
    > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
}

# 1. x86-64 without AVX2.
echo "--- x86-64 baseline (qemu-x86_64 -cpu Nehalem)"
if [ -n "$x86_reuse" ] && [ -x "$x86_reuse/tests/test_core" ]; then
  x86=$x86_reuse
  passed=0; bad=0; skipped=0
  # test_core once per target, as ctest runs it there (the names of its
  # cpp_core_on_<target> tests, which tests/CMakeLists.txt reads from
  # core/simd_targets.h); a target the emulated CPU cannot run exits 77.
  targets=$(cd "$x86" && ctest -N | sed -n 's/.*cpp_core_on_\([a-z0-9_]*\)$/\1/p')
  [ -n "$targets" ] || { echo "cross_check: no cpp_core_on_<target> tests in $x86"; exit 1; }
  run_program() {  # program, log name, then environment assignments
    local program=$1 log="$x86/qemu-$2.log"; shift 2
    local rc=0
    env "$@" KERNELS_EXPECT_BEST_SIMD=sse2 qemu-x86_64 -cpu Nehalem "$program" > "$log" 2>&1 || rc=$?
    if [ "$rc" -eq 0 ]; then
      passed=$((passed + 1))
    elif [ "$rc" -eq 77 ]; then
      skipped=$((skipped + 1)); echo "skipped under qemu: $(grep -m 1 SKIPPED "$log")"
    else
      bad=$((bad + 1)); echo "FAILED under qemu: $program $*"; tail -30 "$log"
    fi
  }
  for program in "$x86"/tests/test_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    if [ "$(basename "$program")" = test_core ]; then
      for target in $targets; do run_program "$program" "test_core_on_$target" "KERNELS_TEST_TARGET=$target"; done
    else
      run_program "$program" "$(basename "$program")"
    fi
  done
  echo "x86-nehalem: $passed passed, $bad failed ($skipped skipped: targets the CPU cannot run)"
  [ "$bad" -eq 0 ] || failed=1
else
  x86=build-cross-x86
  configure "$x86" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-x86_64;-cpu;Nehalem"
  cmake --build "$x86" -j "$jobs" > "$x86/build.log" 2>&1 || { tail -40 "$x86/build.log"; exit 1; }
  (cd "$x86" && KERNELS_EXPECT_BEST_SIMD=sse2 ctest -j "$jobs" --output-on-failure) || failed=1
fi

echo "--- AVX instructions outside the AVX2 functions"
leaks=$(find "$x86" -name '*.o' -print0 | xargs -0 objdump -d -C --no-show-raw-insn 2> /dev/null | awk '
  /^[0-9a-f]+ <.*>:$/ { fn = $0; sub(/^[0-9a-f]+ </, "", fn); sub(/>:$/, "", fn); next }
  /^ +[0-9a-f]+:\t/ {
    split($0, parts, "\t"); insn = parts[2]
    if ((insn ~ /^v[a-z0-9]+( |$)/ || insn ~ /%[yz]mm/) && fn !~ /(simd|lanes)_avx2::/) print fn ": " insn
  }' | sort -u | head -20)
if [ -n "$leaks" ]; then
  echo "AVX code in baseline functions:"; echo "$leaks"; failed=1
  echo "avx-scan: 0 passed, 1 failed"
else
  echo "avx-scan: 1 passed, 0 failed"
fi

# 2. arm64.
arm=build-cross-arm64
gtest_prefix="$root/$arm/googletest"
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  mkdir -p "$arm/googletest-build"
  cmake -S /usr/src/googletest -B "$arm/googletest-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ \
    -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF \
    > "$arm/googletest.log" 2>&1 || { cat "$arm/googletest.log"; exit 1; }
  cmake --build "$arm/googletest-build" -j "$jobs" --target install >> "$arm/googletest.log" 2>&1 \
    || { tail -40 "$arm/googletest.log"; exit 1; }
fi
configure "$arm" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
  -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc \
  -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" -DCMAKE_FIND_ROOT_PATH="$gtest_prefix;/usr/aarch64-linux-gnu" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-aarch64;-L;/usr/aarch64-linux-gnu"
cmake --build "$arm" -j "$jobs" > "$arm/build.log" 2>&1 || { tail -40 "$arm/build.log"; exit 1; }
echo "--- arm64 (qemu-aarch64)"
(cd "$arm" && KERNELS_EXPECT_BEST_SIMD=neon ctest -j "$jobs" --output-on-failure) || failed=1

exit $failed
