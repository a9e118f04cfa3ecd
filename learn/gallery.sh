#!/usr/bin/env bash
# Builds the gallery from a build tree: for every view the real window
# (view-N.png), the outside view of its eye and view volume (world-N.png) and
# its caption, all taken from apitrace recordings of the real binary; then one
# captioned contact sheet, gallery.png. View 0 stands for the default view.
# Usage: learn/gallery.sh TOOLS_DIR OUT_DIR
# (TOOLS_DIR holds viewer-worldview: a build tree, or the installed bin, as
# viewer-gallery gives it)
# Stops at the first view that fails, with that view's message.
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
# The views, from learn/views.txt beside this script.
read -ra views <<<"$(grep -v '^#' "$(dirname "$0")/views.txt" | tr '\n' ' ')"
# Runs still going when the gallery is stopped are stopped too, and waited
# for; the traps stand before the scratch directory is made.
scratch=
# shellcheck source=learn/stop_runs.sh
. "$(dirname "$0")/stop_runs.sh"
trap stop_runs EXIT
trap 'exit 143' TERM HUP
trap 'exit 130' INT
scratch=$(mktemp -d)

# Each run mostly waits on the X server and the viewer: run more than one a
# core. After the first failure no further run starts; those under way are
# waited for (each bounds its own waits), and the first failing view, in the
# order of the views, is named.
jobs=$(( $(nproc) < 2 ? 4 : 2 * $(nproc) ))
record() {
  "$build/viewer-worldview" "$1" "$out/world-$1.png" --window "$out/view-$1.png" \
    --caption "$scratch/caption-$1.txt" >/dev/null 2>"$scratch/error-$1"
}
failed=0
# A run ended by a signal (a Ctrl-C reaches every run of the terminal's
# process group before this shell) stops the gallery with that signal's
# status, not as a failed view.
stopped=0
ended() {
  local status=$1
  ((status == 0)) && return
  failed=1
  ((status == 130 || status == 143 || status == 129)) && stopped=$status
  return 0
}
running=0
for v in "${views[@]}"; do
  if ((running >= jobs)); then
    wait -n && ended 0 || ended $?
    running=$((running - 1))
  fi
  ((failed)) && break
  record "$v" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n && ended 0 || ended $?
  running=$((running - 1))
done
((stopped == 0)) || exit "$stopped"
if ((failed)); then
  for v in "${views[@]}"; do
    if [[ -s "$scratch/error-$v" ]]; then
      echo "gallery: view $v: $(head -1 "$scratch/error-$v")" >&2
      exit 1
    fi
  done
  echo "gallery: a run failed without a word" >&2
  exit 1
fi

# The captions as text too, one line a view, for readers that cannot see
# the sheet.
for v in "${views[@]}"; do cat "$scratch/caption-$v.txt"; done >"$out/captions.txt"

# The contact sheet, narrow enough to be read at its own size in a README:
# three views a row, each window above its outside view. Views that draw
# nothing and leave the same window share one tile.
name_of() { if [[ $1 == 0 ]]; then echo "default view"; else echo "view $1"; fi; }
tiles=()
group=() first_empty="" last_empty=""
shown=()
for v in "${views[@]}"; do
  if grep -q ': draws nothing$' "$scratch/caption-$v.txt"; then
    if [[ -n $first_empty ]] && cmp -s "$out/view-$first_empty.png" "$out/view-$v.png"; then
      last_empty=$v
      continue
    fi
    first_empty=$v last_empty=$v
  fi
  shown+=("$v")
done
label_of() {
  local v=$1
  if [[ $v == "$first_empty" && $last_empty != "$first_empty" ]]; then
    echo "views $first_empty to $last_empty: draw nothing"
  else
    # The caption on up to three lines: the view and its projection, the
    # eye, the direction it looks along.
    sed -e 's/: /:\n/' -e 's/, eye /\neye /' -e 's/ looking along /\nlooking along /' \
      "$scratch/caption-$v.txt"
  fi
}
for ((i = 0; i < ${#shown[@]}; i += 3)); do
  row=("${shown[@]:i:3}")
  for v in "${row[@]}"; do tiles+=(-label "$(label_of "$v")" "$out/view-$v.png"); done
  for ((k = ${#row[@]}; k < 3; ++k)); do tiles+=(-label "" "null:"); done
  for v in "${row[@]}"; do
    name=$(name_of "$v")
    [[ $v == "$first_empty" && $last_empty != "$first_empty" ]] && name="views $first_empty to $last_empty"
    tiles+=(-label "$name from outside" "$out/world-$v.png")
  done
  for ((k = ${#row[@]}; k < 3; ++k)); do tiles+=(-label "" "null:"); done
done
# The font by its file, so that no font configuration is needed.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
montage -font "$font" -pointsize 12 -background white -bordercolor gray75 -border 1 \
  -tile 3x -geometry 280x210+6+6 -depth 8 "${tiles[@]}" "$scratch/tiles.png"
width=$(identify -format %w "$scratch/tiles.png")
convert -background white -font "$font" -pointsize 13 -size "$((width - 12))x" \
  caption:"Each view's window, and below it the scene seen from outside: the view's eye in magenta, its view volume in black with the near face green and the far face red (orange where a long frustum is cut short)." \
  -bordercolor white -border 6 "$scratch/tiles.png" -append -depth 8 "$out/gallery.png"
echo "Wrote $out/gallery.png, its captions.txt and the 14 windows (view-N.png) and outside views (world-N.png)."
