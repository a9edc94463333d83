#!/usr/bin/env bash
# Runs the Octave test suite (every tests/octave/test_*.m group, one fresh
# octave-cli each, KERNELS_JOBS side by side) after the given Octave code has
# put the plug-ins on the path, e.g.
#   bash scripts/octave_suite.sh "pkg load orientkernels;"
# Prints each group's failures and one line "<label>: N passed, N failed".
# The label is OCTAVE_SUITE_LABEL (default octave-suite).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
setup=$1
label=${OCTAVE_SUITE_LABEL:-octave-suite}
jobs=${KERNELS_JOBS:-2}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

export OCTAVE_SUITE_SETUP=$setup OCTAVE_SUITE_TESTS="$root/tests/octave" OCTAVE_SUITE_LOGS=$logs
run_group() {
  octave-cli --no-gui --quiet --norc --no-history --eval \
    "eval(getenv('OCTAVE_SUITE_SETUP')); addpath(getenv('OCTAVE_SUITE_TESTS')); exit(~run_group('$1'));" \
    > "$OCTAVE_SUITE_LOGS/$1.log" 2>&1
  echo $? > "$OCTAVE_SUITE_LOGS/$1.rc"
}
export -f run_group
ls "$root"/tests/octave/test_*.m | xargs -n 1 basename | sed 's/\.m$//' |
  xargs -P "$jobs" -I{} bash -c 'run_group "$1"' _ {}

passed=0
failed=0
for log in "$logs"/*.log; do
  group=$(basename "$log" .log)
  read -r p f < <(sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$log" | tail -n 1)
  if [ "$(cat "$logs/$group.rc")" != 0 ] || [ -z "${p:-}" ]; then
    echo "FAIL $group"
    grep -v '^PASS ' "$log" | tail -n 30
    failed=$((failed + ${f:-0}))
    [ "${f:-0}" -gt 0 ] || failed=$((failed + 1))
  else
    echo "PASS $group ($p tests)"
  fi
  passed=$((passed + ${p:-0}))
  p=; f=
done
echo "$label: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
