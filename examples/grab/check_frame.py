#!/usr/bin/env python3
"""Checks the grab example's saved frame and frame counts against the camera.

The frame must be one camera frame cut to the image size: line y of the image
is the start of camera line y, bytes and lines beyond the camera's 0. The
camera's byte i of frame n, by its pattern:

  cl: the first four bytes of every 1 MiB hold n (little-endian); every
      other byte is (i + i // 1 MiB) mod 256;
  gv, cxp: the first eight bytes hold n (little-endian); every other byte
      is (7 i + 13 (i // 4096) + 1) mod 256.

The counter n of the saved (last) frame counts the frames before it: the
camera's frames of the grab (cl), or the frames the board wrote into buffers
(gv, cxp). The buffers the board filled (received, and lost for cl; from the
example's output) per frame counted give the grab's rate against the
camera's.

    check_frame.py frame.raw cl|gv|cxp CAMERA IMAGE output.txt

CAMERA and IMAGE are WIDTHxHEIGHTxBYTES.
"""
import re
import sys

MIB = 1 << 20


def camera_frame(pattern, n, size):
    if pattern == "cl":
        frame = bytearray((i + i // MIB) % 256 for i in range(size))
        for start in range(0, size, MIB):
            frame[start:start + 4] = n.to_bytes(4, "little")[:max(0, min(4, size - start))]
    else:
        frame = bytearray((7 * i + 13 * (i // 4096) + 1) % 256 for i in range(size))
        frame[:8] = n.to_bytes(8, "little")[:min(8, size)]
    return frame


def shape(text):
    w, h, b = (int(v) for v in text.split("x"))
    return w * b, h


def main():
    path, pattern, camera, image, output = sys.argv[1:6]
    camera_line, camera_lines = shape(camera)
    line, lines = shape(image)
    data = open(path, "rb").read()
    if len(data) != line * lines:
        sys.exit(f"frame of {len(data)} bytes, expected {line * lines}")
    n = int.from_bytes(data[:4 if pattern == "cl" else 8], "little")
    source = camera_frame(pattern, n, camera_line * camera_lines)
    want = bytearray(line * lines)
    copy = min(line, camera_line)
    for y in range(min(lines, camera_lines)):
        want[y * line:y * line + copy] = source[y * camera_line:y * camera_line + copy]
    if data != want:
        bad = next(i for i in range(len(data)) if data[i] != want[i])
        sys.exit(f"frame {n}: byte {bad} (line {bad // line}) is {data[bad]}, expected {want[bad]}")
    text = open(output).read()
    received = int(re.search(r"frames received: (\d+)", text).group(1))
    lost = int(re.search(r"frames lost: (\d+)", text).group(1))
    filled = received + lost if pattern == "cl" else received
    ratio = filled / (n + 1)
    print(f"one camera frame ({n}) cut to {image}; {filled} buffers in {n + 1} frames ({ratio:.3f})")
    # The faults this finds are whole multiples (two buffers for each frame,
    # one for every two); a frame a loaded machine loses moves it by 1/20.
    if abs(ratio - 1) > 0.25:
        sys.exit("the board did not fill one buffer per camera frame")


main()
