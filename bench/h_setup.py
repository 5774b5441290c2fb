#!/usr/bin/python3
"""H's set-up at 100, 300 and 1,000 communities, and H at 1,000 communities
against one vegan::mantel, measured side by side in one run.

Run from the source folder after a Release build:

    /usr/bin/python3 bench/h_setup.py build [communities ...]

The data: 2,000 OTUs with 50 present in each community (abundances 1-9), 8
quantitative traits with five -999 cells, 50 fuzzy types (OTU k in type
k mod 50 + 1), 4 ecosystem variables, Mantel with Euclidean distances. The
set-up is the wall time of a run with 1 iteration (import, the matrices and
the observed statistics), on every core; the growth exponent is the slope of
log time against log communities between the smallest and the largest size.
At the largest size it also runs H with 999 permutations on every core and,
with Rscript and vegan, one vegan::mantel with 999 permutations on the
Euclidean distances of the same communities' weighted trait means and
standardised variables (without them that line says so).

It prints the machine's cores and load average before and after.
"""
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

OTUS, PRESENT, TRAITS, VARIABLES, TYPES = 2000, 50, 8, 4, 50


def matrix_text(m):
    return "".join(" ".join("%.6g" % v for v in row) + "\n" for row in m)


def h_data(folder, sites, otus=OTUS, traits=TRAITS):
    rng = np.random.default_rng(7)
    B = rng.standard_normal((otus, traits))
    for k in range(5):
        B[rng.integers(otus), rng.integers(traits)] = -999
    W = np.zeros((otus, sites))
    for i in range(sites):
        present = rng.choice(otus, PRESENT, replace=False)
        W[present, i] = rng.integers(1, 10, PRESENT)
    E = rng.standard_normal((sites, VARIABLES))
    for name, m in (("B.txt", B), ("W.txt", W), ("E.txt", E)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(matrix_text(m))


def session_answers(sites, otus=OTUS, traits=TRAITS):
    """The answers that make the session of the data in h_data."""
    return ["N", "s", 1, "B.txt", 0, "W.txt", 0, 1, "E.txt", otus, traits, 1, 2, "k",
            " ".join(["3"] * traits), "y", 0, sites, 1, 2, VARIABLES, 1, 2, "N"]


def h_answers(sites, iterations, otus=OTUS, traits=TRAITS, measure=1, types=TYPES):
    """H on that session with `measure` (1 Mantel on Euclidean distances, 2
    Procrustes, 3 RV) and `types` types (OTU k in type k mod types + 1)."""
    types = " ".join(str(k % types + 1) for k in range(otus))
    correlation = [1, 6] if measure == 1 else [measure]
    lines = (session_answers(sites, otus, traits) + ["V", "H", "k", types, 1, iterations, 0, 2, 12345] + correlation +
             [1, "n", "n", "", "C", "C", "X"])
    return "".join("%s\n" % a for a in lines)


def fresh_run(folder, threads):
    """Removes the session files (s*) of an earlier run from `folder`; returns
    the environment with VELDRA_THREADS=threads (None: every core)."""
    for f in os.listdir(folder):
        if f.startswith("s"):
            os.remove(os.path.join(folder, f))
    env = dict(os.environ)
    if threads:
        env["VELDRA_THREADS"] = str(threads)
    else:
        env.pop("VELDRA_THREADS", None)
    return env


def run_veldra(binary, folder, answers, threads=None, preexec_fn=None):
    """The binary in `folder` on the scripted answers, the session files (s*)
    of an earlier run removed first, with VELDRA_THREADS=threads (None: every
    core); preexec_fn runs in the child before it starts. Returns the finished
    process and its wall time."""
    env = fresh_run(folder, threads)
    start = time.perf_counter()
    p = subprocess.run([binary], cwd=folder, input=answers, env=env, capture_output=True, text=True,
                       preexec_fn=preexec_fn)
    return p, time.perf_counter() - start


def run_veldra_peak(binary, folder, answers, threads=None, preexec_fn=None, command=None, after=None):
    """run_veldra with the largest resident set of the run: returns the exit
    status, the screen and the peak in MB (2^20 bytes). `command`: the
    command line that runs the binary (default the binary alone). `after`: a
    text of the screen (a progress line); the peak is then that of the part
    of the run from when the screen first shows it (the process's peak is
    reset there, /proc/PID/clear_refs), None when it never shows."""
    env = fresh_run(folder, threads)
    with tempfile.TemporaryFile("w+") as given, tempfile.NamedTemporaryFile("w+") as screen:
        given.write(answers)
        given.seek(0)
        p = subprocess.Popen(command or [binary], cwd=folder, stdin=given, stdout=screen, stderr=subprocess.STDOUT,
                             env=env, preexec_fn=preexec_fn)
        phase = None
        while after:
            try:
                if phase is None:
                    with open(screen.name) as shown:
                        if after in shown.read():
                            with open("/proc/%d/clear_refs" % p.pid, "w") as f:
                                f.write("5")
                            phase = 0
                else:
                    with open("/proc/%d/status" % p.pid) as f:
                        peak = [line.split()[1] for line in f if line.startswith("VmHWM:")]
                    phase = max(phase, int(peak[0]) / 1024) if peak else phase
            except OSError:
                pass
            if os.waitid(os.P_PID, p.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                break
            time.sleep(0.01)
        _, status, usage = os.wait4(p.pid, 0)
        p.returncode = os.waitstatus_to_exitcode(status)
        screen.seek(0)
        return p.returncode, screen.read(), phase if after else usage.ru_maxrss / 1024


def report_lines(path):
    """The lines of a report without those of the date and time and of the
    elapsed time (None when it is missing)."""
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return [line for line in f if not any(d in line for d in ("Mon ", "Tue ", "Wed ", "Thu ", "Fri ", "Sat ",
                                                                  "Sun ", "lapsed time"))]


def run_h_answers(binary, folder, answers, threads=None):
    """The wall time of an H run on the answers; exits when H writes no report."""
    p, seconds = run_veldra(binary, folder, answers, threads)
    if p.returncode != 0 or not os.path.exists(os.path.join(folder, "sPrinda.txt")):
        sys.exit("veldra ended with %d:\n%s" % (p.returncode, p.stdout[-2000:]))
    return seconds


def run_h(binary, folder, sites, iterations, threads=None):
    return run_h_answers(binary, folder, h_answers(sites, iterations), threads)


R_MANTEL = r"""
suppressMessages(library(vegan))
B <- as.matrix(read.table("B.txt")); W <- as.matrix(read.table("W.txt")); E <- as.matrix(read.table("E.txt"))
B[B == -999] <- NA
T <- apply(B, 2, function(b) { ok <- !is.na(b); colSums(W[ok, ] * b[ok]) / colSums(W[ok, ]) })
DT <- dist(scale(T)); DE <- dist(scale(E))
set.seed(1)
cat(system.time(mantel(DT, DE, permutations = 999))[["elapsed"]], "\n")
"""


def rscript(code, folder):
    try:
        p = subprocess.run(["Rscript", "-e", code], cwd=folder, capture_output=True, text=True)
    except FileNotFoundError:
        return None
    if p.returncode != 0:
        return None
    return float(p.stdout.split()[-1])


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    sizes = [int(a) for a in sys.argv[2:]] or [100, 300, 1000]
    binary = os.path.abspath(os.path.join(build, "veldra"))
    print("machine: %d cores, load average %s" % (os.cpu_count(), " ".join("%.2f" % v for v in os.getloadavg())))
    rows, setup = [], {}
    for sites in sizes:
        with tempfile.TemporaryDirectory() as folder:
            h_data(folder, sites)
            setup[sites] = run_h(binary, folder, sites, 1)
            rows.append(("set-up, %d communities x %d OTUs, every core" % (sites, OTUS), "%.2f s" % setup[sites]))
            if sites == sizes[-1]:
                h = run_h(binary, folder, sites, 999)
                rows.append(("H, %d communities, 999 permutations, every core" % sites, "%.2f s" % h))
                mantel = rscript(R_MANTEL, folder)
                if mantel:
                    rows.append(("vegan::mantel, 999 permutations", "%.2f s" % mantel))
                    rows.append(("ratio H / mantel (goal <= 0.5)", "%.2f" % (h / mantel)))
                else:
                    rows.append(("vegan::mantel", "Rscript with vegan not found"))
    small, large = sizes[0], sizes[-1]
    if large > small:
        exponent = math.log(setup[large] / setup[small]) / math.log(large / small)
        rows.append(("set-up growth exponent, %d to %d (goal <= 2.2)" % (small, large), "%.2f" % exponent))
    print("load average at the end %s" % " ".join("%.2f" % v for v in os.getloadavg()))
    width = max(len(r[0]) for r in rows)
    for name, value in rows:
        print("%-*s  %s" % (width, name, value))


if __name__ == "__main__":
    main()
