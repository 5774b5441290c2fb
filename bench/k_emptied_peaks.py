#!/usr/bin/python3
"""K's peak memory where subsets empty many different sets of communities,
two builds side by side, on one worker and on every core.

Run from the source folder after a Release build of each binary:

    /usr/bin/python3 bench/k_emptied_peaks.py build/veldra other/build/veldra [communities]

The data of bench/k_memory_groups.py: 60 OTUs x 1,000 communities (or the
number given) of 1 to 3 OTUs, 6 quantitative traits of which 5 are missing
in about 40 % of the OTUs, 4 ecosystem variables in different units, taken
standardised and as they are. K searches every subset of the 6 traits with
50 fuzzy user types: criterion 9 under RV, criteria 16 and 17 under Mantel.
It prints each run's largest resident set (MB, 2^20 bytes) for both builds,
their ratio, whether each build's report on every core is its one-worker
report, and whether the two builds' reports are the same (date, time and
elapsed-time lines left out; with E standardised the builds may differ where
one standardises E over all the communities rather than those kept).
"""
import os
import sys
import tempfile

from h_setup import run_veldra_peak, session_answers
from k_memory_groups import OTUS, TRAITS, TYPE_LIST, data, report

K_ANSWERS = {"9 RV": ["9", "k", TYPE_LIST, 1, 3, 1, "n", 1, TRAITS, "n", ""],
             "16": ["16", "k", TYPE_LIST, 1, 1, 1, "n", 1, TRAITS, "n", ""],
             "17": ["17", "k", TYPE_LIST, 1, 1, 6, 1, "n", 1, TRAITS, "n", ""]}


def answers(criterion, sites, kind):
    lines = session_answers(sites, OTUS, TRAITS)
    lines[-2] = kind  # the kind of E: 1 the same units (as it is), 2 standardised
    lines += ["V", "K"] + K_ANSWERS[criterion] + ["C", "C", "X"]
    return "".join("%s\n" % a for a in lines)


def main():
    now, other = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sites = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    for kind, e in ((2, "E standardised"), (1, "E as it is")):
        for criterion in K_ANSWERS:
            with tempfile.TemporaryDirectory() as folder:
                data(folder, sites)
                text = answers(criterion, sites, kind)
                peaks, reports = {}, {}
                for threads in (1, None):
                    for binary in (now, other):
                        rc, screen, peak = run_veldra_peak(binary, folder, text, threads)
                        peaks[(threads, binary)] = peak if rc == 0 else float("nan")
                        reports[(threads, binary)] = report(folder)
                same = "  ".join(
                    "%s: %s" % (name, "one-worker file" if reports[(1, b)] and reports[(None, b)] == reports[(1, b)]
                                else "FILES DIFFER") for name, b in (("now", now), ("other", other)))
                same += "  builds %s" % ("agree" if reports[(1, now)] == reports[(1, other)] else "differ")
                line = "criterion %-5s %-15s" % (criterion, e)
                for threads, name in ((1, "one worker"), (None, "every core")):
                    a, b = peaks[(threads, now)], peaks[(threads, other)]
                    line += "  %s %6.1f / %6.1f MB (%.2f)" % (name, a, b, a / b)
                print(line + "  " + same, flush=True)


if __name__ == "__main__":
    main()
