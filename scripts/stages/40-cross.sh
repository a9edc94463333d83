#!/usr/bin/env bash
# The C++ tests on an x86-64 CPU without AVX2 and on arm64, both under
# qemu user-mode emulation, plus the check that no AVX instruction sits in
# baseline code (scripts/cross_check.sh). The x86-64 part runs the test
# programs of the main stage's release build when it is there.
set -euo pipefail
bash scripts/cross_check.sh --x86-build build
