#!/usr/bin/python3
"""What watching a Motion-JPEG camera costs, side by side.

Serves the same Motion-JPEG frames (640x480, or --size) over HTTP on
127.0.0.1 (one multipart stream per client, paced at the chosen rate) to:
  - the whole program (watch_camera: main window and preview shown under
    Xvfb, motion detection running, nothing armed),
  - a bare `souphttpsrc ! multipartdemux ! jpegdec ! fakesink` pipeline,
  - the motion daemon, when it is installed (no outputs, no stream),
samples every process's CPU time from /proc over the same window and prints
the whole program's CPU as a ratio to the bare pipeline's. Each rate is run
several times; the summary gives min/median/max.

  bench/watch_mjpeg_cpu.py --watch-camera build/release/bench/watch_camera

The machine's other load shows up in every figure, so compare the ratios.
"""

import argparse
import http.server
import os
import shutil
import signal
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BOUNDARY = b"vigilorframe"


def make_frames(folder, count, width=640, height=480):
    """Colour bars with a moving noise strip, encoded as a camera would."""
    subprocess.run(
        ["gst-launch-1.0", "-q", "videotestsrc", "pattern=smpte", f"num-buffers={count}",
         "!", f"video/x-raw,format=RGB,width={width},height={height}", "!", "jpegenc",
         "quality=85",
         "!", "multifilesink", f"location={folder}/f%04d.jpg"],
        check=True)
    names = sorted(n for n in os.listdir(folder) if n.endswith(".jpg"))
    frames = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            frames.append(f.read())
    return frames


class FrameServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, frames):
        super().__init__(("127.0.0.1", 0), StreamHandler)
        self.frames = frames
        self.stopping = threading.Event()
        self.sent = {}  # client label -> frames sent
        self.lock = threading.Lock()


class StreamHandler(http.server.BaseHTTPRequestHandler):
    """GET /<fps>/<label>: an endless multipart stream of the frames."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        try:
            fps = int(parts[0])
        except (ValueError, IndexError):
            self.send_error(404)
            return
        label = parts[1] if len(parts) > 1 else "client"
        self.send_response(200)
        self.send_header("Content-Type",
                         "multipart/x-mixed-replace;boundary=" + BOUNDARY.decode())
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        frames = self.server.frames
        period = 1.0 / fps
        deadline = time.monotonic()
        index = 0
        while not self.server.stopping.is_set():
            frame = frames[index % len(frames)]
            try:
                self.wfile.write(b"--" + BOUNDARY + b"\r\nContent-Type: image/jpeg\r\n"
                                 + b"Content-Length: " + str(len(frame)).encode()
                                 + b"\r\n\r\n" + frame + b"\r\n")
                self.wfile.flush()
            except OSError:
                return
            with self.server.lock:
                self.server.sent[label] = self.server.sent.get(label, 0) + 1
            index += 1
            deadline += period
            delay = deadline - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            else:
                deadline = time.monotonic()  # a slow reader: do not burst to catch up


def cpu_seconds(pid):
    """User plus system CPU time of a process and all its threads."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def free_display():
    for number in range(91, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and \
                not os.path.exists(f"/tmp/.X{number}-lock"):
            return number
    raise RuntimeError("no free X display number")


def start_xvfb():
    """An X server of its own, and the environment that points Qt at it."""
    display = free_display()
    xvfb = subprocess.Popen(
        ["Xvfb", f":{display}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            break
        time.sleep(0.05)
    env = dict(os.environ, DISPLAY=f":{display}", QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)
    return xvfb, env


def sample(processes, seconds):
    """Each process's CPU (% of one core) over the next `seconds`, and its
    resident memory (MiB) at the end; fails if any has ended."""
    for name, process in processes.items():
        if process.poll() is not None:
            raise RuntimeError(f"{name} ended early")
    before = {name: cpu_seconds(p.pid) for name, p in processes.items()}
    start = time.monotonic()
    time.sleep(seconds)
    after = {name: cpu_seconds(p.pid) for name, p in processes.items()}
    elapsed = time.monotonic() - start
    rss = {name: rss_mib(p.pid) for name, p in processes.items()}
    cpu = {name: 100.0 * (after[name] - before[name]) / elapsed for name in processes}
    return cpu, rss, elapsed


def motion_config(folder, url, fps, width=640, height=480):
    path = os.path.join(folder, "motion.conf")
    with open(path, "w") as f:
        f.write("\n".join([
            "daemon off", "setup_mode off", "log_level 4", f"target_dir {folder}",
            f"netcam_url {url}", f"width {width}", f"height {height}", f"framerate {fps}",
            "picture_output off", "movie_output off", "snapshot_interval 0",
            "stream_port 0", "webcontrol_port 0", "emulate_motion off", ""]))
    return path


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def one_run(args, frames, fps, use_motion):
    server = FrameServer(frames)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/{fps}"
    work = tempfile.mkdtemp(prefix="watch-mjpeg-")
    processes = {}
    try:
        processes["Xvfb"], env = start_xvfb()
        source = (f"souphttpsrc location={base}/vigilor is-live=true do-timestamp=true"
                  " ! multipartdemux ! capsfilter caps=image/jpeg")
        processes["vigilor"] = subprocess.Popen(
            [args.watch_camera, source], env=env, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        processes["bare jpegdec"] = subprocess.Popen(
            ["gst-launch-1.0", "-q", "souphttpsrc", f"location={base}/bare", "is-live=true",
             "!", "multipartdemux", "!", "jpegdec", "!", "fakesink", "sync=false"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if use_motion:
            processes["motion"] = subprocess.Popen(
                ["motion", "-n", "-c",
                 motion_config(work, f"{base}/motion", fps, args.width, args.height)],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=work)

        if args.baseline:
            processes["baseline"] = subprocess.Popen(
                [args.baseline, source.replace("/vigilor ", "/baseline ")], env=env,
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for name in ("vigilor", "baseline"):
            if name in processes and processes[name].stdout.readline().strip() != "ready":
                raise RuntimeError(f"{name} did not open the camera")
        time.sleep(args.warmup)
        with server.lock:
            sent_before = dict(server.sent)
        cpu, rss, elapsed = sample(processes, args.seconds)
        with server.lock:
            sent_after = dict(server.sent)
    finally:
        for process in processes.values():
            stop(process)
        server.stopping.set()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)

    rates = {label: (sent_after.get(label, 0) - sent_before.get(label, 0)) / elapsed
             for label in ("vigilor", "baseline", "bare", "motion")}
    return cpu, rss, rates


def loadavg():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--watch-camera", required=True, help="the watch_camera executable")
    parser.add_argument("--fps", type=int, nargs="+", default=[30, 15])
    parser.add_argument("--size", default="640x480", help="the frames' WIDTHxHEIGHT")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=30.0, help="sampling window")
    parser.add_argument("--warmup", type=float, default=5.0)
    parser.add_argument("--baseline",
                        help="another watch_camera build (say, of an earlier commit) to run "
                        "alongside on the same display")
    parser.add_argument("--no-motion", action="store_true",
                        help="leave the motion daemon out even when installed")
    args = parser.parse_args()
    use_motion = not args.no_motion and shutil.which("motion") is not None
    args.width, args.height = (int(side) for side in args.size.split("x"))

    with tempfile.TemporaryDirectory(prefix="watch-mjpeg-frames-") as folder:
        frames = make_frames(folder, 150, args.width, args.height)
    print(f"{len(frames)} frames of {args.size} JPEG, mean {sum(map(len, frames)) // len(frames)} "
          f"bytes; CPU in % of one core over {args.seconds:.0f} s; "
          f"motion daemon {'included' if use_motion else 'not installed or left out'}")

    summary = {}
    for fps in args.fps:
        for run in range(1, args.runs + 1):
            load = loadavg()
            cpu, rss, rates = one_run(args, frames, fps, use_motion)
            ratio = cpu["vigilor"] / cpu["bare jpegdec"]
            with_x = (cpu["vigilor"] + cpu["Xvfb"]) / cpu["bare jpegdec"]
            line = (f"{fps} fps run {run}: vigilor {cpu['vigilor']:.2f} (+Xvfb "
                    f"{cpu['Xvfb']:.2f}), bare {cpu['bare jpegdec']:.2f}")
            figures = {"vigilor/bare": ratio, "(vigilor+Xvfb)/bare": with_x,
                       "vigilor %": cpu["vigilor"], "bare %": cpu["bare jpegdec"],
                       "vigilor RSS MiB": rss["vigilor"]}
            if "baseline" in cpu:
                line += f", baseline {cpu['baseline']:.2f}"
                figures["baseline/bare"] = cpu["baseline"] / cpu["bare jpegdec"]
                figures["vigilor/baseline"] = cpu["vigilor"] / cpu["baseline"]
                figures["baseline RSS MiB"] = rss["baseline"]
            if "motion" in cpu:
                line += f", motion {cpu['motion']:.2f}"
                figures["motion/bare"] = cpu["motion"] / cpu["bare jpegdec"]
                figures["vigilor/motion"] = cpu["vigilor"] / cpu["motion"]
                figures["motion %"] = cpu["motion"]
            line += (f" | vigilor/bare {ratio:.2f}"
                     + (f", motion/bare {figures['motion/bare']:.2f}" if "motion" in cpu else "")
                     + f" | served fps " + " ".join(f"{k} {v:.1f}" for k, v in rates.items()
                                                   if v > 0)
                     + f" | RSS vigilor {rss['vigilor']:.0f} MiB | load {load}")
            print(line, flush=True)
            for key, value in figures.items():
                summary.setdefault((fps, key), []).append(value)

    print("\nsummary (min / median / max)")
    for (fps, key), values in summary.items():
        print(f"  {fps} fps {key:22s} {min(values):7.2f} {statistics.median(values):7.2f} "
              f"{max(values):7.2f}")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.exit(main())
