# Sourced by atlas.sh and gallery.sh: stop_runs, their EXIT trap, which
# ends the runs still going when they are stopped and waits for them, so
# that nothing of theirs is left running or in TMPDIR. Each run is a job
# whose child is the tool (directly, or under timeout, which hands SIGTERM
# on); the tool ends what it started and removes its scratch directory.
# `scratch` names the script's own scratch directory, removed last.
stop_runs() {
  # A second signal (a caller's TERM after the terminal's INT) must not cut
  # this short.
  trap '' INT TERM HUP
  local runs
  runs=$(jobs -p | paste -sd, -)
  if [[ -n $runs ]]; then
    pkill -TERM -P "$runs" 2>/dev/null || true
    # Up to 10 s for the tools, and the runs that wait on them, to end; a run
    # still going then is ended (its tool would be left unreaped otherwise).
    for ((tenths = 0; tenths < 100; ++tenths)); do
      [[ -n $(jobs -rp) ]] || break
      sleep 0.1
    done
    kill ${runs//,/ } 2>/dev/null || true
  fi
  wait
  [[ -z ${scratch:-} ]] || rm -rf "$scratch"
}
