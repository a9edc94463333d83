#!/usr/bin/env bash
# The C++ tests on an x86-64 CPU without AVX2 and on arm64, both under
# qemu user-mode emulation, plus the check that no AVX instruction sits in
# baseline code (scripts/cross_check.sh).
set -euo pipefail
bash scripts/cross_check.sh
