"""Checks a simulated camera's command log of a firmware transfer against the
image sent, with an independent CRC-16/MODBUS (python3-crcmod)."""
import struct
import sys

import crcmod.predefined

crc = crcmod.predefined.mkCrcFun("modbus")


def fail(message):
    print(message)
    sys.exit(1)


def block_protocol(lines, image):
    blocks = len(image) // 4096
    count = crc(bytes([blocks & 0xFF, blocks >> 8]))
    start = [l for l in lines if l.startswith("SFFW=")]
    if start != ["SFFW=%X,%X,%X" % (blocks, count & 0xFF, count >> 8)]:
        fail("start command %r" % start)
    data = [l for l in lines if l.startswith("WFFW=")]
    if len(data) != blocks * 128:
        fail("%d block commands" % len(data))
    for n, line in enumerate(data):
        b, s = divmod(n, 128)
        chunk = image[n * 32:n * 32 + 32]
        c = crc(bytes([b & 0xFF, b >> 8, s]) + chunk)
        want = "WFFW=" + ",".join("%X" % v for v in [b, s] + list(chunk) + [c & 0xFF, c >> 8])
        if line != want:
            fail("line %d: %s != %s" % (n, line, want))
    image_crc = crc(image)
    c4 = crc(bytes([blocks & 0xFF, blocks >> 8, image_crc & 0xFF, image_crc >> 8]))
    want = "EFFW=%X,%X,%X,%X,%X" % (blocks, image_crc & 0xFF, image_crc >> 8, c4 & 0xFF, c4 >> 8)
    if want not in lines:
        fail("no %s" % want)


def signed(v):
    return struct.unpack("<i", struct.pack("<I", v & 0xFFFFFFFF))[0]


def fwdt_protocol(lines, image):
    blocks = len(image) // 4096
    size = (crc(bytes([blocks & 0xFF, blocks >> 8])) << 16) | blocks
    if "FWIN=1" not in lines or "FWSZ=%d" % signed(size) not in lines:
        fail("open or size command missing")
    data = [l for l in lines if l.startswith("FWDT=")]
    if len(data) != len(image) // 32:
        fail("%d data lines" % len(data))
    for n, line in enumerate(data):
        chunk = image[n * 32:n * 32 + 32]
        words = struct.unpack("<8i", chunk)
        want = "FWDT=" + ",".join(str(w) for w in words) + ",%d" % crc(chunk)
        if line != want:
            fail("line %d: %s != %s" % (n, line, want))
    chunk_crc = 0xFFFF
    for at in range(0, len(image), 4096):
        chunk_crc = crc(image[at:at + 4096], chunk_crc)
    up = (crc(bytes([chunk_crc & 0xFF, chunk_crc >> 8])) << 16) | chunk_crc
    if "FWUP=%d" % signed(up) not in lines:
        fail("no FWUP=%d" % signed(up))


def main():
    protocol, log, image_file = sys.argv[1:4]
    # The service may send the letters in either case.
    lines = [l.rstrip("\n").upper() for l in open(log)]
    image = open(image_file, "rb").read()
    {"block": block_protocol, "fwdt": fwdt_protocol}[protocol](lines, image)


main()
