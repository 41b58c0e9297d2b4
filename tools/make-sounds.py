#!/usr/bin/env python3
"""Synthesizes the program's two built-in sounds as RIFF WAVE files.

siren.wav     the alarm: a two-tone wail that rises and falls twice,
              PCM 8,000 Hz, 8-bit, mono, exactly 21,466 sound bytes
              (21,510 bytes in all, a plain 44-byte header)
fallback.wav  a short two-note chime, played when the user's sound
              file cannot be played

Usage: make-sounds.py [OUTPUT_DIR]   (default: resources/sounds beside tools/)

The output depends on nothing but this script, so running it again gives
the same bytes; a test checks the files in the repository against it.
"""

import math
import os
import struct
import sys

RATE = 8000


def wave_file(samples):
    """A complete RIFF WAVE image of unsigned 8-bit mono samples."""
    data = bytes(samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)  # PCM, mono, 8 bit
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"  # chunks are word-aligned
    return b"RIFF" + struct.pack("<I", len(body)) + body


def to_u8(x):
    """A sample in -1..1 as unsigned 8-bit, silence at 128."""
    return max(0, min(255, int(round(128 + 127 * x))))


def envelope(i, count, fade_in, fade_out):
    return min(1.0, i / fade_in, (count - 1 - i) / fade_out)


def siren():
    count = 21466
    low, high = 550.0, 1250.0  # the wail's lowest and highest pitch, Hz
    sweep = count / 2  # two rises and falls
    phase1 = phase2 = 0.0
    samples = []
    for i in range(count):
        # Starts low, rises to the top and falls back, twice.
        f = low + (high - low) * (1 - math.cos(2 * math.pi * i / sweep)) / 2
        phase1 += 2 * math.pi * f / RATE
        phase2 += 2 * math.pi * f * 1.5 / RATE  # the second tone a fifth above
        x = 0.55 * math.sin(phase1) + 0.35 * math.sin(phase2)
        samples.append(to_u8(x * envelope(i, count, 160, 480)))
    return samples


def fallback():
    samples = []
    for freq, length in ((880.0, 1200), (660.0, 1600)):
        for i in range(length):
            decay = math.exp(-4.0 * i / length)
            x = 0.8 * decay * math.sin(2 * math.pi * freq * i / RATE)
            samples.append(to_u8(x * envelope(i, length, 40, 200)))
    return samples


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "sounds")
    os.makedirs(out, exist_ok=True)
    for name, samples in (("siren.wav", siren()), ("fallback.wav", fallback())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(wave_file(samples))


if __name__ == "__main__":
    main()
