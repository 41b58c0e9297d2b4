#!/usr/bin/env bash
# For context beside recording_bench: the CPU time ffmpeg's own Motion-JPEG
# encoder spends per 640x480 frame on the same picture, one thread.
# Usage: bench/ffmpeg_mjpeg_context.sh path/to/recording_bench [frames]
set -euo pipefail
bench=${1:?path to recording_bench}
frames=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --dump-frame="$work/frame.bgr"
for _ in $(seq "$frames"); do cat "$work/frame.bgr"; done > "$work/frames.bgr"
TIMEFORMAT='%U %S'
{ time ffmpeg -v error -threads 1 \
  -f rawvideo -pix_fmt bgr24 -s 640x480 -r 15 -i "$work/frames.bgr" \
  -c:v mjpeg -q:v 3 -f null - ; } 2> "$work/time"
read -r user sys < "$work/time"
awk -v u="$user" -v s="$sys" -v n="$frames" \
  'BEGIN { printf "ffmpeg -c:v mjpeg: %.0f us CPU per frame (%d frames)\n", (u + s) * 1e6 / n, n }'
