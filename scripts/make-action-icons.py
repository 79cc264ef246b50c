#!/usr/bin/env python3
"""Draws the bundled 16x16 pictures of the program's image list.

Each image index gets resources/icons/<index>.png, the picture shown when the
desktop's icon theme has no icon of the freedesktop name the program asks for
(src/customization/actionicons.cpp). Plain Python: no imaging library needed.
Run again after changing a drawing; the output is deterministic.
"""
import os
import struct
import sys
import zlib

N = 16
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")

K = (40, 40, 40, 255)        # outline
W = (255, 255, 255, 255)
G = (150, 150, 150, 255)
LG = (215, 215, 215, 255)
Y = (240, 200, 60, 255)
DY = (190, 140, 30, 255)
B = (50, 110, 210, 255)
LB = (150, 190, 240, 255)
R = (210, 40, 40, 255)
GR = (40, 160, 60, 255)
BR = (150, 100, 50, 255)


class Pic:
    def __init__(self):
        self.p = [[(0, 0, 0, 0)] * N for _ in range(N)]

    def px(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.p[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px(x, y, c)

    def box(self, x0, y0, x1, y1, c, edge=K):
        self.fill(x0, y0, x1, y1, c)
        for x in range(x0, x1 + 1):
            self.px(x, y0, edge)
            self.px(x, y1, edge)
        for y in range(y0, y1 + 1):
            self.px(x0, y, edge)
            self.px(x1, y, edge)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.px(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disk(self, cx, cy, r, c, ring=None):
        for y in range(N):
            for x in range(N):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    self.px(x, y, c)
                    if ring and d > (r - 1.2) ** 2:
                        self.px(x, y, ring)

    def arrow(self, x, y, direction, c):
        # A 7-wide arrow head at (x, y) pointing up, down, left or right, with a shaft.
        for i in range(4):
            for j in range(-i, i + 1):
                if direction == "up":
                    self.px(x + j, y + i, c)
                elif direction == "down":
                    self.px(x + j, y - i, c)
                elif direction == "left":
                    self.px(x + i, y + j, c)
                else:
                    self.px(x - i, y + j, c)
        for i in range(4, 9):
            for j in (-1, 0, 1):
                if direction == "up":
                    self.px(x + j, y + i, c)
                elif direction == "down":
                    self.px(x + j, y - i, c)
                elif direction == "left":
                    self.px(x + i, y + j, c)
                else:
                    self.px(x - i, y + j, c)

    def png(self):
        raw = b"".join(b"\0" + b"".join(bytes(c) for c in row) for row in self.p)

        def chunk(tag, data):
            return (struct.pack(">I", len(data)) + tag + data
                    + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def page(p, x0=3, y0=1, x1=12, y1=14, lines=True):
    p.box(x0, y0, x1, y1, W)
    if lines:
        for y in range(y0 + 3, y1 - 1, 2):
            p.line(x0 + 2, y, x1 - 2, y, G)


def folder(p, open_=False):
    p.box(1, 3, 6, 5, DY)
    p.box(1, 5, 14, 13, Y)
    if open_:
        p.fill(3, 8, 15, 13, DY)
        p.line(3, 8, 15, 8, K)


def clipboard(p):
    p.box(2, 2, 13, 15, BR)
    p.box(4, 4, 11, 14, W)
    p.box(5, 1, 10, 3, G)


def magnifier(p):
    p.disk(6, 6, 4.6, LB, ring=K)
    p.line(9, 9, 14, 14, K)
    p.line(10, 9, 14, 13, K)


def clock(p):
    p.disk(7.5, 7.5, 7, W, ring=K)
    p.line(8, 8, 8, 3, K)
    p.line(8, 8, 11, 10, R)


def draw(index):
    p = Pic()
    if index == 0:  # the program: a clipboard
        clipboard(p)
        for y in (7, 9, 11):
            p.line(6, y, 9, y, G)
    elif index == 1:  # busy: hourglass
        p.fill(3, 1, 12, 1, K)
        p.fill(3, 14, 12, 14, K)
        for i in range(6):
            p.line(4 + i, 2 + i, 11 - i, 2 + i, Y if i > 1 else LG)
            p.line(4 + i, 13 - i, 11 - i, 13 - i, Y if i < 3 else LG)
        p.line(3, 2, 7, 7, K)
        p.line(12, 2, 8, 7, K)
        p.line(3, 13, 7, 8, K)
        p.line(12, 13, 8, 8, K)
    elif index == 2:
        folder(p)
    elif index == 3:
        folder(p, open_=True)
    elif index == 4:
        page(p)
    elif index == 5:  # exit: door and arrow
        p.box(2, 1, 9, 14, BR)
        p.px(7, 8, Y)
        p.arrow(15, 8, "right", GR)
    elif index == 6:  # paste
        clipboard(p)
        p.box(7, 7, 14, 15, W)
        for y in (9, 11, 13):
            p.line(9, y, 12, y, G)
    elif index == 7:  # delete
        for d in (0, 1):
            p.line(2 + d, 2, 13, 13 - d, R)
            p.line(13 - d, 2, 2, 13 - d, R)
            p.line(2, 2 + d, 13 - d, 13, R)
            p.line(13, 2 + d, 2 + d, 13, R)
    elif index == 8:  # rename: a field with a text cursor
        p.box(0, 4, 15, 11, W)
        p.line(2, 8, 6, 8, G)
        p.line(10, 2, 10, 13, K)
        p.line(8, 2, 12, 2, K)
        p.line(8, 13, 12, 13, K)
    elif index == 9:  # properties: a page with a check list
        page(p, lines=False)
        for y in (4, 8, 11):
            p.px(5, y, GR)
            p.px(6, y + 1, GR)
            p.px(7, y, GR)
            p.line(8, y + 1, 10, y + 1, G)
    elif index == 10:  # open
        folder(p, open_=True)
        p.arrow(12, 1, "up", GR)
    elif index == 11:  # copy
        page(p, 1, 1, 9, 11)
        page(p, 6, 4, 14, 15)
    elif index == 12:  # refresh
        p.disk(7.5, 7.5, 6.5, (0, 0, 0, 0), ring=GR)
        p.disk(7.5, 7.5, 5.5, (0, 0, 0, 0), ring=GR)
        p.fill(9, 0, 15, 6, (0, 0, 0, 0))
        p.arrow(12, 7, "up", GR)
    elif index in (13, 14, 19):  # zoom in, zoom out, find
        magnifier(p)
        if index != 19:
            p.line(4, 6, 8, 6, K)
            if index == 13:
                p.line(6, 4, 6, 8, K)
    elif index == 15:  # top folder
        p.fill(2, 1, 13, 2, K)
        p.arrow(8, 4, "up", B)
    elif index == 16:
        p.arrow(8, 2, "up", B)
    elif index == 17:
        p.arrow(2, 8, "left", B)
    elif index == 18:
        p.arrow(13, 8, "right", B)
    elif index == 20:  # restore: two windows
        p.box(5, 1, 15, 9, W)
        p.fill(5, 1, 15, 2, B)
        p.box(0, 6, 10, 14, W)
        p.fill(0, 6, 10, 7, B)
    elif index == 21:  # cut
        p.line(4, 1, 10, 10, K)
        p.line(11, 1, 5, 10, K)
        p.disk(4, 12, 2.6, W, ring=R)
        p.disk(11, 12, 2.6, W, ring=R)
    elif index in (22, 23):  # undo, redo
        p.disk(8, 9, 5.5, (0, 0, 0, 0), ring=B)
        p.disk(8, 9, 4.5, (0, 0, 0, 0), ring=B)
        p.fill(0, 9, 15, 15, (0, 0, 0, 0))
        if index == 22:
            p.arrow(3, 12, "down", B)
        else:
            p.arrow(12, 12, "down", B)
    elif index == 24:  # help
        p.disk(7.5, 7.5, 7, B, ring=K)
        for x, y in ((6, 4), (7, 3), (8, 3), (9, 4), (9, 5), (8, 6), (7, 7), (7, 8), (7, 11), (8, 11)):
            p.px(x, y, W)
            p.px(x, y + (1 if (x, y) == (7, 11) else 0), W)
    elif index == 25:  # time
        clock(p)
    elif index == 26:  # date
        p.box(1, 2, 14, 14, W)
        p.fill(1, 2, 14, 5, R)
        for y in (7, 9, 11):
            for x in (3, 6, 9, 12):
                p.px(x, y, K)
    elif index == 27:  # print
        p.box(4, 1, 11, 6, W)
        p.box(1, 6, 14, 12, LG)
        p.box(4, 10, 11, 15, W)
        p.px(12, 8, GR)
    elif index == 28:  # save as: disk and pen
        p.box(1, 1, 12, 14, B)
        p.box(3, 1, 10, 5, W)
        p.box(4, 9, 9, 14, LG)
        p.line(15, 6, 9, 12, Y)
        p.line(15, 7, 10, 12, DY)
    elif index == 29:  # clipboard history: a clipboard with a clock
        clipboard(p)
        for y in (6, 8):
            p.line(6, y, 9, y, G)
        p.disk(10.5, 10.5, 4.6, W, ring=K)
        p.line(10, 10, 10, 7, K)
        p.line(10, 10, 12, 11, R)
    elif index == 30:  # a user collection: a folder holding a page
        p.box(1, 3, 6, 5, DY)
        p.box(4, 1, 12, 9, W)
        for y in (3, 5, 7):
            p.line(6, y, 10, y, G)
        p.box(1, 6, 14, 13, Y)
    elif index == 31:  # trash: a bin with its lid
        p.fill(6, 0, 9, 1, G)
        p.box(2, 2, 13, 3, LG)
        p.box(3, 4, 12, 15, LG)
        for x in (5, 8, 10):
            p.line(x, 6, x, 13, G)
    return p


COUNT = 32


def main():
    os.makedirs(OUT, exist_ok=True)
    for i in range(COUNT):
        with open(os.path.join(OUT, "%d.png" % i), "wb") as f:
            f.write(draw(i).png())
    return 0


if __name__ == "__main__":
    sys.exit(main())
