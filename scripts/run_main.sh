#!/usr/bin/env bash
# The main job: installs what is missing (the main profile of
# scripts/install_deps.sh), builds the plug-ins, and runs the
# example pipeline in Octave: learns a face template from real images, detects
# it on held-out data, prints the quality figure and writes the pictures to
# pipeline_out/. Options of run_pipeline can follow as Octave name/value text,
# e.g.: bash scripts/run_main.sh "'elements', 40, 'orientations', 12"
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install_deps.sh main
# Only the plug-ins: the tests and their packages belong to the test command.
# The logs go into the build folder.
mkdir -p build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKERNELS_BUILD_TESTS=OFF > build/configure.log 2>&1 ||
  { cat build/configure.log; exit 1; }
cmake --build build -j "$(nproc)" > build/build.log 2>&1 || { tail -50 build/build.log; exit 1; }
options=${1:-}
octave-cli --no-gui --quiet --norc --no-history --eval "addpath('$root/build/mex'); addpath('$root/pipeline'); run_pipeline('outDir', '$root/pipeline_out'${options:+, $options});"
