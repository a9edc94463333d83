#!/usr/bin/env bash
# Detections of a learned template in image files, as CSV on the standard output:
#   file,x,y,width,height,angle,scale,score
# (x the column and y the row of the box's top-left corner, MATLAB's convention).
#
#   bash scripts/detect.sh [--shard I/N] [--jobs J] [--threshold T] [--rotations "A B ..."]
#                          [--list NAMES.txt] MODEL.mat [FILE...]
#
# MODEL.mat holds a variable `model` saved from template_learn. --shard I/N
# takes every N-th file starting from the I-th (I = 1 .. N), so N processes
# (a Slurm job array, GNU parallel) split one list with no coordination;
# --jobs J runs J files at once in one process (octave-parallel); --list
# reads more file names, one a line, after those given as arguments. The
# plug-ins are taken from build/mex (build them first) or $TEMPLATE_MEX_DIR.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shard_i=1; shard_n=1; jobs=1; extra=""; names=()
usage() { echo "usage: bash scripts/detect.sh [--shard I/N] [--jobs J] [--threshold T] [--rotations \"A B\"] [--list NAMES.txt] MODEL.mat [FILE...]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --shard)
      [ $# -ge 2 ] || usage
      if [[ ! "$2" =~ ^([0-9]+)/([0-9]+)$ ]]; then echo "detect.sh: --shard takes I/N, got '$2'" >&2; exit 2; fi
      shard_i=${BASH_REMATCH[1]}; shard_n=${BASH_REMATCH[2]}
      if [ "$shard_n" -lt 1 ] || [ "$shard_i" -lt 1 ] || [ "$shard_i" -gt "$shard_n" ]; then
        echo "detect.sh: --shard I/N needs 1 <= I <= N, got $2" >&2; exit 2
      fi
      shift 2;;
    --jobs) [ $# -ge 2 ] || usage; [[ "$2" =~ ^[0-9]+$ ]] || { echo "detect.sh: --jobs takes a number" >&2; exit 2; }; jobs=$2; shift 2;;
    --threshold) [ $# -ge 2 ] || usage; [[ "$2" =~ ^-?[0-9.eE+-]+$|^-?Inf$ ]] || { echo "detect.sh: --threshold takes a number" >&2; exit 2; }; extra="$extra, 'threshold', $2"; shift 2;;
    --rotations) [ $# -ge 2 ] || usage; [[ "$2" =~ ^[-0-9.eE+\ pi/*]+$ ]] || { echo "detect.sh: --rotations takes numbers" >&2; exit 2; }; extra="$extra, 'rotations', [$2]"; shift 2;;
    --list)
      [ $# -ge 2 ] || usage
      [ -f "$2" ] || { echo "detect.sh: no list file $2" >&2; exit 2; }
      mapfile -t listed < "$2"; names+=("${listed[@]}"); shift 2;;
    --) shift; break;;
    -*) usage;;
    *) break;;
  esac
done
[ $# -ge 1 ] || usage
model=$1; shift
[ -f "$model" ] || { echo "detect.sh: no model file $model" >&2; exit 2; }
list=$(mktemp)
trap 'rm -f "$list"' EXIT
k=0
for f in "$@" "${names[@]}"; do
  [ -n "$f" ] || continue
  k=$((k + 1))
  if [ $(( (k - shard_i) % shard_n )) -eq 0 ] && [ "$k" -ge "$shard_i" ]; then
    printf '%s\n' "$f" >> "$list"
  fi
done
mexdir=${TEMPLATE_MEX_DIR:-$root/build/mex}
export DETECT_MODEL="$model" DETECT_LIST="$list"
octave-cli --no-gui --quiet --norc --no-history --eval "
  addpath('$mexdir'); addpath('$root/pipeline');
  warning('off', 'all');
  s = load(getenv('DETECT_MODEL'), 'model');
  text = fileread(getenv('DETECT_LIST'));
  files = strsplit(text, char(10)); files = files(~cellfun(@isempty, files));
  printf('file,x,y,width,height,angle,scale,score\n');
  if isempty(files), exit(0); end
  dets = template_detect_files(s.model, files, 'jobs', $jobs$extra);
  for k = 1:numel(files)
    name = files{k};
    if any(name == ',') || any(name == '\"')
      name = ['\"' strrep(name, '\"', '\"\"') '\"'];
    end
    d = dets{k};
    for i = 1:size(d, 1)
      printf('%s,%.2f,%.2f,%.2f,%.2f,%.4f,%.4f,%.3f\n', name, d(i, :));
    end
  end
"
