#!/usr/bin/python3
"""What one more worker really adds beside what the pool is told it needs.

Run from the source folder after a Release build:

    /usr/bin/python3 bench/worker_memory.py build [analysis ...]
    /usr/bin/python3 bench/worker_memory.py build --group BYTES [analysis ...]

The data of bench/h_setup.py at 200 communities x 3,000 OTUs x 6 traits;
the analyses (default all): H-Mantel, H-Procrustes, H-RV (99 permutations)
and K-1, K-1-RV, K-9, K-10, K-16 (every subset of the 6 traits; criteria
1, 9 and 16 with H's 50 types, fuzzy; criterion 1 under Mantel and under
RV). An analysis named with the suffix "-species" (H-RV-species,
K-1-species...) takes every OTU as a type of its own; with the suffix
"-wide" (K-10-wide) it runs on 4,000 communities x 60 OTUs instead.

Each analysis runs on 1, 2 and 4 workers (VELDRA_THREADS); the growth per
added worker is the largest of (peak2 - peak1), (peak4 - peak2) / 2 and
(peak4 - peak1) / 3, peaks being the largest resident sets of the runs from
their first progress line on (when the workers are made; the set-up before
it, reading the data, can peak higher than the permutations on few workers). The estimate is
what the run tells the pool (the larger of what it counts from the arrays
a worker allocates and what one worker's state allocates, measured as it is
made), read from its line "Using n of 8 workers: each
needs A MB of its own beside B MB shared" in one more run on 8 workers under
an address-space limit (`ulimit -v`) too low for them all, plus the 2 MB of
each worker thread's own pages that the pool adds when it compares with
memory. It prints, per
analysis, the peaks, the growth, the estimate and whether the estimate holds
(never below the growth; the line gives whole MB, rounded, so an estimate
holds when it is within half a MB of the growth or above it). MB are 2^20
bytes.

With --group BYTES each analysis runs once on every core, in a private mount
namespace (unshare -m, as root) where /sys/fs/cgroup holds the process's own
memory group (cgroup v1, from /proc/self/cgroup) with memory.limit_in_bytes
BYTES and the usage and memory.stat of the real group bound over it (so what
the group uses is read as it goes); it prints the peak resident set beside
the limit, the "Using" line, the exit status and whether the report is the
same as that of a run on one worker without the limit. Without the usage files
(--group BYTES --no-usage) the process's own resident set stands for them.
"""
import os
import re
import resource
import shlex
import sys
import tempfile

from h_setup import TYPES, h_answers, h_data, report_lines, run_veldra_peak, session_answers

SITES, OTUS, TRAITS, ITERATIONS = 200, 3000, 6, 100
MB = 1 << 20

K_ANSWERS = {  # after "V", "K": criterion, its questions ("T": the types of H), subsets of 1 to 6 traits
    "K-1": ["1", "k", "T", 1, 1, 6, 1, "n", 1, TRAITS, "n", ""],
    "K-1-RV": ["1", "k", "T", 1, 3, 1, "n", 1, TRAITS, "n", ""],
    "K-9": ["9", "k", "T", 1, 1, 6, 1, "n", 1, TRAITS, "n", ""],
    "K-10": ["10", 1, 1, 1, TRAITS, "n", ""],
    "K-16": ["16", "k", "T", 1, 1, 1, "n", 1, TRAITS, "n", ""],
}
H_MEASURES = {"H-Mantel": 1, "H-Procrustes": 2, "H-RV": 3}


WIDE_SITES, WIDE_OTUS = 4000, 60


def dimensions(analysis):
    """The communities and OTUs of the data an analysis runs on."""
    return (WIDE_SITES, WIDE_OTUS) if analysis.endswith("-wide") else (SITES, OTUS)


def answers(analysis, iterations=ITERATIONS):
    """The answers of an analysis; with the suffix "-species" every OTU is a
    type of its own (3,000 types)."""
    sites, otus = dimensions(analysis)
    kinds = otus if analysis.endswith("-species") else TYPES
    analysis = analysis.replace("-species", "").replace("-wide", "")
    if analysis in H_MEASURES:
        return h_answers(sites, iterations, otus, TRAITS, H_MEASURES[analysis], kinds)
    types = " ".join(str(k % kinds + 1) for k in range(otus))
    lines = (session_answers(sites, otus, TRAITS) + ["V", "K"] + [types if a == "T" else a for a in K_ANSWERS[analysis]] +
             ["C", "C", "X"])
    return "".join("%s\n" % a for a in lines)


def report(folder, analysis):
    """The lines of the run's finished report, without its times (None
    without one)."""
    analysis = analysis.replace("-species", "").replace("-wide", "")
    name = "sPrinda.txt" if analysis in H_MEASURES else None
    for f in os.listdir(folder):
        if (f == name if name else f.startswith("sChRank")) and "lapsed time" in open(os.path.join(folder, f)).read():
            return report_lines(os.path.join(folder, f))
    return None


def finished(folder, analysis):
    return report(folder, analysis) is not None


def progress(analysis):
    """The progress line the screen shows once the workers are made."""
    analysis = analysis.replace("-species", "").replace("-wide", "")
    return "Permutation test: " if analysis in H_MEASURES else "Iteration: "


def using_line(screen):
    m = re.search(r"Using \d+ of \d+ workers: each needs (\d+) MB of its own beside (\d+) MB shared[^\n]*", screen)
    return m


def growth(binary, folder, analysis):
    peaks = {}
    for w in (1, 2, 4):
        status, screen, peak = run_veldra_peak(binary, folder, answers(analysis), w, after=progress(analysis))
        if status != 0 or not finished(folder, analysis) or peak is None:
            sys.exit("%s on %d workers ended with %d:\n%s" % (analysis, w, status, screen[-2000:]))
        peaks[w] = peak
    added = max(peaks[2] - peaks[1], (peaks[4] - peaks[2]) / 2, (peaks[4] - peaks[1]) / 3)
    estimate = shared = None
    for limit_mb in (300, 500, 700, 1000, 1500, 2500):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (limit_mb * MB, limit_mb * MB))

        _, screen, _ = run_veldra_peak(binary, folder, answers(analysis, 20), 8, limit)
        m = using_line(screen)
        if m:
            # The pool adds each worker thread's own resident pages (2 MB)
            # to the storage the line names when it compares with memory.
            estimate, shared = int(m.group(1)) + 2, int(m.group(2))
            break
    return peaks, added, estimate, shared


GROUP_SCRIPT = r"""
set -e
mount --make-rprivate /
real=/sys/fs/cgroup/memory{group}
mkdir -p {keep}
{bind_usage}
mount -t tmpfs none /sys/fs/cgroup
mkdir -p /sys/fs/cgroup/memory{group}
echo {limit} > /sys/fs/cgroup/memory{group}/memory.limit_in_bytes
{mount_usage}
exec /usr/bin/time -f "peak %M KB" {binary}
"""


def group_run(binary, folder, analysis, limit, usage):
    memory = [line.split(":", 2)[2] for line in open("/proc/self/cgroup").read().splitlines()
              if line.split(":")[1:2] and "memory" in line.split(":")[1].split(",")]
    group = memory[0].rstrip("/") if memory else ""
    keep = os.path.join(folder, "real-group")
    bind = ""
    mount_usage = ""
    if usage:
        bind = "for f in memory.usage_in_bytes memory.stat; do touch {k}/$f; mount --bind $real/$f {k}/$f; done".format(
            k=keep)
        mount_usage = ("for f in memory.usage_in_bytes memory.stat; do touch /sys/fs/cgroup/memory{g}/$f; "
                       "mount --bind {k}/$f /sys/fs/cgroup/memory{g}/$f; done").format(g=group, k=keep)
    script = GROUP_SCRIPT.format(group=group, keep=keep, bind_usage=bind, mount_usage=mount_usage, limit=limit,
                                 binary=shlex.quote(binary))
    run_veldra_peak(binary, folder, answers(analysis), 1)
    one = report(folder, analysis)
    status, screen, _ = run_veldra_peak(binary, folder, answers(analysis), None,
                                        command=["unshare", "-m", "sh", "-c", script])
    peak = re.findall(r"peak (\d+) KB", screen)
    m = using_line(screen)
    every = report(folder, analysis)
    same = "the one-worker report" if one is not None and one == every else "NOT the one-worker report"
    return status, same, int(peak[-1]) * 1024 if peak else None, m.group(0) if m else ""


def main():
    args = sys.argv[1:]
    build = args.pop(0) if args else "build"
    limit = None
    usage = "--no-usage" not in args
    args = [a for a in args if a != "--no-usage"]
    if "--group" in args:
        at = args.index("--group")
        limit = int(args[at + 1])
        del args[at:at + 2]
    analyses = args or list(H_MEASURES) + list(K_ANSWERS)
    binary = os.path.abspath(os.path.join(build, "veldra"))
    print("machine: %d cores, load average %s" % (os.cpu_count(), " ".join("%.2f" % v for v in os.getloadavg())))
    with tempfile.TemporaryDirectory() as top:
        folders = {}
        for analysis in analyses:
            sites, otus = dimensions(analysis)
            folder = folders.get((sites, otus))
            if folder is None:
                folder = folders[(sites, otus)] = os.path.join(top, "%dx%d" % (sites, otus))
                os.mkdir(folder)
                h_data(folder, sites, otus, TRAITS)
            if limit:
                status, same, peak, line = group_run(binary, folder, analysis, limit, usage)
                print("%-13s group limit %d bytes%s, every core: exit %d, %s, peak %s bytes (%s), %s" %
                      (analysis, limit, "" if usage else " (no usage file)", status, same,
                       "{:,}".format(peak) if peak else "?", "within" if peak and peak <= limit else "BEYOND",
                       line or "no Using line"))
                continue
            peaks, added, estimate, shared = growth(binary, folder, analysis)
            print("%-13s peak 1/2/4 workers %5.0f %5.0f %5.0f MB, growth per worker %5.1f MB, estimate %s MB "
                  "(shared %s MB): %s" %
                  (analysis, peaks[1], peaks[2], peaks[4], added, estimate, shared,
                   "holds" if estimate is not None and estimate + 0.5 >= added else "BELOW THE GROWTH"))
    print("load average at the end %s" % " ".join("%.2f" % v for v in os.getloadavg()))


if __name__ == "__main__":
    main()
