#!/usr/bin/env bash
# 64-bit Windows build: the core, the adapters, the own host and the C++
# tests cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake, warnings
# as errors) and run under Wine, without the FFTW plug-ins. This is where a 32-bit long, a size_t that is
# not unsigned long, or a header that differs shows up. GoogleTest is built
# from Debian's /usr/src/googletest with the same compiler. Wine runs in a
# fresh prefix in a temporary folder, without Mono and Gecko.
set -euo pipefail
jobs=${KERNELS_JOBS:-2}
root=$(pwd)
out="$root/build-mingw"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
mkdir -p "$out"

gtest_prefix="$out/googletest"
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
        > "$out/googletest-configure.log" 2>&1 || { cat "$out/googletest-configure.log"; exit 1; }
  cmake --build "$out/googletest-build" -j "$jobs" > "$out/googletest-build.log" 2>&1 ||
    { tail -40 "$out/googletest-build.log"; exit 1; }
  cmake --install "$out/googletest-build" > /dev/null
fi

cmake -S . -B "$out/kernels" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DKERNELS_BUILD_MEX=OFF -DKERNELS_WERROR=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
      > "$out/configure.log" 2>&1 || { cat "$out/configure.log"; exit 1; }
# The plug-ins that link FFTW stay out of Windows builds, whatever FFTW the
# build machine has; the M-code stands in for them.
if ! grep -q -- "-- left out .*Windows" "$out/configure.log"; then
  echo "mingw: the FFTW plug-ins were not left out of the Windows build"; exit 1
fi
cmake --build "$out/kernels" -j "$jobs"

export WINEPREFIX
WINEPREFIX=$(mktemp -d)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
cleanup() {
  wineserver -k > /dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# The prefix is made once, before the tests run side by side in it.
wineboot -i > /dev/null 2>&1 || wine cmd /c exit > /dev/null 2>&1 || true
cd "$out/kernels" && ctest -j "$jobs" --output-on-failure
