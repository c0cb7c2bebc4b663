#!/usr/bin/env bash
# Processor time (user + system) the compat tools spend on one snapshot's seven invocations, per
# invocation and in total, against a reference measured in the same run: procps ps listing the
# same columns (or, without procps, cat of every /proc/PID/stat). Wall time is not measured: top
# and iostat sleep for their sampling intervals by design.
#
# usage: bench/compat_tools_cpu.sh [COMPAT_BIN_DIR]   (default build/compat/bin; ROUNDS=5)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="${1:-$here/../build/compat/bin}"
rounds="${ROUNDS:-5}"
for tool in top sysctl vm_stat df iostat ps; do
  [[ -x "$bin/$tool" ]] || { echo "compat_tools_cpu: no $bin/$tool; build the macos_tools target" >&2; exit 1; }
done

# "1m2.345s" -> microseconds
to_us() {
  [[ $1 =~ ^([0-9]+)m([0-9]+)\.([0-9]+)s$ ]] || { echo 0; return; }
  local fraction="${BASH_REMATCH[3]}000000"
  echo $(( (10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}) * 1000000 + 10#${fraction:0:6} ))
}

# Children's user + system microseconds of one run of the command, from bash's `times` in a
# subshell whose only child is the command.
cpu_us() {
  local report user system
  report="$( ("$@" >/dev/null 2>&1 || true; times) | tail -n 1)"
  read -r user system <<<"$report"
  echo $(( $(to_us "$user") + $(to_us "$system") ))
}

# Mean microseconds over the rounds.
mean_us() {
  local total=0 i
  for ((i = 0; i < rounds; i++)); do total=$(( total + $(cpu_us "$@") )); done
  echo $(( total / rounds ))
}

ms() { awk -v us="$1" 'BEGIN { printf "%8.2f", us / 1000 }'; }

invocations=(
  "top -l 2 -s 1 -n 0"
  "sysctl -n hw.memsize"
  "vm_stat"
  "sysctl vm.swapusage"
  "df -k /System/Volumes/Data"
  "iostat -d disk0 1 2"
  "ps -axo pid=,rss=,pcpu=,etime=,user=,comm="
)

# A glob, not ls: a process that ends between the listing and ls would end the script.
pids=(/proc/[0-9]*)
processes=${#pids[@]}
echo "compat tools, processor time per snapshot (mean of $rounds runs, $processes processes)"
total=0
for invocation in "${invocations[@]}"; do
  read -r -a words <<<"$invocation"
  us=$(mean_us "$bin/${words[0]}" "${words[@]:1}")
  total=$(( total + us ))
  printf '  %-46s %s ms\n' "$invocation" "$(ms "$us")"
done
printf '  %-46s %s ms\n' "total" "$(ms "$total")"

reference_ps=""
for candidate in /usr/bin/ps /bin/ps; do
  if [[ -x $candidate ]] && "$candidate" --version 2>/dev/null | grep -q procps; then
    reference_ps=$candidate
    break
  fi
done
if [[ -n $reference_ps ]]; then
  label="procps ps -e -o pid,rss,pcpu,etime,user,comm"
  reference=$(mean_us "$reference_ps" -e -o pid,rss,pcpu,etime,user,comm)
else
  label="cat /proc/[0-9]*/stat"
  reference=$(mean_us bash -c 'cat /proc/[0-9]*/stat')
fi
printf 'reference, same run:\n  %-46s %s ms\n' "$label" "$(ms "$reference")"
if (( reference > 0 )); then
  awk -v a="$total" -v b="$reference" 'BEGIN { printf "ratio, total / reference: %.2f\n", a / b }'
else
  echo "ratio, total / reference: reference below the clock's resolution"
fi
