#!/usr/bin/env bash
# A short, deterministic run of every plug-in's fuzz target (build-fuzz:
# clang, AddressSanitizer, UBSan, libFuzzer): a fixed -seed and a fixed number
# of -runs from the seed corpus, so that CI keeps the targets building and
# their harness checks passing without depending on luck. Longer runs:
# scripts/fuzz.sh.
set -uo pipefail
jobs=${KERNELS_JOBS:-2}
runs=${FUZZ_SMOKE_RUNS:-4000}
mkdir -p build-fuzz
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DKERNELS_BUILD_MEX=OFF \
      -DKERNELS_BUILD_FUZZ=ON -DKERNELS_WERROR=ON > build-fuzz/configure.log 2>&1 ||
  { cat build-fuzz/configure.log; exit 1; }
cmake --build build-fuzz -j "$jobs" || exit 1

fuzz=build-fuzz/fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for target in "$fuzz"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target" | sed 's/^fuzz_//')
  mkdir -p "$work/$name"
  # Past findings (fuzz/regressions/<name>) run first, with the seeds; new
  # inputs go to the scratch folder (the first), never into the seeds.
  regressions=()
  [ -d "fuzz/regressions/$name" ] && regressions=("fuzz/regressions/$name")
  if "$target" -seed=1 -runs="$runs" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
       -artifact_prefix="$work/$name/" "$work/$name" "$fuzz/corpus/$name" "${regressions[@]}" \
       > "$work/$name.log" 2>&1; then
    echo "PASS fuzz-smoke/$name ($(ls "$fuzz/corpus/$name" | wc -l) seeds, $runs runs)"
    passed=$((passed + 1))
  else
    echo "FAIL fuzz-smoke/$name"
    tail -40 "$work/$name.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz-smoke: $passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
