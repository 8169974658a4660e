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
    if sums.sum() / (float(h) * count) > 4 * means.min():
        return 'ColumnsDiffer', None
    if np.count_nonzero(means < 30 * scale) > 32:
        return 'TooDark', None
    if np.count_nonzero(means >= 0.98 * full) > 32:
        return 'TooBright', None
    if np.count_nonzero(means > 128 * scale) < 512:
        return 'TooFewEffective', None
    largest = means.max()
    if lowpass:
        # A window of `half` columns on either side, cut at the region's ends.
        half &= 0xFFFF
        kernel = np.ones(2 * half + 1, dtype=np.int64)
        window_sums = np.convolve(sums, kernel)[half:half + count]
        window_cols = np.convolve(np.ones(count, dtype=np.int64), kernel)[half:half + count]
        means = window_sums / (float(h) * window_cols)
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
    cols = min(w, n)
    means = means[:cols]
    if (means.max() - image_mean) * 64 > 8192 or (image_mean - means.min()) * 64 > 8192:
        return 'Invalid', None
    table = np.zeros(n, dtype=np.int64)
    table[:cols] = np.trunc((means - image_mean) * 64).astype(np.int64)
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
