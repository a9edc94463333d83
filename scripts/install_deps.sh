#!/usr/bin/env bash
# Installs the Debian packages that a command needs and that are missing.
#   bash scripts/install_deps.sh main   # the main job: scripts/packages/main-*.txt
#   bash scripts/install_deps.sh test   # the test command: main-*.txt and test-*.txt
# The prefix of each list in scripts/packages/ names the command it belongs
# to; the test command needs the main job's packages too. As root it runs
# apt-get (update once, then install without recommends,
# non-interactively); otherwise it prints the command.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

profile=${1:-test}
case "$profile" in
  main) lists=("$here"/packages/main-*.txt) ;;
  test) lists=("$here"/packages/main-*.txt "$here"/packages/test-*.txt) ;;
  *) echo "install_deps: unknown profile '$profile' (main or test)" >&2; exit 2 ;;
esac

wanted=$(grep -h -v -E '^\s*(#|$)' "${lists[@]}" | sort -u)
missing=()
for pkg in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: everything the $profile profile needs is installed."
  exit 0
fi

echo "install_deps ($profile): missing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install_deps: run as root, or run:"
  echo "  sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install_deps: installed ${#missing[@]} packages."
