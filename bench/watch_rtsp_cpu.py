#!/usr/bin/python3
"""What watching an RTSP H.264 camera costs, side by side.

Starts the tests' RTSP camera (tests/servers/rtsp_server.py: a moving test
picture, H.264, one encoding shared by every client) on 127.0.0.1 and feeds
it at once to:
  - the whole program (watch_camera with the camera's address: main window
    and preview shown under Xvfb, motion detection running, nothing armed),
  - a bare `rtspsrc protocols=tcp latency=200 ! decodebin ! appsink`
    pipeline doing the same decoding,
samples both processes' CPU time and resident memory over the same window
and prints the program's figures as ratios to the bare pipeline's, for
640x480 at 15 fps and 1920x1080 at 30 fps. Each size runs several times;
the summary gives min/median/max. The target is 1.15x.

  bench/watch_rtsp_cpu.py --watch-camera build/test/bench/watch_camera
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from watch_mjpeg_cpu import sample, start_xvfb, stop  # noqa: E402

SERVER = os.path.join(HERE, "..", "tests", "servers", "rtsp_server.py")
SIZES = [(640, 480, 15), (1920, 1080, 30)]


def start_server(width, height, fps):
    server = subprocess.Popen(
        ["/usr/bin/python3", SERVER, "--width", str(width), "--height", str(height),
         "--fps", str(fps)],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline().split()
    if len(line) != 2 or line[0] != "PORT":
        raise RuntimeError("the RTSP camera did not start")
    return server, int(line[1])


def one_run(args, width, height, fps):
    server, port = start_server(width, height, fps)
    url = f"rtsp://127.0.0.1:{port}/h264"
    processes = {}
    try:
        processes["Xvfb"], env = start_xvfb()
        processes["vigilor"] = subprocess.Popen(
            [args.watch_camera, url], env=env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        processes["bare"] = subprocess.Popen(
            ["gst-launch-1.0", "-q", "rtspsrc", f"location={url}", "protocols=tcp",
             "latency=200", "!", "decodebin", "!", "appsink", "sync=false", "drop=true",
             "max-buffers=1"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if processes["vigilor"].stdout.readline().strip() != "ready":
            raise RuntimeError("the program did not open the camera")
        time.sleep(args.warmup)
        cpu, rss, _ = sample(processes, args.seconds)
    finally:
        for process in processes.values():
            stop(process)
        server.stdin.close()
        stop(server)
    return cpu, rss


def spread(values):
    return f"{statistics.median(values):8.2f} {min(values):8.2f} {max(values):8.2f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--watch-camera", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--warmup", type=float, default=5)
    args = parser.parse_args()
    print("figure                                    median      min      max")
    for width, height, fps in SIZES:
        cpu_ratios, rss_ratios, cpus, rsses = [], [], [], []
        for run in range(1, args.runs + 1):
            cpu, rss = one_run(args, width, height, fps)
            cpu_ratios.append(cpu["vigilor"] / cpu["bare"])
            rss_ratios.append(rss["vigilor"] / rss["bare"])
            cpus.append((cpu["vigilor"], cpu["bare"], cpu["Xvfb"]))
            rsses.append((rss["vigilor"], rss["bare"]))
            print(f"# {width}x{height}@{fps} run {run}: vigilor {cpu['vigilor']:.1f}% CPU "
                  f"{rss['vigilor']:.0f} MiB, bare {cpu['bare']:.1f}% CPU {rss['bare']:.0f} MiB, "
                  f"Xvfb {cpu['Xvfb']:.1f}%", flush=True)
        label = f"{width}x{height}@{fps}"
        print(f"{label} CPU vigilor/bare              {spread(cpu_ratios)}")
        print(f"{label} memory vigilor/bare           {spread(rss_ratios)}")
        print(f"{label} CPU % vigilor                 {spread([c[0] for c in cpus])}")
        print(f"{label} CPU % bare                    {spread([c[1] for c in cpus])}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
