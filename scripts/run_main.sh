#!/usr/bin/env bash
# The main job: installs what is missing, builds the plug-ins, and runs the
# example in Octave.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
cmake --build build -j "$(nproc)" > build.log 2>&1 || { tail -50 build.log; exit 1; }
octave-cli --no-gui --quiet --norc --eval "addpath('$root/examples'); run_demos('$root/build/mex');"
