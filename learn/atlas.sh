#!/usr/bin/env bash
# Writes the atlas: records every view of the real viewer with viewer-explain
# (several at once, as the gallery does), keeps each window as
# OUT_DIR/view-N.png and writes OUT_DIR/index.html, with every view's record
# embedded as JSON, and OUT_DIR/atlas.js, the page's script (bundled before,
# three.js inside). N = 0 is the default view. Needs no Node.js.
# Usage: atlas.sh EXPLAIN PAGE_DIR OUT_DIR
#   EXPLAIN   the viewer-explain to record with
#   PAGE_DIR  holds index.html (the page's template) and atlas.js
# Writes only those files; exits 1 when a view's recording failed (the page
# says so for that view) or OUT_DIR cannot be written.
set -euo pipefail
if [[ $# -ne 3 ]]; then
  echo "usage: atlas.sh EXPLAIN PAGE_DIR OUT_DIR" >&2
  exit 2
fi
explain=$1
page=$2
out=$3
here=$(dirname "$(readlink -f "$0")")
# The list of views: beside this script in the source tree, in share/viewer
# when installed.
views_file=$here/views.txt
[[ -f $views_file ]] || views_file=$here/../share/viewer/views.txt
read -ra views <<<"$(grep -v '^#' "$views_file" | tr '\n' ' ')"

fail() {
  echo "atlas: $*" >&2
  exit 1
}

# The reason in an error message of a coreutils command: what follows its
# last ": ".
reason() { sed -e 's/.*: //' <<<"$1"; }

# A folder that cannot be written fails before anything is recorded.
said=$(mkdir -p -- "$out" 2>&1) || fail "cannot write $out: $(reason "$said")"
probe="$out/.atlas-$$"
said=$( : 2>&1 >"$probe") || fail "cannot write $out: $(reason "$said")"
rm -f -- "$probe"
for file in index.html atlas.js; do
  [[ -r $page/$file ]] || fail "cannot read $page/$file: the page's $file is missing"
done

scratch=
# Runs still going when we are stopped are stopped too, and waited for.
# shellcheck source=learn/stop_runs.sh
. "$here/stop_runs.sh"
trap stop_runs EXIT
trap 'exit 143' TERM HUP
trap 'exit 130' INT
# Made once the traps stand, so that a stop at any moment removes it.
scratch=$(mktemp -d)

# Each run mostly waits on its X server and viewer: more runs than cores.
jobs=$(($(nproc) * 2))
((jobs >= 4)) || jobs=4
record() {
  local v=$1 status=0
  # explain bounds each of its own waits; this bounds the whole run.
  timeout 90 "$explain" "$v" --json --window "$out/view-$v.png" \
    >"$scratch/$v.json" 2>"$scratch/$v.err" || status=$?
  echo "$status" >"$scratch/$v.status"
}
running=0
for v in "${views[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  record "$v" &
  running=$((running + 1))
done
wait

# A string as JSON writes it: backslashes and quotes escaped, control
# characters dropped.
json_string() {
  local text=${1//\\/\\\\}
  text=${text//\"/\\\"}
  printf '"%s"' "$(tr -d '\000-\037\177' <<<"$text")"
}

entries=()
failed=()
pictures=0
for v in "${views[@]}"; do
  status=$(cat "$scratch/$v.status")
  if [[ $status == 0 ]]; then
    sum=$(sha256sum "$out/view-$v.png")
    entries+=("{\"view\": $(json_string "$v"), \"picture\": \"view-$v.png\", \"picture_sha256\": \"${sum%% *}\", \"error\": null, \"record\": $(cat "$scratch/$v.json")}")
    pictures=$((pictures + 1))
  else
    message=$(grep -m1 . "$scratch/$v.err" || true)
    [[ -n $message ]] || message="viewer-explain exited with status $status"
    ((status == 124)) && message="viewer-explain took longer than 90 s"
    entries+=("{\"view\": $(json_string "$v"), \"picture\": null, \"picture_sha256\": null, \"error\": $(json_string "$message"), \"record\": null}")
    failed+=("view $v: $message")
  fi
done

# The data as JSON inside the page, each record exactly as viewer-explain
# printed it; every '<' escaped, so that no text in it can end the script
# element ('<' can only stand inside a JSON string, where the escape means
# the same).
data=$(
  printf '{"views": [\n'
  for i in "${!entries[@]}"; do
    printf '%s%s\n' "${entries[i]}" "$( ((i + 1 < ${#entries[@]})) && echo ,)"
  done
  printf ']}'
)
data=${data//</\\u003c}
template=$(cat "$page/index.html")
{
  printf '%s' "${template%%__ATLAS_DATA__*}"
  printf '%s' "$data"
  printf '%s\n' "${template#*__ATLAS_DATA__}"
} >"$scratch/index.html" || fail "cannot write $out"
cp -- "$page/atlas.js" "$out/atlas.js" 2>"$scratch/cp.err" || fail "cannot write $out: $(reason "$(cat "$scratch/cp.err")")"
cp -- "$scratch/index.html" "$out/index.html" 2>"$scratch/cp.err" || fail "cannot write $out: $(reason "$(cat "$scratch/cp.err")")"

echo "Wrote $out/index.html, $out/atlas.js and $pictures window pictures ($out/view-N.png, N = 0 for the default view)."
for line in "${failed[@]}"; do echo "atlas: $line" >&2; done
((${#failed[@]} == 0)) || exit 1
