#!/usr/bin/python3
"""Runs every benchmark program and prints each ratio with its target.

  bench/run_all.py [--build build/test] [--repetitions 3] [--cpu]

Each Google Benchmark program runs with repetitions; a ratio is taken within
each repetition (both sides measured in the same run) and printed as
median (min-max) with the target beside it. The side-by-side CPU benchmarks
(watch_mjpeg_cpu.py, watch_rtsp_cpu.py, record_rtsp_cpu.py) take several
minutes under Xvfb, so they run only with --cpu. Times are wall-clock; the
machine's other load shows up in every figure, so the ratios are what to
compare.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def run_benchmark(program, repetitions, extra_filter=None):
    """Iteration runs of `program` as {name: [per-repetition result]}."""
    command = [program, "--benchmark_format=json",
               f"--benchmark_repetitions={repetitions}"]
    if extra_filter:
        command.append(f"--benchmark_filter={extra_filter}")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    done = subprocess.run(command, check=True, capture_output=True, text=True, env=env)
    runs = {}
    for entry in json.loads(done.stdout)["benchmarks"]:
        if entry.get("run_type", "iteration") == "iteration":
            runs.setdefault(entry["run_name"], []).append(entry)
    return runs


def spread(values):
    return statistics.median(values), min(values), max(values)


def report(label, values, target=None, unit="x"):
    """One line: the figure, then the target and whether the median meets it."""
    median, low, high = spread(values)
    line = f"{label:56s} {median:8.2f}{unit} ({low:.2f}-{high:.2f})"
    if target is not None:
        verdict = "ok" if median <= target else "MISSED"
        line += f"   target <= {target:g}{unit}  {verdict}"
    print(line, flush=True)


def ratios(runs, numerator, denominator, field="real_time"):
    return [a[field] / b[field] for a, b in zip(runs[numerator], runs[denominator])]


def frame_sizes(runs, prefix):
    """The WxH arguments `prefix` ran with, in the order they ran."""
    sizes = []
    for name in runs:
        match = re.fullmatch(re.escape(prefix) + r"/(\d+)/(\d+)", name)
        if match and match.groups() not in sizes:
            sizes.append(match.groups())
    return sizes


def count_changed_pixels(bench, repetitions):
    runs = run_benchmark(os.path.join(bench, "count_changed_pixels_bench"), repetitions)
    for width, height in frame_sizes(runs, "BM_CountChangedPixels"):
        size = f"{width}/{height}"
        # The bound only holds once a frame outgrows the cache.
        target = 1.5 if int(width) >= 640 else None
        report(f"CountChangedPixels / plain read {width}x{height}",
               ratios(runs, f"BM_CountChangedPixels/{size}", f"BM_PlainRead/{size}"), target)
    # The rules against false alarms against the comparison before them:
    # off they must cost the same, all on at most 1.3 times as much. CPU time,
    # as the build machine is rarely idle.
    frames = {"0": "noise", "1": "moving block"}
    for name in runs:
        match = re.fullmatch(r"BM_RulesOn/(\d+)/(\d+)/(\d)", name)
        if not match:
            continue
        width, height, kind = match.groups()
        args = f"{width}/{height}/{kind}"
        for rules, target in (("Off", 1.05), ("On", 1.3)):
            report(f"rules {rules.lower()} / before them {width}x{height} {frames[kind]}",
                   ratios(runs, f"BM_Rules{rules}/{args}", f"BM_ComparisonBeforeTheRules/{args}",
                          field="cpu_time"),
                   target)


def snapshot(bench, repetitions):
    runs = run_benchmark(os.path.join(bench, "snapshot_bench"), repetitions)
    for width, height in frame_sizes(runs, "BM_MotionSnapshot"):
        size = f"{width}/{height}"
        report(f"snapshot / bare encode {width}x{height}",
               ratios(runs, f"BM_MotionSnapshot/{size}", f"BM_BareEncode/{size}"), 1.3)


def recording(bench, repetitions):
    program = os.path.join(bench, "recording_bench")
    # H.264 at 640x480 runs in h264_context.sh below, between runs of the
    # bare pipeline.
    runs = run_benchmark(program, repetitions, extra_filter="-BM_RecordH264/640/")
    report("recording MJPEG tick / bare encode 640x480",
           ratios(runs, "BM_RecordMotionJpeg", "BM_BareEncode"), 1.15)
    report("recording uncompressed tick / memcpy+write",
           ratios(runs, "BM_RecordUncompressed", "BM_MemcpyPlusWrite"), 1.5)
    context = subprocess.run(
        ["bash", os.path.join(HERE, "ffmpeg_mjpeg_context.sh"), program],
        capture_output=True, text=True)
    if context.returncode == 0:
        print("  for context, " + context.stdout.strip())
    # Keeping up on one core: the share of a core the frames take.
    full_hd = runs["BM_RecordH264/1920/1080/30/iterations:1/process_time/real_time"]
    report("recording H.264 1920x1080@30: cores busy", [r["cores"] for r in full_hd], 1.0,
           unit=" cores")
    report("  frames dropped", [r["dropped"] for r in full_hd], 0, unit="")
    h264 = subprocess.run(["bash", os.path.join(HERE, "h264_context.sh"), program],
                          capture_output=True, text=True)
    if h264.returncode != 0:
        print("h264_context.sh failed: " + h264.stderr.strip())
        return
    report("recording H.264 640x480@15: program CPU / bare pipeline",
           [float(x) for x in re.findall(r"program / bare pipeline: ([\d.]+)x", h264.stdout)], 1.15)
    report("an hour of H.264 MP4 / Motion-JPEG AVI 640x480@15",
           [float(x) for x in re.findall(r"MP4 / AVI: ([\d.]+)", h264.stdout)], 0.2)
    print("  for context:\n" + h264.stdout.rstrip())


def bilinear_resize(bench, repetitions):
    runs = run_benchmark(os.path.join(bench, "bilinear_resize_bench"), repetitions)
    # No target was set: the figures sit beside a well-optimised library's
    # bilinear resize measured on this kind of machine.
    library = {"640": 86, "1920": 210}
    for width, height in frame_sizes(runs, "BM_ResizeBilinear"):
        size = f"{width}/{height}"
        times = [r["real_time"] for r in runs[f"BM_ResizeBilinear/{size}"]]
        report(f"ResizeBilinear {width}x{height} to 320x240 (library ~{library.get(width, '?')} us)",
               times, unit=" us")
        report(f"ResizeBilinear gain over the scalar rule {width}x{height}",
               ratios(runs, f"BM_ReferenceResize/{size}", f"BM_ResizeBilinear/{size}"))


def storage(bench, repetitions):
    runs = run_benchmark(os.path.join(bench, "storage_bench"), repetitions)
    # The motion tick comes every 250 ms; asking for a check must cost it
    # next to nothing (0.2 %), whatever the worker is doing. The check itself
    # takes longer than a tick: that is why it has a thread of its own.
    report("storage check asked on the UI thread, 100,000 files",
           [r["real_time"] for r in runs["BM_AskForCheck/iterations:50"]], 500, unit=" us")
    report("  the same while the worker is busy",
           [r["real_time"] for r in runs["BM_AskForCheckWhileBusy/iterations:50"]], 500, unit=" us")
    report("  the whole check on its worker (for comparison)",
           [r["real_time"] for r in runs["BM_WholeCheckOnWorker/iterations:10/real_time"]], unit=" ms")


def shutdown(bench, repetitions):
    runs = run_benchmark(os.path.join(bench, "shutdown_bench"), repetitions)
    # Closing the program ends an upload or a send stuck on a hung server;
    # the window is gone only then.
    report("closing: a hung FTP upload ends after",
           [r["real_time"] for r in runs["BM_ShutDownEndsAHungFtpUpload/iterations:10/manual_time"]],
           unit=" ms")
    report("closing: a hung e-mail send ends after",
           [r["real_time"] for r in runs["BM_ShutDownEndsAHungMailSend/iterations:10/manual_time"]],
           unit=" ms")


def mqtt_tick(bench, repetitions):
    runs = run_benchmark(os.path.join(bench, "mqtt_tick_bench"), repetitions)
    # The UI thread's time for a motion tick that takes a snapshot.
    ticks = {mode: runs[f"BM_MotionTick/mqtt:{mode}/iterations:300"] for mode in (0, 1, 2)}
    report("motion tick with a snapshot, MQTT off",
           [r["cpu_time"] for r in ticks[0]], unit=" us")
    # Each of these ticks also saves a snapshot, which is then published.
    report("  MQTT publishing / off", ratios(ticks, 1, 0, "cpu_time"))
    report("  MQTT on, broker away / off", ratios(ticks, 2, 0, "cpu_time"))


def watch(bench, repetitions):
    runs = run_benchmark(os.path.join(bench, "watch_bench"), repetitions)
    program = runs["BM_WholeProgram/iterations:1"]
    report("watching YUY2 640x480@30: program CPU / bare pipeline",
           [r["cpu_ratio_to_bare"] for r in program], 1.5)
    # A watch runs all day: what counts is the cost while the frames flow,
    # each side's start-up left out.
    report("  the same while the frames flow (start-up left out)",
           [r["steady_cpu_ratio_to_bare"] for r in program], 1.0)
    report("watching YUY2 640x480@30: program peak RSS",
           [r["peak_rss_MiB"] for r in program], 50, unit=" MiB")


def cpu_script_lines(script, bench, *extra):
    """The output lines of one of the side-by-side CPU scripts."""
    done = subprocess.run(
        [sys.executable, os.path.join(HERE, script),
         "--watch-camera", os.path.join(bench, "watch_camera"), *extra],
        check=True, capture_output=True, text=True)
    return done.stdout.splitlines()


# Against the motion daemon on the same stream, as a share of its CPU.
MOTION_TARGETS = {"640x480": 0.8, "1920x1080": 0.3}


def mjpeg_cpu(bench):
    """The long side-by-side runs; their summaries give min / median / max."""
    for size, extra in (("640x480", ()), ("1920x1080", ("--size", "1920x1080", "--fps", "30"))):
        for line in cpu_script_lines("watch_mjpeg_cpu.py", bench, *extra):
            match = re.fullmatch(r"\s*(\d+) fps (\S+(?: \S+)*?)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)",
                                 line)
            if not match:
                continue
            fps, key, low, median, high = match.groups()
            targets = {"vigilor/bare": 1.5, "vigilor/motion": MOTION_TARGETS[size],
                       "motion/bare": None}
            if key not in targets:
                continue
            label = f"watching MJPEG {size}@{fps} over HTTP: {key}"
            line = f"{label:56s} {float(median):8.2f}x ({float(low):.2f}-{float(high):.2f})"
            target = targets[key]
            if target:
                verdict = "ok" if float(median) <= target else "MISSED"
                line += f"   target <= {target:g}x  {verdict}"
                if key == "vigilor/bare":
                    line += " (stretch < 1.0x)"
            print(line, flush=True)


def rtsp_cpu(bench):
    """Watching an RTSP H.264 camera beside a bare decoding pipeline."""
    for line in cpu_script_lines("watch_rtsp_cpu.py", bench):
        match = re.fullmatch(r"(\S+) (CPU|memory) vigilor/bare\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)",
                             line.strip())
        if not match:
            continue
        size, what, median, low, high = match.groups()
        label = f"watching RTSP H.264 {size}: {what} vigilor/bare"
        line = f"{label:56s} {float(median):8.2f}x ({float(low):.2f}-{float(high):.2f})"
        if what == "CPU":
            verdict = "ok" if float(median) <= 1.15 else "MISSED"
            line += f"   target <= 1.15x  {verdict}"
        print(line, flush=True)


def record_rtsp_cpu(bench):
    """Recording an RTSP H.264 camera as it sends it, beside re-encoding it
    and beside the bare pipelines; the script gives each ratio's target."""
    for line in cpu_script_lines("record_rtsp_cpu.py", bench):
        match = re.fullmatch(r"ratio (\S+(?: \S+)*?)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+"
                             r"target <= ([\d.]+)x\s+(\S+)", line.strip())
        if not match:
            continue
        key, median, low, high, target, verdict = match.groups()
        label = f"recording RTSP H.264 1920x1080@30 as sent: {key}"
        print(f"{label:56s} {float(median):8.2f}x ({float(low):.2f}-{float(high):.2f})"
              f"   target <= {target}x  {verdict}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/test", help="the build folder")
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--cpu", action="store_true",
                        help="also run the Motion-JPEG and RTSP CPU benchmarks, watching and "
                        "recording (several minutes)")
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench")

    print(f"{'figure':56s}   median (min-max)")
    count_changed_pixels(bench, args.repetitions)
    snapshot(bench, args.repetitions)
    recording(bench, args.repetitions)
    bilinear_resize(bench, args.repetitions)
    storage(bench, args.repetitions)
    shutdown(bench, args.repetitions)
    mqtt_tick(bench, args.repetitions)
    watch(bench, args.repetitions)
    if args.cpu:
        mjpeg_cpu(bench)
        rtsp_cpu(bench)
        record_rtsp_cpu(bench)
    else:
        print("(the Motion-JPEG and RTSP CPU benchmarks, watching and recording, run with --cpu)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
