#!/usr/bin/env bash
# build_mex.m, the build for M-code users, under Octave: it must build every
# plug-in, and what it built must load, print its help and run its demo.
set -euo pipefail
root=$(pwd)
out="$root/build-mexscript"
rm -rf "$out"
octave-cli --no-gui --quiet --norc --no-history --eval "build_mex('$out');"
octave-cli --no-gui --quiet --norc --no-history --eval "
  addpath('$out'); addpath('$root/examples');
  lists = dir('$root/plugins/*.sources'); bad = 0;
  for k = 1:numel(lists)
    name = regexprep(lists(k).name, '\.sources\$', '');
    if exist(name, 'file') ~= 3, printf('%s: not built by build_mex\n', name); bad = bad + 1; end
    if isempty(strfind(evalc(['help ' name]), 'See also')), printf('%s: no help\n', name); bad = bad + 1; end
  end
  run_demos('$out');
  printf('%d passed, %d failed\n', numel(lists) - bad, bad);
  exit(bad > 0);"
