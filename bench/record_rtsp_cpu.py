#!/usr/bin/python3
"""What recording an RTSP H.264 camera costs, side by side.

Starts the tests' RTSP camera (tests/servers/rtsp_server.py: a moving test
picture, 1920x1080 at 30 fps with a 640x360 second stream) on 127.0.0.1 and
records it, one way at a time, in alternating rounds:
  - copy: the whole program (watch_camera under Xvfb) with the small stream
    as its detection stream and motion video armed "as the camera sends it"
    (the main stream's packets written into the MP4, no decode, no encode),
  - h264: the same camera and detection stream, motion video armed with
    H.264, so the pictures the program watches are encoded again,
  - h264 main: the same without a detection stream, as the camera was
    recorded before it could have one: the 1920x1080 stream decoded and
    encoded again,
  - bare: `rtspsrc ! rtph264depay ! h264parse ! mp4mux ! filesink` on the
    main stream plus `rtspsrc ! decodebin ! fakesink` on the small one, two
    gst-launch-1.0 processes whose CPU is added up.
The test picture never stops moving, so motion video records all the time.
Each run samples the recorder's CPU over the same window (the Xvfb and
camera server beside it for context), then checks with ffprobe that the
file it wrote is a readable H.264 MP4 covering the run. The summary gives
median/min/max of each one's CPU and of the ratios copy/h264, copy/h264 main
(target at most 0.15x) and copy/bare (target at most 1.2x), taken round by
round.

The camera server encodes 1920x1080 at 30 fps itself and takes a large share
of a two-core machine: it competes with what is measured, most of all with
the re-encoding runs, which then drop pictures rather than fall behind (the
pictures written per second of the run are printed): a re-encoder short of
CPU shows less than it would need, which only raises the copy/h264 ratios. Its CPU is printed beside each run; compare the
ratios rather than the percentages across machines.

  bench/record_rtsp_cpu.py --watch-camera build/test/bench/watch_camera
"""

import argparse
import json
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from watch_mjpeg_cpu import loadavg, sample, start_xvfb, stop  # noqa: E402

SERVER = os.path.join(HERE, "..", "tests", "servers", "rtsp_server.py")
WIDTH, HEIGHT, FPS, SUB = 1920, 1080, 30, "640x360"
KINDS = ["copy", "h264", "h264 main", "bare"]
TARGETS = {"copy/h264": 0.15, "copy/h264 main": 0.15, "copy/bare": 1.2}


def start_server():
    server = subprocess.Popen(
        ["/usr/bin/python3", SERVER, "--width", str(WIDTH), "--height", str(HEIGHT),
         "--fps", str(FPS), "--sub", SUB],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline().split()
    if len(line) != 2 or line[0] != "PORT":
        raise RuntimeError("the RTSP camera did not start")
    return server, int(line[1])


def probe(path):
    """The recorded video stream as ffprobe reads it, with every packet
    counted; fails when the file is missing, empty or unreadable."""
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        raise RuntimeError(f"{os.path.basename(path)} was not written")
    done = subprocess.run(
        ["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
         "-show_entries", "stream=codec_name,width,height,nb_read_packets",
         "-show_entries", "format=duration", "-of", "json", path],
        capture_output=True, text=True)
    if done.returncode != 0 or done.stderr.strip():
        raise RuntimeError(f"ffprobe cannot read {os.path.basename(path)}: {done.stderr.strip()}")
    found = json.loads(done.stdout)
    if not found.get("streams"):
        raise RuntimeError(f"{os.path.basename(path)} holds no video")
    stream = found["streams"][0]
    return {"codec": stream["codec_name"], "size": f"{stream['width']}x{stream['height']}",
            "packets": int(stream["nb_read_packets"]),
            "seconds": float(found["format"]["duration"]),
            "MiB": os.path.getsize(path) / 2**20}


def start_vigilor(args, kind, main, sub, path, seconds):
    xvfb, env = start_xvfb()
    command = [args.watch_camera, "--record", path,
               "--codec", "copy" if kind == "copy" else "h264"]
    if kind != "h264 main":
        command += ["--detect", sub]
    command += [main, str(seconds)]
    vigilor = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    return {"recorder": vigilor, "Xvfb": xvfb}


def start_bare(main, sub, path):
    # -e: interrupted, the muxer gets its end of stream and finishes the file.
    record = subprocess.Popen(
        ["gst-launch-1.0", "-q", "-e", "rtspsrc", f"location={main}", "protocols=tcp",
         "latency=200", "!", "rtph264depay", "!", "h264parse", "!", "mp4mux",
         "fragment-duration=1000", "!", "filesink", f"location={path}"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    decode = subprocess.Popen(
        ["gst-launch-1.0", "-q", "rtspsrc", f"location={sub}", "protocols=tcp", "latency=200",
         "!", "decodebin", "!", "fakesink", "sync=false"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return {"bare record": record, "bare decode": decode}


def finish(process, timeout):
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        stop(process)


def one_run(args, kind, work, number):
    server, port = start_server()
    main = f"rtsp://127.0.0.1:{port}/h264"
    sub = f"rtsp://127.0.0.1:{port}/h264sub"
    path = os.path.join(work, f"{kind.replace(' ', '-')}-{number}.mp4")
    processes = {}
    try:
        if kind == "bare":
            processes.update(start_bare(main, sub, path))
            started = time.monotonic()
            time.sleep(1)  # what the program takes to open its window
        else:
            # The program ends itself once sampled, finishing its file.
            lifetime = math.ceil(args.warmup + args.seconds + 2)
            processes.update(start_vigilor(args, kind, main, sub, path, lifetime))
            if processes["recorder"].stdout.readline().strip() != "ready":
                raise RuntimeError(f"{kind}: the program did not arm the recording: "
                                   + processes["recorder"].stderr.read().strip())
            started = time.monotonic()
        processes["server"] = server
        time.sleep(args.warmup)
        cpu, rss, elapsed = sample(processes, args.seconds)
        if kind == "bare":
            processes["bare record"].send_signal(signal.SIGINT)
            finish(processes["bare record"], 10)
            cpu["recorder"] = cpu["bare record"] + cpu["bare decode"]
            rss["recorder"] = rss["bare record"] + rss["bare decode"]
        else:
            finish(processes["recorder"], 15)
            if processes["recorder"].returncode != 0:
                raise RuntimeError(f"{kind}: " + processes["recorder"].stderr.read().strip())
        ended = time.monotonic()
    finally:
        for name, process in processes.items():
            if name != "server":
                stop(process)
        server.stdin.close()
        stop(server)
    found = probe(path)
    # Kept as sent, every picture is in the file; an encoder that cannot keep
    # up drops pictures, which the printed rate shows.
    kept = kind in ("copy", "bare")
    if found["codec"] != "h264" or found["packets"] == 0 or \
            (kept and found["seconds"] < args.seconds):
        raise RuntimeError(f"{kind}: the recording is not what was asked for: {found}")
    found["fps"] = found["packets"] / (ended - started)
    os.remove(path)
    return cpu, rss, found


def spread(values):
    return f"{statistics.median(values):8.2f} {min(values):8.2f} {max(values):8.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--watch-camera", required=True)
    parser.add_argument("--runs", type=int, default=3, help="rounds of every kind")
    parser.add_argument("--seconds", type=float, default=20, help="sampling window")
    parser.add_argument("--warmup", type=float, default=5)
    args = parser.parse_args()

    print(f"RTSP H.264 {WIDTH}x{HEIGHT}@{FPS} with a {SUB} second stream; CPU in % of one "
          f"core over {args.seconds:.0f} s", flush=True)
    work = tempfile.mkdtemp(prefix="record-rtsp-")
    cpus = {kind: [] for kind in KINDS}
    ratios = {key: [] for key in TARGETS}
    try:
        for number in range(1, args.runs + 1):
            # Each round starts one later, so no kind always follows the same.
            shift = (number - 1) % len(KINDS)
            for kind in KINDS[shift:] + KINDS[:shift]:
                load = loadavg()
                cpu, rss, found = one_run(args, kind, work, number)
                cpus[kind].append(cpu["recorder"])
                extra = f", Xvfb {cpu['Xvfb']:.1f}%" if "Xvfb" in cpu else ""
                print(f"# round {number} {kind:9s}: {cpu['recorder']:6.1f}% CPU "
                      f"{rss['recorder']:5.0f} MiB{extra}, server {cpu['server']:.1f}% | file "
                      f"{found['size']} {found['packets']} pictures, {found['seconds']:.1f} s, "
                      f"{found['MiB']:.1f} MiB ({found['fps']:.1f} a second of the run) "
                      f"| load {load}", flush=True)
            for key in TARGETS:
                numerator, denominator = key.split("/")
                ratios[key].append(cpus[numerator][-1] / cpus[denominator][-1])
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("figure                           median      min      max")
    for kind in KINDS:
        print(f"CPU % {kind:26s} {spread(cpus[kind])}")
    for key, target in TARGETS.items():
        verdict = "ok" if statistics.median(ratios[key]) <= target else "MISSED"
        print(f"ratio {key:26s} {spread(ratios[key])}   target <= {target:g}x  {verdict}",
              flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
