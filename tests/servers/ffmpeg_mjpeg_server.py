"""ffmpeg's own Motion-JPEG server for the tests, on 127.0.0.1.

Makes a short clip from ffmpeg's test pattern (--width x --height, Motion-JPEG)
in a temporary folder and serves it round and round at its own pace at
http://127.0.0.1:PORT/cam with `ffmpeg -f mpjpeg -listen 1`, which labels the
stream application/octet-stream and serves one client. Prints "PORT <n>" once
ffmpeg listens and stops ffmpeg when its standard input closes.
"""

import argparse
import os
import socket
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listening(port):
    # Read from the kernel's table: a test connection would be ffmpeg's one client.
    wanted = "0100007F:%04X" % port
    with open("/proc/net/tcp", encoding="ascii") as table:
        for row in table.readlines()[1:]:
            fields = row.split()
            if fields[1] == wanted and fields[3] == "0A":
                return True
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--width", type=int, default=320)
    parser.add_argument("--height", type=int, default=240)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        clip = os.path.join(folder, "clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                        "testsrc=size=%dx%d:rate=10" % (args.width, args.height), "-t", "2",
                        "-c:v", "mjpeg", "-q:v", "5", clip], check=True)
        port = free_port()
        # Quiet: ffmpeg reports the client that leaves as an error.
        server = subprocess.Popen(["ffmpeg", "-nostdin", "-loglevel", "fatal", "-re",
                                   "-stream_loop", "-1", "-i", clip, "-c", "copy",
                                   "-f", "mpjpeg", "-listen", "1",
                                   "http://127.0.0.1:%d/cam" % port])
        try:
            deadline = time.monotonic() + 10
            while not listening(port):
                if server.poll() is not None or time.monotonic() > deadline:
                    sys.exit("ffmpeg did not listen")
                time.sleep(0.05)
            print("PORT %d" % port, flush=True)
            sys.stdin.read()
        finally:
            server.terminate()
            try:
                server.wait(timeout=3)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()


if __name__ == "__main__":
    main()
