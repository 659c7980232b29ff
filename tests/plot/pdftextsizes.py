#!/usr/bin/python3
"""Prints the size in points of every run of text in a PDF file that cairo wrote.

    pdftextsizes.py FILE.pdf

cairo sets each run of text with a text matrix "a b c d e f Tm" scaled by the font
size and the font at size 1 ("/f-0-0 1 Tf"); the size of the run is the length of
the matrix's first column, sqrt(a^2 + b^2), whatever the run's angle. One line per
run, in the order of the content streams, with two decimals.
"""
import math
import re
import sys
import zlib

NUMBER = rb"[-+]?(?:\d+\.?\d*|\.\d+)"
TM = re.compile(rb"(" + NUMBER + rb")\s+(" + NUMBER + rb")\s+" + NUMBER + rb"\s+" + NUMBER +
                rb"\s+" + NUMBER + rb"\s+" + NUMBER + rb"\s+Tm")

data = open(sys.argv[1], "rb").read()
for stream in re.finditer(rb"stream\r?\n(.*?)endstream", data, re.S):
    try:
        content = zlib.decompress(stream.group(1))
    except zlib.error:
        continue  # not a compressed content stream (fonts are left alone)
    for text in re.finditer(rb"BT(.*?)ET", content, re.S):
        for m in TM.finditer(text.group(1)):
            a, b = float(m.group(1)), float(m.group(2))
            print("%.2f" % math.hypot(a, b))
