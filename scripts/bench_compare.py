#!/usr/bin/env python3
"""Runs the benchmark program once whole and every benchmark alone, and lists
each benchmark's time in both runs with their ratio, so a figure that depends
on what ran before it in the same process stands out.

    scripts/bench_compare.py build-rel/bench/gpr_bench [--cores 6,7]
        [--filter REGEX] [--out DIR] [--limit 0.10] [--timeout 1800]
        [--rounds N] [--repetitions N] [--runs-from DIR...] [--singles-only]

Both runs are pinned to the same cores (taskset). Each run gets its own
temporary home, runtime folder and working folder, the offscreen platform and
the loopback-only guard, so nothing the benchmarks start reaches past this
machine or leaves files behind. The JSON of every run is kept in --out (a new
temporary folder by default). --rounds N does the whole run and the single runs
N times, one after the other (in --out/round-1 ...), and compares the fastest
time of each side over the rounds, listing too how far each side's rounds lie
apart: on a shared or virtual machine a benchmark alone can take twice as long
from one run to the next, and only the fastest figures say what the program
does. --repetitions N has each run repeat every benchmark N times in its
process (the program's --benchmark_repetitions) and takes the fastest
repetition as the run's figure: a slow spell of the machine seldom lasts
through all of them, and the fixtures are built once, so this costs less than
as many rounds. --runs-from lists kept folders again without running anything
(several folders of the same benchmark list are pooled as rounds), --singles-only keeps
the whole run found in --out, --whole-only runs the whole program alone and
--singles-from takes the single runs of another kept folder (of the same
benchmark list). A run that outlives --timeout is ended and its unfinished
benchmarks count as failed. Exits non-zero when a benchmark failed to run.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile


def environment(scratch):
    env = dict(os.environ)
    for name in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"):
        folder = os.path.join(scratch, name.lower())
        os.makedirs(folder, mode=0o700, exist_ok=True)
        env[name] = folder
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["GPR_LOOPBACK_ONLY"] = "1"
    return env


def run(binary, cores, bench_filter, out_json, scratch, timeout, repetitions=1):
    """Runs the program on `bench_filter`, its JSON in out_json; the run's
    output is kept beside it. A run still going after timeout seconds (a
    benchmark waiting on something that never comes) is ended, its process
    group with it; what it finished stays in its JSON."""
    os.makedirs(scratch, exist_ok=True)
    command = ["taskset", "-c", cores, binary, "--benchmark_filter=" + bench_filter,
               "--benchmark_out_format=json", "--benchmark_out=" + out_json]
    if repetitions > 1:
        command.append("--benchmark_repetitions=%d" % repetitions)
    with open(out_json + ".log", "w") as log:
        process = subprocess.Popen(command, cwd=scratch, env=environment(scratch), stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            log.write("\nended after %d s\n" % timeout)
            return None


def figures(path):
    """name -> (time in ns, error text) of a benchmark run's JSON, the fastest
    repetition where the run repeated it; empty when the run left none (it
    crashed)."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return {}
    try:
        data = json.loads(text)
    except ValueError:
        # A run that was ended leaves its JSON open after the last benchmark
        # it finished: closed there, those figures still count.
        end = text.rfind("\n    }")
        try:
            data = json.loads(text[:end + 6] + "\n  ]\n}") if end >= 0 else {}
        except ValueError:
            return {}
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    result = {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        time = b.get("real_time", 0.0) * scale.get(b.get("time_unit", "ns"), 1.0)
        figure = (time, b.get("error_message", "") if b.get("error_occurred") else "")
        earlier = result.get(b["name"])
        # An error in any repetition stands; otherwise the fastest repetition.
        if earlier is None or (not earlier[1] and (figure[1] or figure[0] < earlier[0])):
            result[b["name"]] = figure
    return result


def names(binary, bench_filter, scratch):
    os.makedirs(scratch, exist_ok=True)
    listed = subprocess.run([binary, "--benchmark_list_tests", "--benchmark_filter=" + bench_filter],
                            cwd=scratch, env=environment(scratch), capture_output=True, text=True)
    return [line.strip() for line in listed.stdout.splitlines() if line.strip()]


def single_file(out, index):
    return os.path.join(out, "single-%03d.json" % index)


def fastest(runs, name):
    """The shortest time of `name` over the runs' figures, or an entry of the
    runs' first error; None when no run has it. Noise from outside the program
    (other work on the machine, the host under a virtual machine) only ever
    adds time, so the fastest of a few runs is the figure that says what the
    program itself does."""
    found = [f for f in (run.get(name) for run in runs) if f]
    if not found:
        return None
    errors = [f for f in found if f[1]]
    if errors:
        return errors[0]
    return min(found)


def span(runs, name):
    """The fastest and slowest time of `name` in the runs' figures that have it."""
    times = [f[0] for f in (run.get(name) for run in runs) if f and not f[1] and f[0] > 0]
    return (min(times), max(times)) if times else (float("nan"), float("nan"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--cores", default="6,7")
    parser.add_argument("--filter", default=".")
    parser.add_argument("--out", default=None)
    parser.add_argument("--limit", type=float, default=0.10)
    parser.add_argument("--timeout", type=int, default=1800, help="seconds a run may take")
    parser.add_argument("--rounds", type=int, default=1, help="whole run then single runs, this many times")
    parser.add_argument("--repetitions", type=int, default=1,
                        help="each benchmark this many times in its run, the fastest counted")
    parser.add_argument("--runs-from", nargs="+", default=None,
                        help="list kept folders again without running, the fastest of each side over them")
    parser.add_argument("--singles-only", action="store_true", help="keep the whole run of --out")
    parser.add_argument("--whole-only", action="store_true", help="run the whole program only")
    parser.add_argument("--singles-from", default=None, help="the single runs of another kept folder")
    args = parser.parse_args()

    out = args.out or tempfile.mkdtemp(prefix="bench_compare.")
    if args.runs_from:
        rounds = args.runs_from
    elif args.rounds > 1:
        rounds = [os.path.join(out, "round-%d" % (k + 1)) for k in range(args.rounds)]
    else:
        rounds = [out]
    for folder in rounds:
        os.makedirs(folder, exist_ok=True)
    binary = os.path.abspath(args.binary)
    with tempfile.TemporaryDirectory(prefix="bench_compare_scratch.") as scratch:
        listed = names(binary, args.filter, os.path.join(scratch, "list"))
        for k, folder in enumerate([] if args.runs_from else rounds):
            # The rounds alternate the two sides, so a slow spell of the
            # machine's lands on both rather than on one.
            round_scratch = os.path.join(scratch, "round%d" % k)
            if not args.singles_only:
                print("round %d: whole run of %d benchmarks..." % (k + 1, len(listed)), file=sys.stderr, flush=True)
                run(binary, args.cores, args.filter, os.path.join(folder, "whole.json"),
                    os.path.join(round_scratch, "whole"), args.timeout, args.repetitions)
            for i, name in enumerate([] if args.whole_only else listed):
                print("round %d: [%d/%d] %s" % (k + 1, i + 1, len(listed), name), file=sys.stderr, flush=True)
                run(binary, args.cores, "^" + re.escape(name) + "$", single_file(folder, i),
                    os.path.join(round_scratch, "single%03d" % i), args.timeout, args.repetitions)

    wholes = [figures(os.path.join(folder, "whole.json")) for folder in rounds]
    single_folders = [args.singles_from] if args.singles_from else rounds
    failed = 0
    within = 0
    rows = []
    for i, name in enumerate(listed):
        singles = [figures(single_file(folder, i)) for folder in single_folders]
        single = fastest(singles, name)
        together = fastest(wholes, name)
        if not single or not together or single[1] or together[1] or single[0] <= 0:
            failed += 1
            why = "missing" if not single or not together else (single[1] or together[1] or "no time")
            rows.append((float("inf"), name, together, single, why, 0, 0))
            continue
        ratio = together[0] / single[0]
        if abs(ratio - 1) <= args.limit:
            within += 1
        rows.append((ratio, name, together, single, "", span(wholes, name), span(singles, name)))

    several = len(rounds) > 1
    print("%-70s %14s %14s %7s%s" % ("benchmark", "whole ms", "alone ms", "ratio",
                                      "  spread whole/alone" if several else ""))
    overlapping = 0
    for ratio, name, together, single, why, whole_span, single_span in rows:
        if why:
            print("%-70s %s" % (name, "FAILED: " + why))
            continue
        flag = ""
        if abs(ratio - 1) > args.limit:
            # Beyond the limit, yet each side's fastest lies within the limit
            # of the other side's slowest: the two sides' rounds overlap, and
            # the difference is no larger than the rounds of one side show.
            overlap = (several and whole_span[0] <= single_span[1] * (1 + args.limit)
                       and single_span[0] <= whole_span[1] * (1 + args.limit))
            overlapping += overlap
            flag = "  ~" if overlap else "  <--"
        spreads = ("  %5.2f %5.2f" % (whole_span[1] / whole_span[0], single_span[1] / single_span[0])
                   if several else "")
        print("%-70s %14.4f %14.4f %7.3f%s%s" % (name, together[0] / 1e6, single[0] / 1e6, ratio, spreads, flag))
    if several:
        steady = sum(1 for r in rows if not r[4] and r[5][1] <= r[5][0] * (1 + args.limit)
                     and r[6][1] <= r[6][0] * (1 + args.limit))
        print("\nthe fastest of %d rounds each side; %d of %d benchmarks within %.0f %% of themselves "
              "over the rounds on both sides; %d beyond the limit with the two sides' rounds overlapping (~)" %
              (len(rounds), steady, len(listed), args.limit * 100, overlapping))
    print("\n%d of %d within %.0f %%, %d beyond, %d failed; runs kept in %s" %
          (within, len(listed), args.limit * 100, len(listed) - within - failed, failed, " ".join(rounds)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
