#!/usr/bin/env bash
# Installs what the project needs and is missing: every package listed in
# scripts/packages/*.txt. As root it runs apt-get (update once, then install
# without recommends, non-interactively); otherwise it prints the command.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wanted=$(grep -h -v -E '^\s*(#|$)' "$here"/packages/*.txt | sort -u)
missing=()
for pkg in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install_deps: everything is installed."
  exit 0
fi

echo "install_deps: missing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install_deps: run as root, or run:"
  echo "  sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "install_deps: installed ${#missing[@]} packages."
