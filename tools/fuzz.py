#!/usr/bin/env python3
"""Mutation fuzzing of veldra's inputs, run against the sanitizer build.

Each round takes a good input (a formatted-data file, a track file, the
preference file, one of the raw files of the example data, the answers of
the example walkthrough, one of the simulator's input files of its example,
the answers of H or K on the example session, or a file of one of the kept
readers that take counts from a file), damages it a little (flipped, inserted, deleted or
repeated bytes, a number swapped for an awkward one, a cut, a very long line),
runs build-asan/veldra on it in a fresh folder with a time and a memory limit,
and keeps every round that ends in a sanitizer report, a crash, a hang or the
memory limit under the findings folder (the inputs, the answers typed and what
the program printed), so that it can be replayed by hand:

    cd <finding> && ../../build-asan/veldra < answers.txt

Not part of `make test`. Usage (after `make test` has built build-asan/):

    python3 tools/fuzz.py --minutes 5
    python3 tools/fuzz.py --target prefs --rounds 200 --seed 7
    python3 tools/fuzz.py --target simulator --minutes 10

The targets: formda, track, prefs (now and then followed by H on the
walkthrough's session), wizard, answers (the walkthrough's),
simulator (a file of the simulator's example, now and then its answers too),
hk (the answers of H or K on the walkthrough's session, made once at the
start), readers (build-asan/fuzz_readers: the redundancy analysis's data
file, a cluster record file, a hierarchy-tables file).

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
    "2147483647\n6\nn\nn\nn\n1\n1\n0\n1\n2\n1\n0\n0\nMon Dec 14 06:13:57 2026\n")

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


def section_answers(section):
    """The answers of a table of examples/README.md: the last `...` of the answer column, "" for Enter."""
    text = (EXAMPLES / "README.md").read_text()
    table = text[text.index(f"<!-- {section} answers"):text.index(f"<!-- end of {section} answers")]
    answers = []
    for row in table.splitlines():
        cells = row.split("|")
        if not row.startswith("| ") or row.startswith("| prompt") or len(cells) < 3:
            continue
        codes = re.findall(r"`([^`]*)`", cells[2])
        if codes:
            answers.append(codes[-1])
        elif "press Enter" in cells[2]:
            answers.append("")
    return "\n".join(answers) + "\n"


# Good inputs of the kept readers that take counts from a file (from their unit tests).
READER_SEEDS = {
    "rda": b"6 3 2\n1 2 0\n3 2 1\n2 3 1\n5 1 2\n4 5 3\n6 4 5\n1 2\n2 1\n3 3\n4 5\n5 4\n6 7\n",
    "partition": b"0.5\t2\t1\t2\t\n0.5\t2\t4\t5\t\n4.66667\t3\t1\t2\t3\t\n50.8\t5\t1\t2\t3\t4\t5\t\n",
    "hierarchy": b"2\t4\n1\t0\t2.5\t3\t\n0\t1\t0\t1\t\n3\t4\n1\t1\t1\t1\t\n0\t0.5\t0\t2\t\n4\t4\t4\t4\t\n",
}

# The session of the walkthrough, made once by the binary (target hk).
SESSION_TEMPLATE = {}


def session_template(binary: Path):
    if not SESSION_TEMPLATE:
        folder = Path(tempfile.mkdtemp(prefix="veldra-fuzz-session-"))
        try:
            for p in EXAMPLES.glob("grassland_*.txt"):
                shutil.copy(p, folder / p.name)
            subprocess.run([str(binary)], cwd=folder, input=walkthrough_answers().encode(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120, check=True)
            for p in folder.iterdir():
                if p.is_file():
                    SESSION_TEMPLATE[p.name] = p.read_bytes()
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return dict(SESSION_TEMPLATE)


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


def case(target: str, rng: random.Random, binary: Path):
    """Files to place, the answers to type and the command for one round of `target`."""
    files = {}
    if target == "simulator":
        files = {p.name: p.read_bytes() for p in EXAMPLES.glob("simulator_*.txt")}
        name = rng.choice(sorted(files))
        files[name] = mutate(files[name], rng)
        # Few data sets and steps: a round must stay short.
        answers = section_answers(rng.choice(["simulator", "simulator evaluation"]))
        answers = answers.replace("\n500\n", "\n50\n").replace("\n100\n", "\n3\n")
        if rng.randrange(4) == 0:
            answers = mutate(answers.encode(), rng).decode("latin-1")
        return files, answers, None
    if target == "hk":
        files = session_template(binary)
        answers = section_answers(rng.choice(["functional analysis", "ranking"])).replace("\n999\n", "\n99\n")
        return files, mutate(answers.encode(), rng).decode("latin-1"), None
    if target == "readers":
        reader = rng.choice(sorted(READER_SEEDS))
        files["data.txt"] = mutate(READER_SEEDS[reader], rng)
        if reader == "rda":
            return files, rng.choice(["data.txt\nd\ns\n", "data.txt\nr\ns\n"]), ["rda"]
        return files, "", [reader, "data.txt"]
    session = "O\nfix\nV\nC\nC\nX\n"
    if target == "formda":
        seed = rng.choice([p for p in FIXTURES.iterdir() if not p.name.startswith("track")])
        files["fixFormda.txt"] = mutate(seed.read_bytes(), rng)
        files["fixTrk.txt"] = b"fixFormda.txt\n"
        return files, session, None
    if target == "track":
        seed = rng.choice(sorted(FIXTURES.glob("track*.txt")))
        files["fixFormda.txt"] = (FIXTURES / "current_full.txt").read_bytes()
        files["fixTrk.txt"] = mutate(seed.read_bytes(), rng)
        return files, session, None
    if target == "prefs":
        # Now and then H on the walkthrough's session, whose missing trait
        # values the preference of line 26 acts on.
        answers = rng.choice(["X\n", "S\nF\n7\nn\nC\nX\n", "H"])
        if answers == "H":
            files = session_template(binary)
            answers = section_answers("functional analysis").replace("\n999\n", "\n99\n")
        files["VELDRA.prf"] = mutate(DEFAULT_PREFERENCES.encode(), rng)
        return files, answers, None
    examples = {p.name: p.read_bytes() for p in EXAMPLES.glob("grassland_*.txt")}
    answers = walkthrough_answers()
    if target == "wizard":
        name = rng.choice(sorted(examples))
        examples[name] = mutate(examples[name], rng)
    else:  # the answers typed
        answers = mutate(answers.encode(), rng).decode("latin-1")
    return examples, answers, None


def run_once(command, folder: Path, answers: str, seconds: int, megabytes: int):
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
            status = subprocess.run(command, cwd=folder, stdin=stdin, stdout=out, stderr=err, env=env,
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
    if status not in (0, 1):  # fuzz_readers: 2 is a usage error, a fault of the round
        return f"exit status {status}"
    return None


TARGETS = ["formda", "track", "prefs", "wizard", "answers", "simulator", "hk", "readers"]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=str(ROOT / "build-asan" / "veldra"))
    parser.add_argument("--target", choices=["all"] + TARGETS, default="all")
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
    targets = TARGETS if args.target == "all" else [args.target]
    readers = binary.parent / "fuzz_readers"
    if "readers" in targets and not readers.exists():
        sys.exit(f"{readers} not found: build the target fuzz_readers first")
    per_target = {t: 0 for t in targets}
    findings = Path(args.findings)
    deadline = time.monotonic() + args.minutes * 60
    rounds = found = 0
    print(f"seed {seed}; findings go to {findings}")
    while (args.rounds and rounds < args.rounds) or (not args.rounds and time.monotonic() < deadline):
        target = rng.choice(targets)
        files, answers, reader_args = case(target, rng, binary)
        command = [str(readers)] + reader_args if reader_args else [str(binary)]
        folder = Path(tempfile.mkdtemp(prefix="veldra-fuzz-"))
        try:
            for name, data in files.items():
                (folder / name).write_bytes(data)
            try:
                verdict = run_once(command, folder, answers, args.seconds, args.megabytes)
            except OSError as error:  # the binary being rebuilt: not a round
                print(f"not run ({error}); trying again")
                time.sleep(5)
                continue
            rounds += 1
            per_target[target] += 1
            if rounds % 100 == 0:
                print(f"{rounds} rounds so far: " + ", ".join(f"{t} {n}" for t, n in per_target.items()), flush=True)
            if verdict:
                found += 1
                kept = findings / f"{target}-{seed}-{rounds}"
                shutil.copytree(folder, kept, dirs_exist_ok=True)
                print(f"round {rounds} ({target}): {verdict}; kept in {kept}", flush=True)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print(f"{rounds} rounds, {found} findings; rounds per target: "
          + ", ".join(f"{t} {n}" for t, n in per_target.items()))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
