#!/usr/bin/env bash
# A Slurm job array that finds a learned template in a large collection of
# photographs: each of the 16 tasks takes every 16th file of one list
# (task 1 files 1, 17, 33, ...; task 2 files 2, 18, ...), and writes its own
# CSV. Submit from the repository root, after building the plug-ins
# (cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build):
#
#   find /data/photos -name '*.jpg' | sort > photos.txt
#   sbatch docs/detect_slurm.sh face_model.mat photos.txt
#
# and join the pieces when all tasks are done (one header kept):
#
#   awk 'FNR > 1 || NR == 1' detections_*.csv > detections.csv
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
bash scripts/detect.sh --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --list "$list" "$model" \
  > "detections_$(printf '%03d' "$SLURM_ARRAY_TASK_ID").csv"
# The same split without Slurm, 8 processes on one machine with GNU parallel:
#   parallel -j 8 'bash scripts/detect.sh --shard {}/8 --list photos.txt face_model.mat > part_{}.csv' ::: $(seq 8)
