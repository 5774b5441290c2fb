#!/usr/bin/python3
"""H where one variable of E has values at a few communities: the
instructions of the whole run, for several builds.

Run from the source folder after Release builds:

    /usr/bin/python3 bench/h_short_e_cost.py BINARY [BINARY ...]

The data: h_untyped_cost.py's reference (100 communities x 200 OTUs, every
community with T, 4 standardised variables, no phylogeny), its variable e4
kept at the first 4 or 8 communities alone (-999 elsewhere): T's 7
components (its 7 quantitative traits) fit e4 at 4 rows whatever its values
and leave it 8 - 7 - 1 = 0 directions beyond one at 8, so r(XE.T) and
r(XE.TR) are NA in every arrangement. Runs on one worker
(VELDRA_THREADS=1) under callgrind: RV 49 iterations, Procrustes 19. For
each binary and run it prints the instructions, their ratio to the first
binary's and whether the report is the first binary's (the date and time
lines left out).
"""
import os
import sys
import tempfile

from h_untyped_cost import answers, instructions, write_data

RUNS = (("RV, 49 iterations", 3, 49), ("Procrustes, 19 iterations", 2, 19))


def main():
    binaries = sys.argv[1:]
    for rows in (4, 8):
        with tempfile.TemporaryDirectory() as folder:
            write_data(folder, True, phylogeny=False)
            path = os.path.join(folder, "E.txt")
            with open(path) as f:
                lines = f.read().splitlines()
            for i, line in enumerate(lines):
                values = line.split()
                if i >= rows:
                    values[-1] = "-999"
                lines[i] = " ".join(values)
            with open(path, "w") as f:
                f.write("\n".join(lines) + "\n")
            for name, measure, iterations in RUNS:
                text = answers(measure, False, iterations)
                first = None
                for b in binaries:
                    count, report = instructions(b, folder, text)
                    first = first or (count, report)
                    print("e4 at %d communities, %s\t%s\t%d M instructions (%.4fx)\treport %s" %
                          (rows, name, b, count // 1000000, count / first[0],
                           "same" if report == first[1] else "differs"), flush=True)


if __name__ == "__main__":
    main()
