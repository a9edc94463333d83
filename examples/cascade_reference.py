#!/usr/bin/python3
"""Reference detections of frontal faces by the LBP cascade of the sample data.

Runs skimage.feature.Cascade with the frontal-face cascade that ships with
Debian's python3-skimage (skimage.data.lbp_frontal_face_cascade_filename())
on each image file given and prints one CSV line per detection,

    file,x,y,width,height,seconds

with the box in MATLAB's convention (x the column and y the row of the
top-left corner, the single pixel (1, 1) being [0.5 0.5 1 1]) and the
seconds that detect_multi_scale took on that file (the same on every line
of a file; a file without detections prints one line with empty box
fields). The sizes searched are --min and --max pixels (default 37 and
187, the object sizes of the template detector's default pyramid for a
75-pixel model), in steps of 1.2, every image read as grey.

The cascade runs on one OpenMP thread: with more threads its detections
come in another order and their grouping, so the boxes themselves, change
with the number of cores.

Usage: cascade_reference.py [--min N] [--max N] FILE...
"""
import os
import sys
import time

os.environ['OMP_NUM_THREADS'] = '1'    # read when the OpenMP runtime starts, so before the imports

import numpy as np
import skimage.color
import skimage.data
import skimage.feature
import skimage.io


def main(argv):
    low, high = 37, 187
    files = []
    k = 0
    while k < len(argv):
        if argv[k] == '--min':
            low = int(argv[k + 1]); k += 2
        elif argv[k] == '--max':
            high = int(argv[k + 1]); k += 2
        else:
            files.append(argv[k]); k += 1
    detector = skimage.feature.Cascade(skimage.data.lbp_frontal_face_cascade_filename())
    print('file,x,y,width,height,seconds')
    for name in files:
        img = skimage.io.imread(name)
        if img.ndim == 3:
            img = skimage.color.rgb2gray(img[:, :, :3])
        img = np.ascontiguousarray(img, dtype=np.float64)
        if img.max() > 1:
            img = img / 255.0
        start = time.perf_counter()
        found = detector.detect_multi_scale(img=img, scale_factor=1.2, step_ratio=1,
                                            min_size=(low, low), max_size=(high, high))
        seconds = time.perf_counter() - start
        if not found:
            print('%s,,,,,%.4f' % (name, seconds))
        for d in found:
            print('%s,%.1f,%.1f,%d,%d,%.4f' % (name, d['c'] + 0.5, d['r'] + 0.5, d['width'], d['height'], seconds))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
