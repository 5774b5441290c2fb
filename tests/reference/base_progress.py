#!/usr/bin/python3
"""Reference texts for tests/base/progress_test.cpp: the C library's ctime text
(time.asctime has the same layout) of fixed times in UTC, and the "%*.*s"
rendering of progress texts."""
import time

for t in [0, 741398948, 1700000000]:
    print(t, repr(time.asctime(time.gmtime(t)) + "\n"))
for text in ["abc", "x" * 39 + "yz"]:
    print(repr("%*.*s" % (40, 40, text)))
