#!/usr/bin/env bash
# The Octave package as a user installs it: scripts/package.sh builds the
# tarball; in a temporary home, a fresh octave-cli installs it with
# pkg install -local (which compiles the plug-ins through src/Makefile),
# another loads it, checks that every function comes from the installed
# package and that help prints from there (a plug-in of the list fftw in
# plugins/build.lists may be missing where the install's make says it left
# it out, FFTW not linking), and runs pkg test; the Octave
# test suite then runs against the installed plug-ins (not the build tree),
# the installed batch command (bin/detect.sh) runs, and the package is
# uninstalled.
set -euo pipefail
root=$(pwd)
jobs=${KERNELS_JOBS:-2}
tarball=$(bash scripts/package.sh | tail -n 1)
name=$(basename "$tarball" | sed 's/-[0-9.]*\.tar\.gz$//')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
cd "$work"
# pkg install runs make with as many jobs as nproc("overridable") says.
export OMP_NUM_THREADS=$jobs
octave() { octave-cli --no-gui --quiet --norc --no-history --eval "$1"; }

start=$EPOCHREALTIME
octave "pkg install -verbose -local '$tarball'" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
awk -v a="$start" -v b="$EPOCHREALTIME" -v t="$(basename "$tarball")" 'BEGIN { printf "package: %s installed in %.1f s\n", t, b - a }'

octave "
  pkg load $name;
  installed = pkg('list', '$name');
  prefix = installed{1}.dir;
  lists = dir('$root/plugins/*.sources');
  names = [regexprep({lists.name}, '\.sources\$', ''), {'alloc_map_grid', 'template_detect', 'run_pipeline', 'run_demos'}];
  bad = 0;
  install_log = fileread('$work/install.log');
  for k = 1:numel(lists)
    left = regexp(install_log, ['(?m)^left out [^:\n]*\b' names{k} '\b[^:\n]*:'], 'match', 'once');
    if isempty(left), continue; end
    if exist(names{k}) == 3, printf('%s: left out, yet installed\n', names{k}); bad = bad + 1; end
    printf('%s: left out by the install (FFTW)\n', names{k});
    names{k} = '';
  end
  for k = 1:numel(names)
    if isempty(names{k}), continue; end
    where = which(names{k});
    if ~strncmp(where, prefix, numel(prefix)), printf('%s: found at \"%s\", not in %s\n', names{k}, where, prefix); bad = bad + 1; end
  end
  for k = 1:numel(lists)
    if isempty(names{k}), continue; end
    if exist(names{k}) ~= 3, printf('%s: not a compiled plug-in\n', names{k}); bad = bad + 1; end
    % help finds the help file beside the installed plug-in.
    text = evalc(['help ' names{k}]);
    if isempty(strfind(text, prefix)) || isempty(strfind(text, upper(names{k}))) || isempty(strfind(text, 'See also'))
      printf('help %s prints no help from the package\n', names{k}); bad = bad + 1;
    end
  end
  log = evalc('pkg test $name');
  pass = str2double(regexp(log, 'PASS +(\d+)', 'tokens', 'once'));
  fail = str2double(regexp(log, 'FAIL +(\d+)', 'tokens', 'once'));
  files = numel(regexp(log, ' pass +\d+/\d+', 'match')) + numel(regexp(log, ' FAIL +\d+/\d+', 'match'));
  if isnan(pass) || isnan(fail) || fail > 0 || pass == 0
    disp(log); bad = bad + 1;
  end
  printf('pkg-test: %d passed, %d failed (%d files with tests)\n', pass, fail, files);
  exit(bad > 0);"

OCTAVE_SUITE_LABEL=installed-suite bash "$root/scripts/octave_suite.sh" "pkg load $name;"

# The batch command as the package installs it (bin/detect.sh, which loads
# the package) gives the rows of the source tree's on the installed plug-ins.
prefix=$(octave "pkg load $name; p = pkg('list', '$name'); printf('%s', p{1}.dir);")
octave "pkg load $name; [model, scene] = template_example(); save('$work/model.mat', 'model', '-v7');
        imwrite(uint8(round(scene * 255)), '$work/scene.png');"
bash "$prefix/bin/detect.sh" --threshold -Inf "$work/model.mat" "$work/scene.png" > "$work/installed.csv"
TEMPLATE_MEX_DIR=$(dirname "$(ls "$prefix"/*/peak_pool.mex)") \
  bash "$root/scripts/detect.sh" --threshold -Inf "$work/model.mat" "$work/scene.png" > "$work/source.csv"
if [ "$(wc -l < "$work/installed.csv")" -lt 2 ] || ! cmp -s "$work/installed.csv" "$work/source.csv"; then
  echo "package: bin/detect.sh and scripts/detect.sh disagree"; diff "$work/installed.csv" "$work/source.csv" | head; exit 1
fi
echo "package: bin/detect.sh gives the $(( $(wc -l < "$work/installed.csv") - 1 )) rows of scripts/detect.sh"

# -local: as root, pkg would otherwise update the global package list.
octave "pkg uninstall -local $name;"
octave "exit(~isempty(pkg('list', '$name')) || exist('peak_pool') ~= 0);"
echo "package: uninstalled"
