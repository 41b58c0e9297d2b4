#!/usr/bin/env bash
# Refreshes the user manual's pictures from the screenshot tests: builds and
# runs them under Xvfb, then copies each picture the manual shows into
# resources/help/pictures, reduced to 128 colours when ImageMagick's convert
# is installed (the program itself does not need it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
cmake --build "$build" --target screenshot_tests
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
VIGILOR_ARTIFACTS="$shots" xvfb-run -a -s "-screen 0 1024x768x24" "$build/tests/screenshot_tests"
for picture in resources/help/pictures/*.png; do
  name=$(basename "$picture")
  if [[ ! -f "$shots/$name" ]]; then
    echo "no screenshot named $name" >&2
    exit 1
  fi
  if [[ -x /usr/bin/convert ]]; then
    /usr/bin/convert "$shots/$name" -strip -colors 128 "PNG8:$picture"
  else
    cp "$shots/$name" "$picture"
  fi
done
ls -l resources/help/pictures
