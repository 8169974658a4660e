"""Independent reference of the raw-image flat-field tables, on numpy.

  prnu FILE W H DEPTH N START COUNT USEDREF DREF LOWPASS HALF
  dsnu FILE W H DEPTH N
  time FILE W H DEPTH N REPEAT   seconds of one PRNU run (lowpass 8, largest mean)

Prints "check NAME" and, when the image passes, "table" with the N values.
"""
import sys
import time

import numpy as np


def load(path, w, h, depth):
    dtype = np.dtype('<u2') if depth == 16 else np.uint8
    return np.fromfile(path, dtype=dtype, count=w * h).reshape(h, w).astype(np.int64)


def prnu(img, depth, n, start, count, use_dref, dref, lowpass, half):
    h = img.shape[0]
    scale = 4 if depth == 16 else 1
    full = 65535.0 if depth == 16 else 255.0
    sums = img[:, start:start + count].sum(axis=0)
    means = sums / float(h)
    # The smallest mean is tracked from 1023, for 8- and 16-bit images alike.
    smallest = min(1023.0, means.min())
    if means.sum() / count > 4 * smallest:
        return 'ColumnsDiffer', None
    if np.count_nonzero(means < 30 * scale) > 32:
        return 'TooDark', None
    if np.count_nonzero(means >= 0.98 * full) > 32:
        return 'TooBright', None
    if np.count_nonzero(means > 128 * scale) < 512:
        return 'TooFewEffective', None
    largest = means.max()
    half &= 0xFFFF
    if lowpass and half > 0:
        # Column i of the region: lo = max(i - F, 0); hi = i + F, or the
        # region's last column when i + F reaches the region's end; the mean
        # of the copied means lo .. hi - 1.
        copy = means.copy()
        prefix = np.concatenate(([0.0], np.cumsum(copy)))
        for i in range(count):
            lo = max(i - half, 0)
            hi = i + half if i + half < count else count - 1
            if hi > lo:
                means[i] = (prefix[hi] - prefix[lo]) / (hi - lo)
    dref &= 0xFFFF
    target = float((dref >> 2 if depth == 8 else dref) * 4096) if use_dref else largest * 4096.0
    table = np.full(n, 4096, dtype=np.int64)
    with np.errstate(divide='ignore'):
        gains = np.where(means == 0, 4096.0, target / np.where(means == 0, 1.0, means))
    table[start:start + count] = np.minimum(np.trunc(gains), 16383).astype(np.int64)
    return 'Ok', table


def dsnu(img, n):
    h, w = img.shape
    sums = img.sum(axis=0)
    means = sums / float(h)
    image_mean = img.sum() / (float(w) * h)
    # Largest from 0 and smallest from 255 over all n entries (0 past the
    # image's width); the differences themselves are held against 8192.
    all_means = np.zeros(n)
    all_means[:min(w, n)] = means[:n]
    largest = max(0.0, all_means.max())
    smallest = min(255.0, all_means.min())
    if largest - image_mean > 8192 or image_mean - smallest > 8192:
        return 'Invalid', None
    cols = min(w, n)
    table = np.zeros(n, dtype=np.int64)
    table[:cols] = np.trunc((means[:cols] - image_mean) * 64).astype(np.int64)
    return 'Ok', table


def answer(check, table):
    print('check', check)
    if table is not None:
        print('table', ' '.join(str(int(v)) for v in table))


def main(argv):
    what, path = argv[0], argv[1]
    w, h, depth, n = (int(v) for v in argv[2:6])
    if what == 'prnu':
        start, count, use_dref, dref, lowpass, half = (int(v) for v in argv[6:12])
        answer(*prnu(load(path, w, h, depth), depth, n, start, count, use_dref, dref, lowpass, half))
    elif what == 'dsnu':
        answer(*dsnu(load(path, w, h, depth), n))
    elif what == 'time':
        repeat = int(argv[6])
        best = float('inf')
        for _ in range(repeat):
            began = time.perf_counter()
            prnu(load(path, w, h, depth), depth, n, 0, n, 0, 0, 1, 8)
            best = min(best, time.perf_counter() - began)
        print('seconds', repr(best))


if __name__ == '__main__':
    main(sys.argv[1:])
