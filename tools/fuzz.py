#!/usr/bin/env python3
"""Mutation fuzzing of veldra's inputs, run against the sanitizer build.

Each round takes a good input (a formatted-data file, a track file, the
preference file, one of the raw files of the example data, or the answers of
the example walkthrough), damages it a little (flipped, inserted, deleted or
repeated bytes, a number swapped for an awkward one, a cut, a very long line),
runs build-asan/veldra on it in a fresh folder with a time and a memory limit,
and keeps every round that ends in a sanitizer report, a crash, a hang or the
memory limit under the findings folder (the inputs, the answers typed and what
the program printed), so that it can be replayed by hand:

    cd <finding> && ../../build-asan/veldra < answers.txt

Not part of `make test`. Usage (after `make test` has built build-asan/):

    python3 tools/fuzz.py --minutes 5
    python3 tools/fuzz.py --target prefs --rounds 200 --seed 7

Exit status 0 when nothing was found, 1 otherwise.
"""

import argparse
import os
import random
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FIXTURES = ROOT / "tests" / "fixtures" / "session_files"
EXAMPLES = ROOT / "examples"

DEFAULT_PREFERENCES = (
    "18Nov2016\n0\n0.000000\n0.000000\n0\n0.000000\n0.000000\n1\nn\n0\n0.000000\n0.000000\n6\n"
    "2147483647\n6\nn\nn\nn\n1\n1\n0\n1\n2\n1\n0\nMon Dec 14 06:13:57 2026\n")

# Numbers that have broken readers before: signs, limits of int and float,
# non-finite values, the missing value, fractions where counts are due.
AWKWARD_NUMBERS = [
    "0", "-1", "1", "2", "-999", "2147483647", "2147483648", "-2147483648", "4294967296",
    "99999999999999999999", "1e309", "-1e309", "1e39", "nan", "inf", "-inf", "infinity",
    "1.5", "12.7", "0x0C", "12abc", "", "999999", "65536", "3e9", "-0",
]


def walkthrough_answers():
    """The answers of the example walkthrough, as the end-to-end test reads them."""
    text = (EXAMPLES / "README.md").read_text()
    table = text[text.index("<!-- walkthrough answers"):text.index("<!-- end of walkthrough answers")]
    answers = []
    for row in table.splitlines():
        if not row.startswith("| ") or row.startswith("| prompt"):
            continue
        codes = re.findall(r"`([^`]*)`", row[row.index("|", 2):])
        if codes:
            answers.append(codes[-1])
    return "\n".join(answers) + "\n"


def mutate(data: bytes, rng: random.Random) -> bytes:
    """One to four small damages to data."""
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(8)
        at = rng.randrange(len(data) + 1)
        if kind == 0 and data:  # flip a byte
            data[min(at, len(data) - 1)] = rng.randrange(256)
        elif kind == 1:  # insert a byte
            data[at:at] = bytes([rng.choice(b" \t\n\r0123456789-.e/\x00\xc3\xff")])
        elif kind == 2 and data:  # delete a run
            del data[at:at + rng.randint(1, 16)]
        elif kind == 3 and data:  # repeat a run
            run = data[at:at + rng.randint(1, 64)]
            data[at:at] = run * rng.randint(1, 8)
        elif kind == 4:  # swap a number for an awkward one
            numbers = list(re.finditer(rb"-?[0-9][0-9.e+-]*", bytes(data)))
            if numbers:
                m = rng.choice(numbers)
                data[m.start():m.end()] = rng.choice(AWKWARD_NUMBERS).encode()
        elif kind == 5:  # cut the end
            del data[at:]
        elif kind == 6:  # a very long line
            data[at:at] = bytes([rng.choice(b"x9 ")]) * rng.choice([300, 5000, 1 << 20])
        else:  # swap two lines
            lines = bytes(data).split(b"\n")
            if len(lines) > 2:
                i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
                lines[i], lines[j] = lines[j], lines[i]
                data = bytearray(b"\n".join(lines))
    return bytes(data)


def case(target: str, rng: random.Random):
    """Files to place and the answers to type for one round of `target`."""
    files = {}
    session = "O\nfix\nV\nC\nC\nX\n"
    if target == "formda":
        seed = rng.choice([p for p in FIXTURES.iterdir() if not p.name.startswith("track")])
        files["fixFormda.txt"] = mutate(seed.read_bytes(), rng)
        files["fixTrk.txt"] = b"fixFormda.txt\n"
        return files, session
    if target == "track":
        seed = rng.choice(sorted(FIXTURES.glob("track*.txt")))
        files["fixFormda.txt"] = (FIXTURES / "current_full.txt").read_bytes()
        files["fixTrk.txt"] = mutate(seed.read_bytes(), rng)
        return files, session
    if target == "prefs":
        files["VELDRA.prf"] = mutate(DEFAULT_PREFERENCES.encode(), rng)
        return files, rng.choice(["X\n", "S\nF\n7\nn\nC\nX\n"])
    examples = {p.name: p.read_bytes() for p in EXAMPLES.glob("grassland_*.txt")}
    answers = walkthrough_answers()
    if target == "wizard":
        name = rng.choice(sorted(examples))
        examples[name] = mutate(examples[name], rng)
    else:  # the answers typed
        answers = mutate(answers.encode(), rng).decode("latin-1")
    return examples, answers


def run_once(binary: Path, folder: Path, answers: str, seconds: int, megabytes: int):
    (folder / "answers.txt").write_bytes(answers.encode("latin-1"))
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = (f"exitcode=86:detect_leaks=1:allocator_may_return_null=1:"
                           f"hard_rss_limit_mb={megabytes}:max_allocation_size_mb={megabytes}")
    env["UBSAN_OPTIONS"] = "halt_on_error=1:exitcode=87:print_stacktrace=1"

    def limits():
        # No file written may pass 256 MB; CPU time as the wall-clock limit.
        resource.setrlimit(resource.RLIMIT_FSIZE, (256 << 20, 256 << 20))
        resource.setrlimit(resource.RLIMIT_CPU, (seconds, seconds + 1))

    with open(folder / "answers.txt", "rb") as stdin, open(folder / "stdout.txt", "wb") as out, \
            open(folder / "stderr.txt", "wb") as err:
        try:
            status = subprocess.run([str(binary)], cwd=folder, stdin=stdin, stdout=out, stderr=err, env=env,
                                    preexec_fn=limits, timeout=seconds).returncode
        except subprocess.TimeoutExpired:
            return "timeout"
    with open(folder / "stderr.txt", "rb") as err:
        text = err.read(1 << 20).decode("latin-1")
    if "rss limit" in text or "rss_limit" in text or "allocation-size-too-big" in text or "OUT OF MEMORY" in text:
        return "memory"
    if status in (86, 87) or "Sanitizer" in text or "runtime error:" in text:
        return "sanitizer"
    if status < 0:
        return f"signal {-status}"
    if status not in (0, 1):
        return f"exit status {status}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=str(ROOT / "build-asan" / "veldra"))
    parser.add_argument("--target", choices=["all", "formda", "track", "prefs", "wizard", "answers"],
                        default="all")
    parser.add_argument("--minutes", type=float, default=3.0, help="how long to run (default 3)")
    parser.add_argument("--rounds", type=int, default=0, help="stop after this many rounds (0: by time)")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--seconds", type=int, default=30, help="time limit of one run (default 30)")
    parser.add_argument("--megabytes", type=int, default=2048, help="memory limit of one run (default 2048)")
    parser.add_argument("--findings", default=str(ROOT / "fuzz-findings"))
    args = parser.parse_args()

    binary = Path(args.binary).resolve()
    if not binary.exists():
        sys.exit(f"{binary} not found: run `make test` first")
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    targets = ["formda", "track", "prefs", "wizard", "answers"] if args.target == "all" else [args.target]
    findings = Path(args.findings)
    deadline = time.monotonic() + args.minutes * 60
    rounds = found = 0
    print(f"seed {seed}; findings go to {findings}")
    while (args.rounds and rounds < args.rounds) or (not args.rounds and time.monotonic() < deadline):
        target = rng.choice(targets)
        files, answers = case(target, rng)
        folder = Path(tempfile.mkdtemp(prefix="veldra-fuzz-"))
        try:
            for name, data in files.items():
                (folder / name).write_bytes(data)
            verdict = run_once(binary, folder, answers, args.seconds, args.megabytes)
            rounds += 1
            if verdict:
                found += 1
                kept = findings / f"{target}-{seed}-{rounds}"
                shutil.copytree(folder, kept, dirs_exist_ok=True)
                print(f"round {rounds} ({target}): {verdict}; kept in {kept}")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"{rounds} rounds, {found} findings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
