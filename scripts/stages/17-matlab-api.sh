#!/usr/bin/env bash
# MATLAB's MEX API, as far as it can be held here. Every plug-in built with
# mkoctfile --mex -R2018a (the interleaved-complex API, through the
# package's Makefile into build-r2018a/mex) and the Octave test suite run on
# that build, put on the path by orientkernels_setup as a MATLAB user does;
# then the C++ tests on the own host in its MATLAB mode (mwSize and mwIndex
# the unsigned size_t, mxGetPr for real double only), in build-matlab-api.
set -euo pipefail
root=$(pwd)
jobs=${KERNELS_JOBS:-2}
out="$root/build-r2018a"
rm -rf "$out"
mkdir -p "$out"
make -f package/Makefile -j "$jobs" MEXFLAGS="-R2018a -v" MEXDIR="$out/mex" HELPDIR="$out/mex" MDIR="$out/mex" \
     OBJDIR="$out/obj" > "$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }
# Every compile must have seen the interleaved-complex API.
compiles=$(grep -c -E '^\S*(g\+\+|c\+\+|clang\+\+)\S* -c ' "$out/build.log" || true)
interleaved=$(grep -E '^\S*(g\+\+|c\+\+|clang\+\+)\S* -c ' "$out/build.log" | grep -c -e '-DMX_HAS_INTERLEAVED_COMPLEX=1' || true)
if [ "$compiles" -eq 0 ] || [ "$compiles" -ne "$interleaved" ]; then
  echo "matlab-api: $interleaved of $compiles compiles saw -DMX_HAS_INTERLEAVED_COMPLEX=1"
  exit 1
fi
echo "matlab-api: $(ls "$out"/mex/*.mex | wc -l) plug-ins built with -R2018a ($compiles compiles)"
# The setup function: it refuses a folder without the plug-ins, and puts
# the plug-ins ahead of the help files in toolbox/, should that folder be
# on the path.
octave-cli --no-gui --quiet --norc --no-history --eval "
  addpath('$root'); empty = tempname(); mkdir(empty); bad = 0;
  for where = {fullfile(empty, 'none'), empty}
    try, orientkernels_setup(where{1}); bad = bad + 1; printf('setup accepted %s\n', where{1});
    catch err, if ~strcmp(err.identifier, 'orientkernels_setup:notBuilt'), bad = bad + 1; disp(err.message); end, end
  end
  rmdir(empty);
  addpath('$root/toolbox'); orientkernels_setup('$out/mex');
  if ~strcmp(which('peak_pool'), '$out/mex/peak_pool.mex'), bad = bad + 1; printf('peak_pool is %s\n', which('peak_pool')); end
  if exist('template_detect') ~= 2 || exist('run_pipeline') ~= 2, bad = bad + 1; disp('pipeline or examples not on the path'); end
  printf('setup: %d passed, %d failed\n', 4 - bad, bad); exit(bad > 0);"
OCTAVE_SUITE_LABEL=r2018a-suite bash scripts/octave_suite.sh "addpath('$root'); orientkernels_setup('$out/mex');"

mkdir -p build-matlab-api
cmake -S . -B build-matlab-api -DCMAKE_BUILD_TYPE=Release -DKERNELS_BUILD_MEX=OFF -DKERNELS_OWN_HOST_API=matlab \
      -DKERNELS_WERROR=ON > build-matlab-api/configure.log 2>&1 || { cat build-matlab-api/configure.log; exit 1; }
cmake --build build-matlab-api -j "$jobs" > build-matlab-api/build.log 2>&1 || { tail -60 build-matlab-api/build.log; exit 1; }
cd build-matlab-api && ctest -j "$jobs" --output-on-failure
