#!/usr/bin/env bash
# build_mex.m, the build for M-code users, under Octave: it must build every
# plug-in (those of the list fftw in plugins/build.lists unless it says it
# left them out, FFTW not linking), and what it built must load, print its
# help and run its demo.
set -euo pipefail
root=$(pwd)
out="$root/build-mexscript"
rm -rf "$out"
mkdir -p "$out"
octave-cli --no-gui --quiet --norc --no-history --eval "build_mex('$out');" 2>&1 | tee "$out/build.log"
octave-cli --no-gui --quiet --norc --no-history --eval "
  addpath('$out'); addpath('$root/examples');
  lists = dir('$root/plugins/*.sources'); bad = 0; left = 0;
  built_log = fileread('$out/build.log');
  for k = 1:numel(lists)
    name = regexprep(lists(k).name, '\.sources\$', '');
    if exist(name, 'file') ~= 3 && ~isempty(strfind(built_log, ['build_mex: left out ' name ':']))
      printf('%s: left out by build_mex (FFTW)\n', name); left = left + 1; continue;
    end
    if exist(name, 'file') ~= 3, printf('%s: not built by build_mex\n', name); bad = bad + 1; end
    if isempty(strfind(evalc(['help ' name]), 'See also')), printf('%s: no help\n', name); bad = bad + 1; end
  end
  run_demos('$out');
  printf('%d passed, %d failed, %d left out\n', numel(lists) - bad - left, bad, left);
  exit(bad > 0);"
