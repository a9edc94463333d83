#!/usr/bin/env bash
# Detections of a learned template in image files, as CSV:
#   file,x,y,width,height,angle,scale,score
#
#   bash scripts/detect.sh [--shard I/N] [--jobs J] [--threshold T] [--rotations "A B ..."]
#                          [--list NAMES.txt] [--output OUT.csv] MODEL.mat [FILE...]
#
# Every option, the CSV and the exit status (0 all done, 1 some file failed,
# 2 a bad call) are those of template_detect_batch (pipeline/, `--help` or
# `help template_detect_batch`); this script only finds the M-functions and
# the plug-ins and hands it the arguments. In the source tree the plug-ins
# come from $TEMPLATE_MEX_DIR, else build/mex; the installed Octave package
# carries this script as bin/detect.sh, where it loads the package
# (pkg load orientkernels), and $TEMPLATE_MEX_DIR, if set, goes ahead of it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [ -f "$here/../orientkernels_setup.m" ] && [ -d "$here/../pipeline" ]; then
  DETECT_ROOT=$(cd "$here/.." && pwd)
  DETECT_MEX=${TEMPLATE_MEX_DIR:-$DETECT_ROOT/build/mex}
  if [ ! -d "$DETECT_MEX" ]; then
    echo "detect: no plug-ins in $DETECT_MEX: build them (cmake -S . -B build && cmake --build build)," >&2
    echo "detect: set TEMPLATE_MEX_DIR to a folder that holds them, or run the installed package's bin/detect.sh" >&2
    exit 2
  fi
else
  DETECT_ROOT=
  DETECT_MEX=${TEMPLATE_MEX_DIR:-}
fi
# The arguments reach Octave through a file, each ended by a NUL byte, so
# that no name is ever parsed as Octave code.
DETECT_ARGS=$(mktemp)
trap 'rm -f "$DETECT_ARGS"' EXIT
if [ $# -gt 0 ]; then printf '%s\0' "$@" > "$DETECT_ARGS"; fi
export DETECT_ROOT DETECT_MEX DETECT_ARGS
status=0
octave-cli --no-gui --quiet --norc --no-history --eval "
  try
    root = getenv('DETECT_ROOT'); mex = getenv('DETECT_MEX');
    if isempty(root)
      pkg('load', 'orientkernels');
      if ~isempty(mex), addpath(mex); end
    else
      % toolbox/ for alloc_map_grid, which an installed package's plug-in
      % folder does not hold; orientkernels_setup puts the plug-ins ahead of it.
      addpath(fullfile(root, 'toolbox')); addpath(root);
      orientkernels_setup(mex);
    end
  catch err
    fprintf(2, 'detect: %s\n', err.message); exit(2);
  end
  fid = fopen(getenv('DETECT_ARGS'), 'r'); raw = fread(fid, Inf, 'char=>char')'; fclose(fid);
  args = {};
  if ~isempty(raw), args = strsplit(raw(1:end - 1), char(0), 'CollapseDelimiters', false); end
  exit(template_detect_batch(args));" || status=$?
exit $status
