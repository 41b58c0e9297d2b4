#!/usr/bin/env bash
# For context beside recording_bench's H.264 benchmark, on its moving test
# picture at 640x480, quality 75 (quantizer 23), a key frame every 2 s and
# no B-frames:
#  - CPU time per frame of the program's recording (BM_RecordH264), of the
#    bare pipeline (the writer's elements up to the encoder, into a
#    fakesink) and of ffmpeg's libx264, each fed 15 frames/s as a camera
#    does; then the bare pipeline and ffmpeg as fast as they go. They run
#    one after the other: two encoders paced at the same rate side by side
#    can wake together and cost each other up to twice the CPU. Each figure
#    leaves out its side's start-up: a one-frame run (a one-frame file for
#    the program) is taken off. All three leave the threads to x264, as the
#    writer does.
#  - The size of an hour of the picture at 15 frames/s as the program
#    writes it: H.264 in MP4 against Motion-JPEG in AVI, both at quality 75,
#    scaled from `seconds` of video (3600 writes the whole hour).
# Usage: bench/h264_context.sh path/to/recording_bench [rounds] [seconds]
set -euo pipefail
bench=${1:?path to recording_bench}
rounds=${2:-3}
seconds=${3:-300}
frames=300  # as BM_RecordH264
work=$(mktemp -d -p "$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
unset DISPLAY

"$bench" --dump-moving="$work/cycle.bgr"
for _ in 1 2 3; do cat "$work/cycle.bgr"; done > "$work/frames.bgr"

# bare FRAMES SYNC: the writer's pipeline from raw BGR to H.264.
bare() {
  gst-launch-1.0 -q filesrc location="$work/frames.bgr" blocksize=$((640 * 480 * 3)) \
    num-buffers="$1" ! rawvideoparse width=640 height=480 format=bgr framerate=15/1 \
    ! videoconvert ! video/x-raw,format=I420 \
    ! x264enc speed-preset=superfast tune=zerolatency bframes=0 key-int-max=30 \
      pass=quant quantizer=23 ! video/x-h264,profile=main ! fakesink sync="$2"
}
# libx264 FRAMES [-re]: the same settings in ffmpeg; -re reads at 15 frames/s.
libx264() {
  ffmpeg -v error "${@:2}" -f rawvideo -pix_fmt bgr24 -s 640x480 -r 15 \
    -i "$work/frames.bgr" -frames:v "$1" -c:v libx264 -preset superfast -tune zerolatency \
    -qp 23 -g 30 -bf 0 -profile:v main -pix_fmt yuv420p -f null -
}
# us_per_frame NAME COMMAND: CPU time (user + sys) per frame of COMMAND on
# `frames` + 1 frames, less its time on one frame, into $work/NAME.
us_per_frame() {
  local long short
  long=$({ TIMEFORMAT='%U %S'; time "$2" "$((frames + 1))" > /dev/null 2> "$work/$1.err"; } 2>&1)
  short=$({ TIMEFORMAT='%U %S'; time "$2" 1 > /dev/null 2> "$work/$1.err"; } 2>&1)
  awk -v l="$long" -v s="$short" -v n="$frames" 'BEGIN {
    split(l, a, " "); split(s, b, " ")
    printf "%.0f\n", (a[1] + a[2] - b[1] - b[2]) * 1e6 / n }' > "$work/$1"
}
bare_paced() { bare "$1" true; }
bare_flat_out() { bare "$1" false; }
libx264_paced() { libx264 "$1" -re; }
libx264_flat_out() { libx264 "$1"; }

echo "H.264 640x480 at 15 frames/s, CPU time per frame ($frames frames):"
for round in $(seq "$rounds"); do
  program=$("$bench" --benchmark_filter='BM_RecordH264/640/' --benchmark_format=json 2> /dev/null |
    grep -o '"cpu_us_per_frame": [0-9.e+]*' | awk '{printf "%.0f", $2}')
  us_per_frame bare bare_paced
  awk -v r="$round" -v p="$program" -v b="$(cat "$work/bare")" 'BEGIN {
    printf "  round %d: program %d us, bare pipeline %d us; program / bare pipeline: %.2fx\n",
      r, p, b, p / b }'
done
us_per_frame ffmpeg libx264_paced
echo "  ffmpeg libx264: $(cat "$work/ffmpeg") us"
us_per_frame bare bare_flat_out
us_per_frame ffmpeg libx264_flat_out
echo "  as fast as they go: bare pipeline $(cat "$work/bare") us, ffmpeg libx264 $(cat "$work/ffmpeg") us"

echo "One hour at 640x480, 15 frames/s, quality 75 (from $seconds s of video):"
"$bench" --record-moving="$work/moving.mp4" --seconds="$seconds" > /dev/null
"$bench" --record-moving="$work/moving.avi" --seconds="$seconds" > /dev/null
mp4=$(stat -c %s "$work/moving.mp4")
avi=$(stat -c %s "$work/moving.avi")
awk -v m="$mp4" -v a="$avi" -v s="$seconds" 'BEGIN {
  printf "  H.264 in MP4: %.1f MB; Motion-JPEG in AVI: %.1f MB; MP4 / AVI: %.4f (%.0f times smaller)\n",
    m * 3600 / s / 1e6, a * 3600 / s / 1e6, m / a, a / m }'
grep -a -o 'threads=[0-9]* lookahead_threads=[0-9]* sliced_threads=[0-9]*' "$work/moving.mp4" |
  head -n 1 | sed 's/^/  x264 in the program'"'"'s file: /'
