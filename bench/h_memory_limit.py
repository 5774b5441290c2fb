#!/usr/bin/python3
"""H on every core and on one worker under an address-space limit.

Run from the source folder after a Release build:

    /usr/bin/python3 bench/h_memory_limit.py build [limit_kb ...]

The data of bench/h_setup.py at 200 communities x 3,000 OTUs x 6 traits
(Mantel on Euclidean distances, 199 permutations); each limit (default
700,000 and 500,000 KB, as `ulimit -v` takes them) is set on one run with
VELDRA_THREADS=1 and one on every core. It prints each run's exit status,
wall time, largest resident set, the "Using ... workers" line if any, and
whether the two reports are the same (the date-and-time and elapsed-time
lines left out).
"""
import os
import resource
import sys
import tempfile

from h_setup import h_answers, h_data, report_lines, run_veldra

SITES, OTUS, TRAITS, ITERATIONS = 200, 3000, 6, 199


def run(binary, folder, limit_kb, threads):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (limit_kb * 1024, limit_kb * 1024))

    p, seconds = run_veldra(binary, folder, h_answers(SITES, ITERATIONS, OTUS, TRAITS), threads, limit)
    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
    using = [line[line.find("Using "):] for line in p.stdout.splitlines() if "Using " in line]
    return p.returncode, seconds, peak_mb, using[0] if using else "", report_lines(os.path.join(folder, "sPrinda.txt"))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    limits = [int(a) for a in sys.argv[2:]] or [700000, 500000]
    binary = os.path.abspath(os.path.join(build, "veldra"))
    print("machine: %d cores, load average %s" % (os.cpu_count(), " ".join("%.2f" % v for v in os.getloadavg())))
    with tempfile.TemporaryDirectory() as folder:
        h_data(folder, SITES, OTUS, TRAITS)
        for limit_kb in limits:
            one = run(binary, folder, limit_kb, 1)
            every = run(binary, folder, limit_kb, None)
            for name, r in (("1 worker", one), ("every core", every)):
                print("ulimit -v %d, %-10s: exit %d, %.1f s, peak so far %.0f MB %s" %
                      (limit_kb, name, r[0], r[1], r[2], r[3]))
            same = one[4] is not None and one[4] == every[4]
            print("ulimit -v %d: reports %s" % (limit_kb, "the same" if same else "DIFFERENT or missing"))
    print("load average at the end %s" % " ".join("%.2f" % v for v in os.getloadavg()))


if __name__ == "__main__":
    main()
