#!/usr/bin/env bash
# The gallery stopped by a terminal's Ctrl-C (SIGINT to its whole process
# group) while its runs are going: it exits 130, and within a second leaves
# nothing in TMPDIR and no process of its group running.
# Usage: gallery_interrupted.sh BUILD_DIR GALLERY_SH
set -u
# Job control: the gallery runs in a process group of its own, as a
# terminal's foreground job does.
set -m
build=$1
gallery=$2
tmp=$(mktemp -d)
out=$(mktemp -d)
pid=
trap '[[ -z $pid ]] || kill -KILL -- "-$pid" 2>/dev/null; rm -rf "$tmp" "$out"' EXIT
TMPDIR=$tmp bash "$gallery" "$build" "$out/gallery" >/dev/null 2>"$out/err" &
pid=$!
# Stopped once a run has made its scratch directory.
for ((i = 0; i < 200; ++i)); do
  [[ -z $(ls -A "$tmp") ]] || break
  sleep 0.05
done
[[ -n $(ls -A "$tmp") ]] || { echo "no run of the gallery started within 10 s"; exit 1; }
kill -INT -- "-$pid"
wait "$pid"
status=$?
sleep 1
left=$(ls -A "$tmp")
# (A process that has ended but is not yet reaped is not running.)
running=$(ps -o pid=,stat= -g "$pid" 2>/dev/null | awk '$2 !~ /^Z/ { print $1 }' | paste -sd, -)
pid=
[[ $status == 130 ]] || { echo "status $status, not 130: $(head -1 "$out/err")"; exit 1; }
[[ -z $left ]] || { echo "left in TMPDIR: $left"; exit 1; }
[[ -z $running ]] || { echo "still running: $(ps -o pid=,args= -p "$running" | head -3 | tr '\n' ';')"; exit 1; }
echo "the gallery stopped with 130 and left nothing behind"
