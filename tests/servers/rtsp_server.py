"""A network camera for the tests: RTSP on 127.0.0.1 with GStreamer's server.

Serves a moving test picture at /h264, /h265 and /jpeg (--width x --height
at --fps). With --user and --password every mount asks for them (Digest, or
Basic with --basic). With --stamp, the top band of each picture carries the
wall-clock time it was made, in milliseconds, as 32 black or white blocks,
so a client can tell how old a picture is. Listens on --port (0 for a free
one), prints "PORT <n>" once it listens and stops when its standard input
closes.

With --sub WxH, each of those mounts has a second, smaller stream of the
same picture at /h264sub, /h265sub and /jpegsub, as a camera's sub-stream.
With --file PATH, /file serves the H.264 (or, with "h265" in its name,
H.265) video of that MP4 file once, as it is, so a client's copy can be
compared with it byte for byte. With --change-after S, /h264change sends
H.264 at the main size that turns into the --sub size (or half the main
size) S seconds after the first client came, as a camera whose stream
changes.

With --burst MS, the H.264, H.265 and JPEG mounts hold every picture made
within each MS milliseconds and send them together at the end of it, as a
network that delivers in bursts; each picture keeps the time it was made, so
its RTP timestamp is as steady as the camera's clock.

With --tls FOLDER it speaks RTSPS with a fresh self-signed certificate,
written to FOLDER/cert.pem; the addresses are then rtsps://127.0.0.1:PORT/...
"""

import argparse
import os
import re
import subprocess
import sys
import threading
import time

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
gi.require_version("GstRtsp", "1.0")
from gi.repository import Gio, GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

ENCODERS = {
    "h264": "x264enc speed-preset=ultrafast tune=zerolatency key-int-max=30 bitrate=2000 "
            "! video/x-h264,profile=baseline ! rtph264pay name=pay0 pt=96 config-interval=1",
    "h265": "x265enc speed-preset=ultrafast tune=zerolatency key-int-max=30 bitrate=2000 "
            "! rtph265pay name=pay0 pt=96 config-interval=1",
    "jpeg": "video/x-raw,format=I420 ! jpegenc quality=85 ! rtpjpegpay name=pay0 pt=26",
}

# Where a mount's pictures wait for their burst: a queue that lets the
# pictures go on being made while the element after it holds them.
BURST_HOLD = ("queue max-size-buffers=0 max-size-bytes=0 max-size-time=0 "
              "! identity name=burst signal-handoffs=true ! ")

STAMP_BITS = 32
STAMP_BLOCK = 16


def stamp_band(width, millis):
    """Rows of I420 luma carrying `millis` as STAMP_BITS blocks."""
    row = bytearray(width)
    for bit in range(STAMP_BITS):
        value = 235 if (millis >> (STAMP_BITS - 1 - bit)) & 1 else 16
        start = bit * STAMP_BLOCK
        row[start:start + STAMP_BLOCK] = bytes([value]) * STAMP_BLOCK
    return bytes(row) * STAMP_BLOCK


class StampedFactory(GstRtspServer.RTSPMediaFactory):
    """Pictures made here, each carrying its own time."""

    def __init__(self, encoder, width, height, fps):
        super().__init__()
        self.encoder = encoder
        self.width, self.height, self.fps = width, height, fps

    def do_create_element(self, url):
        caps = "video/x-raw,format=I420,width=%d,height=%d,framerate=%d/1" % (
            self.width, self.height, self.fps)
        pipeline = Gst.parse_launch(
            "( appsrc name=source is-live=true format=time do-timestamp=true caps=%s "
            "! videoconvert ! %s )" % (caps, self.encoder))
        source = pipeline.get_by_name("source")
        threading.Thread(target=self.feed, args=(source,), daemon=True).start()
        return pipeline

    def feed(self, source):
        size = self.width * self.height
        grey = bytes([128]) * (size // 2)
        rest = bytes([90]) * (size - STAMP_BLOCK * self.width)
        frame = 0
        while True:
            millis = int(time.time() * 1000) & 0xFFFFFFFF
            luma = stamp_band(self.width, millis) + rest
            # A square that moves, so the picture shows motion.
            data = bytearray(luma + grey)
            x = (frame * 8) % max(1, self.width - 64)
            for y in range(self.height // 2, self.height // 2 + 64):
                data[y * self.width + x:y * self.width + x + 64] = bytes([220]) * 64
            if source.emit("push-buffer", Gst.Buffer.new_wrapped(bytes(data))) != Gst.FlowReturn.OK:
                return
            frame += 1
            time.sleep(1.0 / self.fps)


def held_in_bursts(encoder):
    """The encoder's launch text with the burst hold before its payloader."""
    return re.sub(r"! (rtp\w+pay )", lambda m: "! " + BURST_HOLD + m.group(1), encoder, count=1)


def send_in_bursts(factory, period_ms):
    """Each picture waits for the end of the period it was made in."""
    period = period_ms * Gst.MSECOND

    def configure(_factory, media):
        burst = media.get_element().get_by_name("burst")
        if burst is None:
            return
        # The first picture passes at once and sets when the periods begin;
        # the encoder's times carry an offset of their own, so the others
        # are placed by their distance from it.
        first = {}

        def hold(identity, buffer):
            clock = identity.get_clock()
            if clock is None or buffer.pts == Gst.CLOCK_TIME_NONE:
                return
            now = clock.get_time()
            if not first:
                first.update(pts=buffer.pts, clock=now)
            made = first["clock"] + max(0, buffer.pts - first["pts"])
            release = first["clock"] + ((made - first["clock"]) // period + 1) * period
            if now < release:
                time.sleep((release - now) / Gst.SECOND)

        burst.connect("handoff", hold)

    factory.connect("media-configure", configure)


def live_factory(encoder, width, height, fps):
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        "( videotestsrc is-live=true pattern=ball "
        "! video/x-raw,width=%d,height=%d,framerate=%d/1 ! videoconvert ! %s )"
        % (width, height, fps, encoder))
    return factory


class ChangingFactory(GstRtspServer.RTSPMediaFactory):
    """H.264 whose picture size changes once, some seconds in."""

    def __init__(self, size, later_size, fps, after):
        super().__init__()
        self.size, self.later_size, self.fps, self.after = size, later_size, fps, after

    def do_create_element(self, url):
        pipeline = Gst.parse_launch(
            "( videotestsrc is-live=true pattern=ball ! videoscale "
            "! capsfilter name=size caps=video/x-raw,width=%d,height=%d,framerate=%d/1 "
            "! videoconvert ! %s )" % (self.size + (self.fps, ENCODERS["h264"])))
        size = pipeline.get_by_name("size")

        def change():
            size.set_property("caps", Gst.Caps.from_string(
                "video/x-raw,width=%d,height=%d,framerate=%d/1" % (self.later_size + (self.fps,))))
            return False

        GLib.timeout_add(int(self.after * 1000), change)
        return pipeline


def file_factory(path):
    codec = "h265" if "h265" in path else "h264"
    factory = GstRtspServer.RTSPMediaFactory()
    factory.set_launch(
        "( filesrc location=%s ! qtdemux ! %sparse ! rtp%spay name=pay0 pt=96 config-interval=-1 )"
        % (path, codec, codec))
    return factory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--width", type=int, default=320)
    parser.add_argument("--height", type=int, default=240)
    parser.add_argument("--fps", type=int, default=15)
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--basic", action="store_true")
    parser.add_argument("--stamp", action="store_true")
    parser.add_argument("--sub")
    parser.add_argument("--file")
    parser.add_argument("--change-after", type=float)
    parser.add_argument("--burst", type=int, help="milliseconds between bursts")
    parser.add_argument("--tls", metavar="FOLDER",
                        help="speak RTSPS with a fresh self-signed certificate, "
                             "written to FOLDER/cert.pem")
    args = parser.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address("127.0.0.1")
    server.set_service(str(args.port))
    mounts = server.get_mount_points()
    factories = {}
    for name, encoder in ENCODERS.items():
        if args.burst:
            encoder = held_in_bursts(encoder)
        if args.stamp:
            factories[name] = StampedFactory(encoder, args.width, args.height, args.fps)
        else:
            factories[name] = live_factory(encoder, args.width, args.height, args.fps)
        if args.sub:
            width, height = (int(n) for n in args.sub.split("x"))
            factories[name + "sub"] = live_factory(encoder, width, height, args.fps)
    if args.burst:
        for factory in factories.values():
            send_in_bursts(factory, args.burst)
    if args.file:
        factories["file"] = file_factory(args.file)
    if args.change_after:
        later = (tuple(int(n) for n in args.sub.split("x")) if args.sub
                 else (args.width // 2, args.height // 2))
        factories["h264change"] = ChangingFactory(
            (args.width, args.height), later, args.fps, args.change_after)
    for name, factory in factories.items():
        factory.set_shared(True)
        if args.user or args.tls:
            permissions = GstRtspServer.RTSPPermissions()
            permissions.add_permission_for_role("viewer", "media.factory.access", True)
            permissions.add_permission_for_role("viewer", "media.factory.construct", True)
            factory.set_permissions(permissions)
        mounts.add_factory("/" + name, factory)

    # The certificate lives in the server's auth, so TLS without a login
    # lets every client in as a viewer.
    if args.user or args.tls:
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", "viewer")
        if not args.user:
            auth.set_default_token(token)
        elif args.basic:
            auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
        else:
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
            auth.add_digest(args.user, args.password, token)
        if args.tls:
            cert = os.path.join(args.tls, "cert.pem")
            key = os.path.join(args.tls, "key.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days",
                            "1", "-subj", "/CN=camera.invalid", "-keyout", key, "-out", cert],
                           check=True, capture_output=True)
            auth.set_tls_certificate(Gio.TlsCertificate.new_from_files(cert, key))
        server.set_auth(auth)

    loop = GLib.MainLoop()
    server.attach(None)
    print("PORT %d" % server.get_bound_port(), flush=True)

    def wait_for_stdin():
        sys.stdin.read()
        loop.quit()

    threading.Thread(target=wait_for_stdin, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
