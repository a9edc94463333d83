#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test
# stage in scripts/stages/ in name order (each builds what it needs in its own
# folder and prints its runner's summary). Exits non-zero if any stage fails.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install_deps.sh test || exit 1

export KERNELS_JOBS=${KERNELS_JOBS:-$(nproc)}
logs=$(mktemp -d)
failed=()
for stage in scripts/stages/*.sh; do
  name=$(basename "$stage" .sh)
  echo "=== stage $name ==="
  start=$SECONDS
  if bash "$stage" 2>&1 | tee "$logs/$name.log"; then
    echo "=== stage $name passed ($((SECONDS - start)) s) ==="
  else
    echo "=== stage $name FAILED ($((SECONDS - start)) s) ==="
    failed+=("$name")
  fi
done

# One closing line over all stages: ctest's "N tests failed out of M" and the
# plain "N passed, N failed" lines of the other runners, added up.
read -r passed failed_tests < <(cat "$logs"/*.log | awk '
  /tests passed, [0-9]+ tests? failed out of [0-9]+/ { for (i = 1; i <= NF; i++) if ($i == "of") { t = $(i + 1) }; f = $4; p += t - f; q += f; next }
  /^[A-Za-z-]*:? *[0-9]+ passed, [0-9]+ failed/ { for (i = 1; i <= NF; i++) { if ($(i + 1) ~ /^passed/) p += $i; if ($(i + 1) ~ /^failed/) q += $i } }
  END { print p + 0, q + 0 }')
rm -rf "$logs"
if [ ${#failed[@]} -ne 0 ]; then
  echo "failed stages: ${failed[*]}"
  echo "$passed passed, $((failed_tests > 0 ? failed_tests : ${#failed[@]})) failed"
  exit 1
fi
echo "all stages passed"
echo "$passed passed, $failed_tests failed"
