#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test
# stage in scripts/stages/ in name order (each builds what it needs in its own
# folder and prints its runner's summary). Exits non-zero if any stage fails.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install_deps.sh || exit 1

export KERNELS_JOBS=${KERNELS_JOBS:-$(nproc)}
failed=()
for stage in scripts/stages/*.sh; do
  name=$(basename "$stage" .sh)
  echo "=== stage $name ==="
  start=$SECONDS
  if bash "$stage"; then
    echo "=== stage $name passed ($((SECONDS - start)) s) ==="
  else
    echo "=== stage $name FAILED ($((SECONDS - start)) s) ==="
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
