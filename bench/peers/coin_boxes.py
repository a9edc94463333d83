#!/usr/bin/python3
"""Boxes of the 24 coins of the packaged coins.png, found by segmentation.

The coins are brighter than the table, whose brightness drifts across the
photograph, so the table is estimated by a grey opening with an 81-pixel
disc (larger than any coin) and taken away; what remains is smoothed,
thresholded by Otsu's rule, closed, its holes filled, and every connected
region of more than 300 pixels is a coin. Prints one CSV line per coin,

    x,y,width,height

in MATLAB's convention (x the column and y the row of the top-left corner,
the pixel (1, 1) being [0.5 0.5 1 1]), sorted by row band then column.

Usage: coin_boxes.py [COINS.PNG [PICTURE.PNG]]  (PICTURE: the boxes drawn)
"""
import sys

import cv2
import numpy as np


def coin_boxes(gray):
    disc = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (81, 81))
    table = cv2.morphologyEx(gray, cv2.MORPH_OPEN, disc)
    lifted = cv2.GaussianBlur(cv2.subtract(gray, table), (5, 5), 0)
    _, mask = cv2.threshold(lifted, 0, 255, cv2.THRESH_BINARY + cv2.THRESH_OTSU)
    mask = cv2.morphologyEx(mask, cv2.MORPH_CLOSE, cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (7, 7)))
    outside = mask.copy()
    seed = np.zeros((mask.shape[0] + 2, mask.shape[1] + 2), np.uint8)
    cv2.floodFill(outside, seed, (0, 0), 255)
    mask = mask | cv2.bitwise_not(outside)
    count, _, stats, _ = cv2.connectedComponentsWithStats(mask)
    boxes = [tuple(int(v) for v in s[:4]) for s in stats[1:count] if s[4] > 300]
    boxes.sort(key=lambda b: (round((b[1] + b[3] / 2) / 70), b[0]))
    return boxes


def main(argv):
    name = argv[0] if argv else '/usr/lib/python3/dist-packages/skimage/data/coins.png'
    gray = cv2.imread(name, cv2.IMREAD_GRAYSCALE)
    if gray is None:
        print('coin_boxes: cannot read %s' % name, file=sys.stderr)
        return 1
    boxes = coin_boxes(gray)
    print('x,y,width,height')
    for c, r, w, h in boxes:
        print('%.1f,%.1f,%d,%d' % (c + 0.5, r + 0.5, w, h))
    if len(argv) > 1:
        picture = cv2.cvtColor(gray, cv2.COLOR_GRAY2BGR)
        for c, r, w, h in boxes:
            cv2.rectangle(picture, (c, r), (c + w - 1, r + h - 1), (0, 0, 255), 1)
        cv2.imwrite(argv[1], picture)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
