#!/usr/bin/env bash
# Runs every plug-in's fuzz target for a bounded time:
#   bash scripts/fuzz.sh [seconds per target, default 60] [plug-in names...]
# Builds build-fuzz (clang, AddressSanitizer, UBSan, libFuzzer) with its seed
# corpus, then fuzzes each target in turn, starting from the seeds and from
# what earlier runs kept in build-fuzz/fuzz/kept/<name>, and from the past
# findings in fuzz/regressions/<name>. A finding is written to
# build-fuzz/fuzz/findings/<name>/: replay it with
#   KERNELS_DESCRIBE=1 build-fuzz/fuzz/fuzz_<name> <file>
# which prints the call's arguments. A call that runs for more than 10 s is a
# finding too (the harness caps every array). Exits non-zero if any target
# found something.
# FUZZ_JOBS=<n> runs n targets at once (default 1).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true
jobs=${KERNELS_JOBS:-$(nproc)}

mkdir -p build-fuzz
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DKERNELS_BUILD_MEX=OFF \
      -DKERNELS_BUILD_FUZZ=ON > build-fuzz/configure.log 2>&1 || { cat build-fuzz/configure.log; exit 1; }
cmake --build build-fuzz -j "$jobs" > build-fuzz/build.log 2>&1 || { tail -50 build-fuzz/build.log; exit 1; }

fuzz=build-fuzz/fuzz
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for target in "$fuzz"/fuzz_*; do [ -x "$target" ] && names+=("$(basename "$target" | sed 's/^fuzz_//')"); done
fi

run_one() {
  local name=$1
  mkdir -p "$fuzz/kept/$name" "$fuzz/findings/$name"
  local regressions=()
  [ -d "fuzz/regressions/$name" ] && regressions=("fuzz/regressions/$name")
  "$fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$fuzz/findings/$name/" "$fuzz/kept/$name" "$fuzz/corpus/$name" "${regressions[@]}" \
      > "$fuzz/$name.log" 2>&1
  local status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz/$name.log")
  if [ $status -eq 0 ]; then
    printf '%-16s %10s executions in %s s, nothing found\n' "$name" "${runs:-?}" "$seconds"
  else
    printf '%-16s FOUND something after %s executions: see %s and %s\n' "$name" "${runs:-?}" \
        "$fuzz/$name.log" "$fuzz/findings/$name/"
    grep -m 3 -E 'fuzz fault|ERROR:|runtime error|SUMMARY' "$fuzz/$name.log" | sed 's/^/    /'
  fi
  echo $status > "$fuzz/$name.status"
}

failed=0
passed=0
for name in "${names[@]}"; do
  rm -f "$fuzz/$name.status"
  if [ -x "$fuzz/fuzz_$name" ]; then
    run_one "$name" &
    while [ "$(jobs -rp | wc -l)" -ge "${FUZZ_JOBS:-1}" ]; do sleep 1; done
  fi
done
wait
for name in "${names[@]}"; do
  if [ "$(cat "$fuzz/$name.status" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
  else
    [ -x "$fuzz/fuzz_$name" ] || echo "$name: no fuzz target"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
