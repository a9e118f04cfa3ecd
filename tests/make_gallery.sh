#!/usr/bin/env bash
# Makes the gallery once for the tests that read it (tests/learning_fixture.h):
# learn/gallery.sh on a build tree into OUT_DIR, with an empty temporary
# directory of its own, OUT_DIR-tmpdir, which the gallery test finds empty
# afterwards.
# Usage: tests/make_gallery.sh GALLERY_SH BUILD_DIR OUT_DIR
set -euo pipefail
gallery=$1
build=$2
out=$3
rm -rf "$out" "$out-tmpdir"
mkdir -p "$out-tmpdir"
TMPDIR=$out-tmpdir exec bash "$gallery" "$build" "$out"
