#!/usr/bin/env python3
"""Engine benchmark: the engine's sort_files against GNU sort on the same data.

Makes reproducible TXT data (100-byte records, a random 10-byte key first) and
times, on the same files in one session: the engine (SORT(1,10,CHA,A), default
CORE), GNU sort with the same memory budget and one thread, GNU sort at its own
defaults, and `cat` as the floor. Every output must be byte-identical to the
engine's. Prints a markdown table of medians.

    bench/run.py [--records 1000000,10000000] [--runs 3] [--seed 1]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
DATA = os.path.join(ROOT, "bench", "data")


def timed(command, stdout=None, env=None):
    """Runs a command under /usr/bin/time; returns (wall seconds, peak RSS in KB)."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report:
        full = ["/usr/bin/time", "-f", "%e %M", "-o", report.name] + command
        subprocess.run(full, check=True, stdout=stdout, env=env)
        wall, rss = report.read().split()
        return float(wall), int(rss)


def make_data(records, seed):
    os.makedirs(DATA, exist_ok=True)
    path = os.path.join(DATA, f"input-{records}-{seed}.txt")
    if not os.path.exists(path) or os.path.getsize(path) != records * 100:
        subprocess.run([os.path.join(BIN, "bench_make_data"), str(records), str(seed), path], check=True)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", default="1000000,10000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    subprocess.run(["make", "-s", "-C", ROOT], check=True, stdout=subprocess.DEVNULL)
    c_env = dict(os.environ, LC_ALL="C")
    rows = []
    for records in [int(r) for r in args.records.split(",")]:
        source = make_data(records, args.seed)
        megabytes = os.path.getsize(source) / 1e6
        work = tempfile.mkdtemp(prefix="korax-bench-", dir=os.path.join(ROOT, "bench"))
        try:
            reference = os.path.join(work, "engine.out")
            tools = {
                "engine (CORE 2000K)": lambda out: timed(
                    [os.path.join(BIN, "bench_engine_sort"), source, out,
                     f"SORT(1,10,CHA,A) WORK({work}/)"], stdout=subprocess.DEVNULL),
                "GNU sort -S 2000K --parallel=1": lambda out: timed(
                    ["sort", "-s", "-k1.1,1.10", "--parallel=1", "-S", "2000K", "-T", work, "-o", out, source],
                    env=c_env),
                "GNU sort (defaults)": lambda out: timed(
                    ["sort", "-s", "-k1.1,1.10", "-T", work, "-o", out, source], env=c_env),
            }
            results = {}
            for name, run in tools.items():
                walls, peaks = [], []
                for _ in range(args.runs):
                    out = reference if name.startswith("engine") else os.path.join(work, "other.out")
                    wall, rss = run(out)
                    walls.append(wall)
                    peaks.append(rss)
                    if out != reference and subprocess.run(["cmp", "-s", reference, out]).returncode != 0:
                        sys.exit(f"{name}: output differs from the engine's for {records} records")
                results[name] = (statistics.median(walls), max(peaks))
            walls = []
            for _ in range(args.runs):
                with open(os.path.join(work, "cat.out"), "wb") as out:
                    walls.append(timed(["cat", source], stdout=out)[0])
            results["cat (floor)"] = (statistics.median(walls), 0)

            engine_wall = results["engine (CORE 2000K)"][0]
            gnu_wall = results["GNU sort -S 2000K --parallel=1"][0]
            for name, (wall, rss) in results.items():
                ratio = f"{engine_wall / gnu_wall:.2f}" if name.startswith("engine") else ""
                rows.append((f"{records:,}", name, f"{wall:.2f}", f"{megabytes / wall:.0f}" if wall else "-",
                             f"{rss / 1024:.1f}" if rss else "-", ratio))
        finally:
            shutil.rmtree(work, ignore_errors=True)

    print("| records | tool | wall s (median) | MB/s | peak RSS MB | engine / GNU sort (same budget) |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
