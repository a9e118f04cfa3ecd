#!/usr/bin/env bash
# Builds the gallery from a build tree: for every view the real window
# (view-N.png), the outside view of its eye and view volume (world-N.png) and
# its caption, all taken from apitrace recordings of the real binary; then one
# captioned contact sheet, gallery.png. View 0 stands for the default view.
# Usage: learn/gallery.sh BUILD_DIR OUT_DIR
# Stops at the first view that fails, with that view's message.
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
views=(1 2 3 4 5 6 7 8 9 10 11 12 13 0)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM HUP
trap 'exit 130' INT

# Each run mostly waits on the X server and the viewer: run more than one a
# core. A failing run exits 255, on which xargs starts no further run.
jobs=$(( $(nproc) < 2 ? 4 : 2 * $(nproc) ))
status=0
printf '%s\n' "${views[@]}" | xargs -P "$jobs" -I{} sh -c \
  '"$1" {} "$2/world-{}.png" --window "$2/view-{}.png" --caption "$3/caption-{}.txt" \
     2>"$3/error-{}" || exit 255' \
  sh "$build/viewer-worldview" "$out" "$scratch" 2>/dev/null || status=$?
if [[ $status -ne 0 ]]; then
  for v in "${views[@]}"; do
    if [[ -s "$scratch/error-$v" ]]; then
      echo "gallery: view $v: $(head -1 "$scratch/error-$v")" >&2
      exit 1
    fi
  done
  echo "gallery: the runs failed (xargs status $status)" >&2
  exit 1
fi

# The captions as text too, one line a view, for readers that cannot see
# the sheet.
for v in "${views[@]}"; do cat "$scratch/caption-$v.txt"; done >"$out/captions.txt"

# Two rows a group of seven views: their windows, then their outside views.
tiles=()
for group in "1 2 3 4 5 6 7" "8 9 10 11 12 13 0"; do
  for v in $group; do
    caption=$(sed 's/, eye /\neye /' "$scratch/caption-$v.txt")
    tiles+=(-label "$caption" "$out/view-$v.png")
  done
  for v in $group; do
    name="view $v"
    [[ $v == 0 ]] && name="default view"
    tiles+=(-label "$name seen from outside" "$out/world-$v.png")
  done
done
# The font by its file, so that no font configuration is needed.
montage -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 11 -background white -bordercolor gray75 -border 1 \
  -tile 7x -geometry 320x240+6+6 -depth 8 \
  "${tiles[@]}" "$out/gallery.png"
echo "Wrote $out/gallery.png, its captions.txt and the 14 windows (view-N.png) and outside views (world-N.png)."
