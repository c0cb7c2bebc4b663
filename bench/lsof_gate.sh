#!/bin/sh
# The open-file gate of the storage run over a Trash of 20,000 entries: lsof asked once with one
# "+D" per folder item (the gate's form) against one whole listing of every open file that the
# caller would filter by path prefix. Prints hyperfine's table; the ratio is the second row's
# "Relative" column.
#
#   bench/lsof_gate.sh [FOLDERS] [FILES_PER_FOLDER]     (default 100 x 200 = 20,000 entries)
set -eu
folders=${1:-100}
files=${2:-200}
lsof=$(command -v lsof)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trash="$scratch/.Trash"
mkdir -p "$trash"
args=""
i=0
while [ "$i" -lt "$folders" ]; do
  mkdir -p "$trash/item$i/sub"
  j=0
  while [ "$j" -lt "$files" ]; do
    : > "$trash/item$i/sub/f$j"
    j=$((j + 1))
  done
  args="$args +D $trash/item$i"
  i=$((i + 1))
done
echo "Trash: $folders folder items, $((folders * (files + 1))) entries below them"
# lsof ends with status 1 when nothing is open; -i keeps hyperfine from calling that a failure.
hyperfine -N -i --warmup 2 --runs 10 \
  -n "one +D per folder item" "$lsof -n -P -F n $args --" \
  -n "whole listing (to filter by prefix)" "$lsof -n -P -F n"
