#!/usr/bin/env python3
"""Engine benchmark: the engine's sort_files against GNU sort on the same data.

Makes reproducible TXT data (100-byte records, a random 10-byte key first) and
times, on the same files in one session: the engine (SORT(1,10,CHA,A), default
CORE), GNU sort with the same memory budget and one thread, GNU sort at its own
defaults, and `cat` as the floor. The runs of the tools take turns, so that a
change in the machine's load falls on all of them alike. Every output must be
byte-identical to the engine's. Each run goes through build/bin/bench_measure,
which reports its wall, user and system time, its peak resident memory and the
bytes it read and wrote (/proc/PID/io rchar and wchar). Prints the machine and
a markdown table of medians (peak memory: the largest of the runs).

    bench/run.py [--records 1000000,10000000,30000000] [--runs 3] [--seed 1]

A size whose files do not fit the free disk space is skipped with a note.
"""
import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "bin")
DATA = os.path.join(ROOT, "bench", "data")
RECORD = 100  # bytes per record, CR LF included

ENGINE = "engine (CORE 2000K)"
GNU_SAME = "GNU sort -S 2000K --parallel=1"
GNU_DEFAULT = "GNU sort (defaults)"
CAT = "cat (floor)"


def measure(command, stdout=None, env=None):
    """Runs a command under bench_measure: (wall, user, sys, peak RSS KB, read bytes, written bytes)."""
    with tempfile.NamedTemporaryFile("r", suffix=".measure") as report:
        full = [os.path.join(BIN, "bench_measure"), "-o", report.name] + command
        subprocess.run(full, check=True, stdout=stdout, env=env)
        wall, user, system, rss, read, written = report.read().split()
        return float(wall), float(user), float(system), int(rss), int(read), int(written)


def make_data(records, seed):
    path = os.path.join(DATA, f"input-{records}-{seed}.txt")
    if not os.path.exists(path) or os.path.getsize(path) != records * RECORD:
        subprocess.run([os.path.join(BIN, "bench_make_data"), str(records), str(seed), path], check=True)
    return path


def bytes_needed(records, seed):
    """Disk space a size needs: its input (unless made already), two outputs, the
    engine's work files (a little over one copy at their peak) and GNU sort's
    temporary files, with room to spare."""
    size = records * RECORD
    path = os.path.join(DATA, f"input-{records}-{seed}.txt")
    have_input = os.path.exists(path) and os.path.getsize(path) == size
    return (0 if have_input else size) + 2 * size + int(1.2 * size) + size + (1 << 30)


def describe_machine():
    lines = []
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = "unknown"
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal"):
                    memory = f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
                    break
    except OSError:
        pass
    disk = subprocess.run(["df", "-hT", DATA], capture_output=True, text=True).stdout.strip().splitlines()[-1]
    gnu = subprocess.run(["sort", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    lines.append(f"- CPU: {os.cpu_count()} logical CPUs, {model}")
    lines.append(f"- memory: {memory}")
    lines.append(f"- disk holding bench/data and the work files (df -hT): {' '.join(disk.split())}")
    lines.append(f"- system: {platform.platform()}; {gnu}")
    lines.append(f"- load average at the start: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", default="1000000,10000000,30000000")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    # bench/data is not in the repository: describe_machine() asks df about it.
    os.makedirs(DATA, exist_ok=True)
    subprocess.run(["make", "-s", "-C", ROOT], check=True, stdout=subprocess.DEVNULL)
    machine = describe_machine()
    c_env = dict(os.environ, LC_ALL="C")
    rows = []
    notes = []
    for records in [int(r) for r in args.records.split(",")]:
        free = shutil.disk_usage(DATA).free
        need = bytes_needed(records, args.seed)
        if free < need:
            notes.append(f"{records:,} records skipped: they need about {need / 1e9:.1f} GB of disk, "
                         f"{free / 1e9:.1f} GB are free")
            print(notes[-1], file=sys.stderr)
            continue
        source = make_data(records, args.seed)
        megabytes = os.path.getsize(source) / 1e6
        work = tempfile.mkdtemp(prefix="korax-bench-", dir=os.path.join(ROOT, "bench"))
        try:
            reference = os.path.join(work, "engine.out")
            other = os.path.join(work, "other.out")
            tools = {
                ENGINE: lambda: measure(
                    [os.path.join(BIN, "bench_engine_sort"), source, reference,
                     f"SORT(1,10,CHA,A) WORK({work}/)"], stdout=subprocess.DEVNULL),
                GNU_SAME: lambda: measure(
                    ["sort", "-s", "-k1.1,1.10", "--parallel=1", "-S", "2000K", "-T", work, "-o", other, source],
                    env=c_env),
                GNU_DEFAULT: lambda: measure(
                    ["sort", "-s", "-k1.1,1.10", "-T", work, "-o", other, source], env=c_env),
            }
            samples = {name: [] for name in list(tools) + [CAT]}
            for _ in range(args.runs):
                for name, run in tools.items():
                    samples[name].append(run())
                    if name != ENGINE and subprocess.run(["cmp", "-s", reference, other]).returncode != 0:
                        sys.exit(f"{name}: output differs from the engine's for {records} records")
                with open(os.path.join(work, "cat.out"), "wb") as out:
                    samples[CAT].append(measure(["cat", source], stdout=out))

            def median(name, i):
                return statistics.median(s[i] for s in samples[name])

            engine_wall = median(ENGINE, 0)
            gnu_wall = median(GNU_SAME, 0)
            for name in samples:
                wall = median(name, 0)
                rss = max(s[3] for s in samples[name])
                ratio = f"{engine_wall / gnu_wall:.2f}" if name == ENGINE else ""
                rows.append((f"{records:,}", name, f"{wall:.2f}", f"{median(name, 1):.2f}", f"{median(name, 2):.2f}",
                             f"{megabytes / wall:.0f}" if wall else "-",
                             f"{rss / 1024:.1f}" if name != CAT else "-",
                             f"{median(name, 4) / 1e6:,.0f}", f"{median(name, 5) / 1e6:,.0f}", ratio))
        finally:
            shutil.rmtree(work, ignore_errors=True)

    print("\n".join(machine))
    print(f"- load average at the end: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    print()
    print("| records | tool | wall s (median) | user s | sys s | MB/s | peak RSS MB | read MB | written MB "
          "| engine / GNU sort (same budget) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    for note in notes:
        print(f"\n{note}")


if __name__ == "__main__":
    main()
