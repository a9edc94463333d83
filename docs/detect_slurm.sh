#!/usr/bin/env bash
# A Slurm job array that finds a learned template in a large collection of
# photographs: task I of N takes every N-th file of one list from the I-th
# (task 1 files 1, 17, 33, ...; task 2 files 2, 18, ...) and appends its
# rows to OUTDIR/detections_<I>.csv. Submit from the repository root, after
# building the plug-ins (cmake -S . -B build && cmake --build build):
#
#   find /data/photos -name '*.jpg' | sort > photos.txt
#   mkdir -p detections
#   sbatch docs/detect_slurm.sh face_model.mat photos.txt detections [OPTION...]
#
# (OPTIONs go to the batch command, e.g. --threshold 2). A task that was
# killed (time limit, node failure) or had files fail keeps every row it
# wrote: submitting the same command again does only the files still
# missing. Join the pieces when all tasks are done (one header kept):
#
#   awk 'FNR > 1 || NR == 1' detections/detections_*.csv > detections.csv
#
# With the installed Octave package instead of the source tree, set
# DETECT_COMMAND to its bin/detect.sh (`pkg list` shows the package folder).
# Number the array from 1 (--array=1-N, no step): task I is shard I/N.
#
# Memory and time: template_detect scores each level in tiles of at most
# 1024 x 1024 positions, so its memory no longer grows with the pyramid. Peak
# resident set of one octave-cli process (GNU time's "Maximum resident set
# size", a face model learned with template_learn's defaults, default scales,
# one angle, one core): 0.41 GB for 512 x 512 (1.4 s), 0.77 GB for
# 4000 x 3000 (12 Mpixel, a phone camera's, 75 s); 0.86 GB for 50 Mpixel
# in an earlier version. Before the tiles 512 x 512 took 0.9 GB and
# 12 Mpixel about 13 GB. Beyond the tiles each photograph's own copies grow with its
# pixels (the decoded file, the grey doubles: about 20 bytes a pixel, 1 GB
# for 50 Mpixel), so 4G covers photographs up to 50 Mpixel and leaves room.
# --jobs J needs J times as much.
#
#SBATCH --job-name=detect
#SBATCH --array=1-16
#SBATCH --cpus-per-task=1
#SBATCH --mem=4G
#SBATCH --time=02:00:00
#SBATCH --output=detect_%A_%a.log
set -euo pipefail
model=$1
list=$2
outdir=${3:-.}
shift $(( $# < 3 ? $# : 3 ))
task=$(( SLURM_ARRAY_TASK_ID - ${SLURM_ARRAY_TASK_MIN:-1} + 1 ))
bash "${DETECT_COMMAND:-scripts/detect.sh}" --shard "$task/$SLURM_ARRAY_TASK_COUNT" --list "$list" \
  --output "$outdir/detections_$(printf '%03d' "$task").csv" "$@" "$model"
# The same split without Slurm, 8 processes on one machine with GNU parallel:
#   parallel -j 8 bash scripts/detect.sh --shard {}/8 --list photos.txt \
#     --output detections/part_{}.csv face_model.mat ::: $(seq 8)
