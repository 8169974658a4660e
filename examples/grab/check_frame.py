#!/usr/bin/env python3
"""Checks that a raw frame file holds one whole frame of the simulated camera.

The camera's frame n: the first four bytes of every 1 MiB block hold n
(little-endian); every other byte at offset i is (i + i // 1 MiB) mod 256.

    check_frame.py frame.raw expected_size
"""
import sys

BLOCK = 1 << 20

data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
if len(data) != size:
    sys.exit(f"frame of {len(data)} bytes, expected {size}")
counter = int.from_bytes(data[:4], "little")
for start in range(0, size, BLOCK):
    block = data[start:start + BLOCK]
    want = bytearray((start + i + start // BLOCK) % 256 for i in range(len(block)))
    want[:4] = counter.to_bytes(4, "little")[:len(block)]
    if block != want:
        bad = next(i for i in range(len(block)) if block[i] != want[i])
        sys.exit(f"frame {counter}: byte {start + bad} is {block[bad]}, expected {want[bad]}")
print(f"one whole camera frame ({counter})")
