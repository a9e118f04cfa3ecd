#!/usr/bin/env bash
# The viewer and its man page configure, build and install with only
# freeglut, GLU and OpenGL: every other package the project can use is
# hidden from CMake.
# Usage: tests/viewer_alone.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

hidden=()
for package in glm X11 PNG GTest benchmark nlohmann_json; do
  hidden+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
cmake -S "$source_dir" -B "$scratch/build" -G Ninja -DVIEWER_TOOLS=OFF -DVIEWER_TESTS=OFF \
  -DVIEWER_WERROR=ON "${hidden[@]}" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; exit 1; }
cmake --build "$scratch/build" >"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }
cmake --install "$scratch/build" --prefix "$scratch/root" >/dev/null
installed=$(cd "$scratch/root" && find . -type f | sort | tr '\n' ' ')
expected="./bin/viewer ./share/doc/viewer/changelog.gz ./share/doc/viewer/copyright ./share/man/man1/viewer.1.gz "
if [[ "$installed" != "$expected" ]]; then
  echo "installed: $installed"
  echo "expected:  $expected"
  exit 1
fi
echo "viewer alone: configured, built and installed ($expected)"
