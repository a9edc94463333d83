#!/usr/bin/env bash
# The batch command on a real Slurm cluster of this one machine: munged (as
# the munge user), slurmctld and slurmd on localhost with a slurm.conf in a
# temporary folder; docs/detect_slurm.sh submitted as a job array with
# sbatch --wait; the tasks' CSVs joined must equal a one-process run row for
# row, a resubmission must find every file done, and GNU parallel's split
# on one machine must give the same rows. The daemons are stopped by their
# pid files on the way out, also on failure. The packages come from the
# test profile (scripts/packages/test-batch.txt); the plug-ins are built
# into build-slurm/ with the package's Makefile.
set -euo pipefail
root=$(pwd)
jobs=${KERNELS_JOBS:-2}
for tool in munged munge slurmctld slurmd sbatch sinfo parallel; do
  command -v "$tool" > /dev/null ||
    { echo "slurm: $tool is missing: bash scripts/install_deps.sh test installs it"; exit 1; }
done

out="$root/build-slurm"
rm -rf "$out"
mkdir -p "$out"
make -f package/Makefile -j "$jobs" MEXDIR="$out/mex" HELPDIR="$out/mex" MDIR="$out/mex" OBJDIR="$out/obj" \
     > "$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }
export TEMPLATE_MEX_DIR="$out/mex"

work=$(mktemp -d)
chmod 755 "$work"
munge_pid=/run/munge/munged.pid
started_munge=no
stop_daemons() {
  local pidfile pid
  # Jobs still queued or running (an sbatch that timed out) go first.
  if [ -s "$work/slurmctld.pid" ]; then timeout 10 scancel --quiet --user="$(id -un)" 2> /dev/null || true; fi
  for pidfile in "$work/slurmd.pid" "$work/slurmctld.pid" $([ "$started_munge" = yes ] && echo "$munge_pid"); do
    [ -s "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    kill "$pid" 2> /dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  done
  rm -rf "$work"
}
trap stop_daemons EXIT
show_logs() {
  for log in "$work"/*.log; do echo "--- $log"; tail -n 20 "$log"; done
}

# munged, unless one already answers on the default socket.
mkdir -p /run/munge
chown munge:munge /run/munge
chmod 755 /run/munge
if ! munge -n < /dev/null 2> /dev/null | unmunge > /dev/null 2>&1; then
  [ -s /etc/munge/munge.key ] || runuser -u munge -- mungekey --create
  runuser -u munge -- munged --force --pid-file="$munge_pid"
  started_munge=yes
  munge -n < /dev/null | unmunge > /dev/null || { echo "slurm: munged does not answer"; exit 1; }
fi

# Two free ports on localhost for slurmctld and slurmd.
read -r ctld_port node_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')
node=$(hostname -s)
memory=$(( $(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo) - 512 ))
mkdir -p "$work/state" "$work/spool" "$work/out-slurm" "$work/out-parallel"
cat > "$work/slurm.conf" <<EOF
ClusterName=ci
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$node_port
SlurmUser=root
AuthType=auth/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
MpiDefault=none
ReturnToService=2
MailProg=/bin/true
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$memory State=UNKNOWN
PartitionName=ci Nodes=$node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$work/slurm.conf"
slurmctld -f "$SLURM_CONF" -i || { show_logs; exit 1; }
slurmd -f "$SLURM_CONF" || { show_logs; exit 1; }
for _ in $(seq 100); do
  [ "$(sinfo -h -n "$node" -o %t 2> /dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -n "$node" -o %t)" = idle ] || { echo "slurm: node $node is $(sinfo -h -n "$node" -o %t)"; show_logs; exit 1; }

# The fixture: a small model and a few photographs, a quarter of their size,
# and an image smaller than the model (its row has empty fields).
octave-cli --no-gui --quiet --norc --no-history --eval "
  addpath('$TEMPLATE_MEX_DIR'); addpath('$root/pipeline', '$root/pipeline/private');
  model = template_example();
  save('$work/model.mat', 'model', '-v7');
  names = {'astronaut.png', 'coffee.png', 'chelsea.png', 'camera.png', 'coins.png', 'rocket.jpg', 'page.png'};
  fid = fopen('$work/photos.txt', 'w');
  for k = 1:numel(names)
    file = fullfile('$work', strrep(names{k}, '.jpg', '.png'));
    imwrite(uint8(round(load_photo(default_data_dir(), names{k}, 4) * 255)), file);
    fprintf(fid, '%s\n', file);
  end
  imwrite(zeros(20, 'uint8'), '$work/tiny.png');
  fprintf(fid, '%s\n', '$work/tiny.png');
  fclose(fid);"
options=(--threshold -Inf)

passed=0
failed=0
check() {  # check <what> <command...>: one counted check
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "slurm: FAILED: $what"; fi
}
# The rows of a CSV without its header, each file's rows kept in their order.
rows() { awk 'FNR > 1' "$@" | sort -s -t, -k1,1; }

check "one-process run" bash scripts/detect.sh "${options[@]}" --list "$work/photos.txt" --output "$work/one.csv" "$work/model.mat"
submit() {
  timeout 150 sbatch --wait --quiet --array=1-3 --cpus-per-task=1 --mem=1G --time=00:05:00 \
    --output="$work/task_%a.log" --chdir="$root" docs/detect_slurm.sh "$work/model.mat" "$work/photos.txt" \
    "$work/out-slurm" "${options[@]}"
}
check "sbatch --wait --array=1-3" submit
check "the joined CSV equals the one-process run" cmp -s <(rows "$work"/out-slurm/detections_*.csv) <(rows "$work/one.csv")
cp -r "$work/out-slurm" "$work/first-slurm"
check "a resubmission finds every file done" submit
check "the resubmission wrote nothing" diff -r -q "$work/first-slurm" "$work/out-slurm"
check "every resubmitted task skipped its files" grep -q ': 0 done with 0 detections, [1-9][0-9]* already in' "$work/task_1.log"
# The same split on one machine, with GNU parallel.
check "GNU parallel" parallel --will-cite -j 3 bash scripts/detect.sh --shard {}/3 "${options[@]}" --list "$work/photos.txt" \
  --output "$work/out-parallel/part_{}.csv" "$work/model.mat" ::: 1 2 3
check "GNU parallel's CSVs equal the one-process run" cmp -s <(rows "$work"/out-parallel/part_*.csv) <(rows "$work/one.csv")
if [ "$failed" -gt 0 ]; then show_logs; fi
echo "slurm: $(( $(wc -l < "$work/one.csv") - 1 )) rows of $(wc -l < "$work/photos.txt") files in 3 tasks"
echo "slurm: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
