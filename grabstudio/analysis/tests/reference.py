"""Independent reference of the analysis kernels' tests, on numpy and the
standard library's csv and configparser modules.

  stats FILE W H C BITS      frame statistics, histograms and column statistics
  fft FILE N                 |FFT| of N doubles (numpy.fft)
  csv FILE                   the rows of a CSV file
  ini FILE                   the "Config" section of an INI file
"""
import configparser
import csv
import sys

import numpy as np


def sample_dev(v):
    return float(np.std(v.astype(np.float64), ddof=1)) if v.size > 1 else 0.0


def stats_line(name, v):
    v = v.astype(np.int64)
    mean = int(np.trunc(v.sum() / v.size)) if v.size > 1 else 0
    print(name, int(v.min()), int(v.max()), mean, repr(sample_dev(v)))


def stats(path, w, h, c, bits):
    dtype = np.dtype('<u2') if bits > 8 else np.uint8
    img = np.fromfile(path, dtype=dtype).reshape(h, w, c).astype(np.int64)
    for ch in range(c):
        plane = img[:, :, ch]
        stats_line('frame%d' % ch, plane.ravel())
        stats_line('line%d' % ch, plane[h // 2, :])
        stats_line('column%d' % ch, plane[:, w // 2])
        col_mean = plane.mean(axis=0)
        col_dev = plane.std(axis=0, ddof=1) if h > 1 else np.zeros(w)
        for name, m in (('eachcol%d' % ch, col_mean), ('colrms%d' % ch, col_dev)):
            print(name, repr(float(m.min())), repr(float(m.max())), repr(float(m.mean())),
                  repr(float(np.std(m, ddof=1)) if w > 1 else 0.0))
    bins = 65536
    if c == 1:
        gray = img[:, :, 0]
    else:
        b, g, r = img[:, :, 0], img[:, :, 1], img[:, :, 2]
        gray = (587 * g + 299 * r + 114 * b + 500) // 1000
        for name, plane in (('blue', b), ('green', g), ('red', r)) + ((('clear', img[:, :, 3]),) if c == 4 else ()):
            hist = np.bincount(plane.ravel(), minlength=bins)
            print('hist' + name, ' '.join('%d:%d' % (i, n) for i, n in enumerate(hist) if n))
    hist = np.bincount(gray.ravel(), minlength=bins)
    print('histgray', ' '.join('%d:%d' % (i, n) for i, n in enumerate(hist) if n))
    order = [0] if c == 1 else [2, 1, 0] + ([3] if c == 4 else [])
    print('means', ' '.join(str(int(img[:, :, ch].sum()) // (w * h)) for ch in order))


def fft(path, n):
    values = np.fromfile(path, dtype='<f8')
    size = 1
    while size < n:
        size *= 2
    spectrum = np.abs(np.fft.fft(values, size))
    print('size', size)
    print('mag', ' '.join(repr(float(m)) for m in spectrum[:size // 2 + 1]))


def rows(path):
    with open(path, newline='') as f:
        for row in csv.reader(f):
            print('row', '|'.join(row))


def ini(path):
    parser = configparser.ConfigParser()
    parser.optionxform = str
    parser.read(path)
    for key, value in parser['Config'].items():
        print('key', key, value)


if __name__ == '__main__':
    cmd = sys.argv[1]
    if cmd == 'stats':
        stats(sys.argv[2], *map(int, sys.argv[3:7]))
    elif cmd == 'fft':
        fft(sys.argv[2], int(sys.argv[3]))
    elif cmd == 'csv':
        rows(sys.argv[2])
    elif cmd == 'ini':
        ini(sys.argv[2])
