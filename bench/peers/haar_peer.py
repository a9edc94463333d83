#!/usr/bin/python3
"""Faces found by OpenCV's pretrained Haar frontal-face cascade.

Runs cv2.CascadeClassifier with haarcascade_frontalface_default.xml (Debian's
opencv-data) on each image file given, read as grey, with detectMultiScale's
defaults (scale factor 1.1, 3 neighbours, no size limits) on one thread
(cv2.setNumThreads(1)), and prints one CSV line per detection,

    file,x,y,width,height,score,seconds

with the box in MATLAB's convention (x the column and y the row of the
top-left corner, the pixel (1, 1) being [0.5 0.5 1 1]). The detections are
those of detectMultiScale3 with outputRejectLevels, which gives the same
boxes as the plain call together with each box's weight at the last stage
of the cascade: that weight is the score that ranks them. seconds is the
time of that call on the file. A file without detections prints one line
with empty box and score fields. --check also runs the plain
detectMultiScale and says on stderr on which files its boxes differ.

Usage: haar_peer.py [--cascade FILE] [--check] FILE... | @LIST
"""
import sys
import time

import cv2
import numpy as np

CASCADE = '/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml'


def main(argv):
    cascade_file = CASCADE
    check = False
    files = []
    k = 0
    while k < len(argv):
        if argv[k] == '--cascade':
            cascade_file = argv[k + 1]; k += 2
        elif argv[k] == '--check':
            check = True; k += 1
        elif argv[k].startswith('@'):
            with open(argv[k][1:]) as f:
                files.extend(line.rstrip('\n') for line in f if line.strip())
            k += 1
        else:
            files.append(argv[k]); k += 1
    cv2.setNumThreads(1)
    cascade = cv2.CascadeClassifier(cascade_file)
    if cascade.empty():
        print('haar_peer: cannot load %s' % cascade_file, file=sys.stderr)
        return 1
    print('file,x,y,width,height,score,seconds')
    for name in files:
        img = cv2.imread(name, cv2.IMREAD_GRAYSCALE)
        if img is None:
            print('haar_peer: cannot read %s' % name, file=sys.stderr)
            return 1
        start = time.perf_counter()
        boxes, _, weights = cascade.detectMultiScale3(img, outputRejectLevels=True)
        seconds = time.perf_counter() - start
        if check:
            plain = cascade.detectMultiScale(img)
            a = sorted(map(tuple, np.asarray(plain).reshape(-1, 4).tolist()))
            b = sorted(map(tuple, np.asarray(boxes).reshape(-1, 4).tolist()))
            if a != b:
                print('haar_peer: %s: %d plain boxes, %d scored ones differ' % (name, len(a), len(b)), file=sys.stderr)
        if len(boxes) == 0:
            print('%s,,,,,,%.5f' % (name, seconds))
        order = np.argsort(-np.asarray(weights).ravel()) if len(boxes) else []
        for i in order:
            c, r, w, h = boxes[i]
            print('%s,%.1f,%.1f,%d,%d,%.5f,%.5f' % (name, c + 0.5, r + 0.5, w, h, float(np.ravel(weights)[i]), seconds))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
