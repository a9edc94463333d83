#!/usr/bin/env bash
# Writes the Octave package dist/<name>-<version>.tar.gz and prints its path
# as the last line. The name is DESCRIPTION's, the version the one in
# VERSION (the only place it is written down: DESCRIPTION and NEWS get it
# here). Installing the tarball (pkg install) builds the plug-ins through
# src/Makefile (package/Makefile) with mkoctfile, offline.
#
# Layout of the package:
#   DESCRIPTION COPYING INDEX NEWS   from package/ (COPYING is LICENSE)
#   inst/PKG_ADD, inst/PKG_DEL       put inst/pipeline and inst/examples on the path
#   inst/pipeline/, inst/examples/   the pipeline's M-functions and the examples
#   bin/detect.sh                    the batch command (scripts/detect.sh)
#   src/Makefile                     package/Makefile
#   src/plugins/, src/host/, src/toolbox/ and every folder whose headers or
#   sources the plug-ins use, copied whole (found by following the includes
#   of the adapters, the host binding and the plugins/*.sources lists).
# The URL in DESCRIPTION is PACKAGE_URL, else the git remote "origin", and
# only when it is an http(s) address.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

version=$(tr -d '[:space:]' < VERSION)
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "package: VERSION holds '$version', not a version like 1.2.3" >&2
  exit 1
fi
name=$(sed -n 's/^Name: *//p' package/DESCRIPTION.in)
date=$(git log -1 --format=%cs 2>/dev/null || date -u +%F)
url=${PACKAGE_URL:-$(git remote get-url origin 2>/dev/null || true)}
# Only a web address is a Url: a clone of a local folder has that folder as
# its origin, which means nothing on another machine.
if [ -n "$url" ] && ! [[ $url =~ ^https?:// ]]; then
  echo "package: '$url' is not an http(s) address: DESCRIPTION has no Url" >&2
  url=
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pkg="$work/$name-$version"
mkdir -p "$pkg/inst" "$pkg/src"

sed -e "s|@VERSION@|$version|" -e "s|@DATE@|$date|" -e "s|@URL@|$url|" package/DESCRIPTION.in |
  { if [ -n "$url" ]; then cat; else grep -v '^Url:'; fi; } > "$pkg/DESCRIPTION"
sed -e "s|@VERSION@|$version|g" package/NEWS > "$pkg/NEWS"
cp LICENSE "$pkg/COPYING"
cp package/INDEX "$pkg/INDEX"
cp package/PKG_ADD package/PKG_DEL "$pkg/inst/"
cp package/Makefile "$pkg/src/Makefile"
# The batch command; pkg install copies bin/ into the package's folder.
mkdir -p "$pkg/bin"
cp scripts/detect.sh "$pkg/bin/detect.sh"

copy_folder() {  # copy_folder <folder> <destination>: the folder, without build products
  tar -c --exclude='*.o' --exclude='*.mex' --exclude='*.oct' "$1" | tar -x -C "$2"
}
copy_folder pipeline "$pkg/inst"
copy_folder examples "$pkg/inst"

# The top folders the plug-ins' sources come from: the adapters, the host
# binding, the listed kernel sources, and whatever they include ("x/y.h",
# from the root; an include not found there is the host's mex.h or a system
# header), followed to the end.
plugins=$(ls plugins/*.sources | sed 's|^plugins/||; s|\.sources$||')
files=$(for p in $plugins; do echo "plugins/$p.cpp"; sed -e 's/#.*//' "plugins/$p.sources"; done; ls host/*.cpp)
for f in $files; do
  if [ ! -f "$f" ]; then
    echo "package: $f is listed in plugins/*.sources but missing" >&2
    exit 1
  fi
done
seen=""
while [ -n "$files" ]; do
  next=""
  for f in $files; do
    case " $seen " in *" $f "*) continue ;; esac
    [ -f "$f" ] || continue
    seen="$seen $f"
    next="$next $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")"
  done
  files=$next
done
folders=$(for f in $seen; do echo "${f%%/*}"; done | sort -u)
for folder in $folders toolbox; do
  copy_folder "$folder" "$pkg/src"
done

# INDEX is written by hand: it must name every function the package puts on
# the path, and nothing else.
provided=$( { echo "$plugins"; ls toolbox/*.m pipeline/*.m examples/*.m | sed 's|.*/||; s|\.m$||'; } | sort -u)
indexed=$(sed -n '2,$s/^ \+//p' package/INDEX | tr -s ' ' '\n' | sort -u)
if [ "$provided" != "$indexed" ]; then
  echo "package: package/INDEX does not list exactly the package's functions:" >&2
  diff <(echo "$provided") <(echo "$indexed") | sed -n 's/^< /  missing from INDEX: /p; s/^> /  in INDEX, not in the package: /p' >&2
  exit 1
fi

mkdir -p dist
tarball="$root/dist/$name-$version.tar.gz"
# Same tree, same bytes: fixed order, owner and times.
tar -c -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="$date 00:00Z" "$name-$version" |
  gzip -n > "$tarball"
echo "package: $name $version: $(echo $plugins | wc -w) plug-ins, folders $(echo $folders | tr '\n' ' ')"
echo "$tarball"
