"""Independent references for the analysis kernel tests.

stats RAW W H C BITS LINE COLUMN OUT: statistics of every channel of the frame
  in RAW (packed rows, little-endian 16-bit when BITS > 8); prints one line per
  channel "line min max mean std | column ... | frame ...", then the channel
  averages, and writes the five histograms (red, green, blue, clear, gray,
  65536 uint64 each) to OUT.
pchip X,.. Y,.. Q,..: prints scipy's PCHIP values at the queries.
fft V,..: the normalised column spectrum, bins 1 .. n/2 of the column
  zero-padded to a power of two, one value per line.
spline X,.. Y,.. M: the natural cubic spline through the points at the
  integers X[0] .. X[-1] - 1, truncated toward zero, one per line.
spectrum RAW W H DEPTH BITS OUT: the centred log-magnitude spectrum of the
  one-channel frame in RAW, zero-padded to the smallest 2^a 3^b 5^c sizes, cut
  to even sizes and scaled to 0 .. 2^BITS - 1; prints its width and height
  and writes it to OUT as float64 rows.
csv PATH: prints the rows Python's csv module reads, one "a;b" per line.
"""
import csv
import sys

import numpy as np


def run_stats(raw, w, h, c, bits, line, column, out):
    dtype = "<u2" if bits > 8 else "u1"
    f = np.fromfile(raw, dtype=dtype).reshape(h, w, c).astype(np.int64)

    def describe(v):
        v = v.ravel()
        std = float(np.std(v, ddof=1)) if v.size > 1 else 0.0
        return "%d %d %d %.9f" % (v.min(), v.max(), v.sum() // v.size, std)

    for ch in range(c):
        print(" | ".join(describe(x) for x in (f[line, :, ch], f[:, column, ch], f[:, :, ch])))
    hist = np.zeros((5, 65536), dtype=np.uint64)
    n = w * h
    if c == 1:
        hist[4] = np.bincount(f.ravel(), minlength=65536)
        avg = [f.sum() // n, 0, 0, 0]
    else:
        b, g, r = f[:, :, 0].ravel(), f[:, :, 1].ravel(), f[:, :, 2].ravel()
        hist[0] = np.bincount(r, minlength=65536)
        hist[1] = np.bincount(g, minlength=65536)
        hist[2] = np.bincount(b, minlength=65536)
        hist[4] = np.bincount((r * 299 + g * 587 + b * 114) // 1000, minlength=65536)
        avg = [r.sum() // n, g.sum() // n, b.sum() // n, 0]
        if c == 4:
            cl = f[:, :, 3].ravel()
            hist[3] = np.bincount(cl, minlength=65536)
            avg[3] = cl.sum() // n
    print(" ".join(str(a) for a in avg))
    hist.tofile(out)


def main():
    cmd = sys.argv[1]
    if cmd == "stats":
        a = sys.argv[2:]
        run_stats(a[0], *map(int, a[1:7]), a[7])
    elif cmd == "pchip":
        from scipy.interpolate import PchipInterpolator
        x, y, q = (np.array([float(t) for t in s.split(",")]) for s in sys.argv[2:5])
        print("\n".join("%.17g" % v for v in PchipInterpolator(x, y, extrapolate=True)(q)))
    elif cmd == "fft":
        v = np.array([float(t) for t in sys.argv[2].split(",")])
        n = 1
        while n < v.size:
            n *= 2
        m = np.abs(np.fft.fft(v, n))[1 : n // 2 + 1]
        print("\n".join("%.17g" % x for x in m / max(1.0, m.max(initial=0.0))))
    elif cmd == "spline":
        from scipy.interpolate import CubicSpline
        x, y = (np.array([float(t) for t in s.split(",")]) for s in sys.argv[2:4])
        q = np.arange(int(x[0]), int(x[-1]))
        print("\n".join(str(int(v)) for v in np.trunc(CubicSpline(x, y, bc_type="natural")(q))))
    elif cmd == "spectrum":
        raw, w, h, depth, bits, out = sys.argv[2], *map(int, sys.argv[3:7]), sys.argv[7]
        frame = np.fromfile(raw, dtype="<u2" if depth == 16 else np.uint8).reshape(h, w)

        def optimal(n):
            m = n
            while True:
                k = m
                for p in (2, 3, 5):
                    while k % p == 0:
                        k //= p
                if k == 1:
                    return m
                m += 1

        padded = np.zeros((optimal(h), optimal(w)))
        padded[:h, :w] = frame
        level = np.log1p(np.abs(np.fft.fft2(padded)))
        level = (level - level.min()) / (level.max() - level.min())
        level = level[: level.shape[0] & ~1, : level.shape[1] & ~1]
        level = np.fft.fftshift(level)
        top = 2.0 ** bits - 1
        level = (level - level.min()) / (level.max() - level.min()) * top
        level.astype("<f8").tofile(out)
        print(level.shape[1], level.shape[0])
    elif cmd == "csv":
        with open(sys.argv[2], newline="", encoding="latin-1") as fh:
            for row in csv.reader(fh):
                print(";".join(row))


main()
