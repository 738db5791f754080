#!/usr/bin/env python3
"""Paired benchmark: KestrelLib against a raw-GL reference drawing the same scenes.

First the start-up: the engine program (A) and the reference (B) are started interleaved,
A B A B ..., 15 times each, and each prints the time from just before it was started to the end
of its second frame (its first frame swapped), with the part before main and the part until its
window and context were made. Then for each scene A and B run interleaved, each run a fresh
process that draws warm-up frames before it measures. Printed per scene: the median frame time
of each side, the median of the per-pair ratios A/B, the render thread's CPU time per frame,
heap allocations per frame (with the counter library preloaded) and a comparison of one frame's
pixels. Needs an X display (run it under xvfb-run) and a build with the bench targets.

  LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" \\
      python3 bench/run_paired.py --build build [--quick]

Exit status 0 when every target holds, 1 when one does not, 2 when a program failed.
"""

import argparse
import datetime
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

# Scene, sprite count, (warm-up, measured frames) of a full run.
SCENES = [
    ("s1", 1000, (20, 60)),
    ("s1", 5000, (10, 30)),
    ("s1", 20000, (4, 12)),
    ("s2", 500, (3, 8)),
]
QUICK_FRAMES = (3, 6)
ALLOC_FRAMES = 10

# The start-up phase: scene, sprite count, runs of each program.
STARTUP_SCENE = ("s1", 1000)
STARTUP_RUNS = 15

# Targets: start-up ratio, frame-time ratio, render-thread CPU ratio, engine allocations per
# frame, pixel level.
MAX_STARTUP_RATIO = 1.1
MAX_FRAME_RATIO = 1.05
MAX_CPU_RATIO = 1.5
MAX_PIXEL_DIFFERENCE = 1


def run(cmd, env=None):
    done = subprocess.run(cmd, capture_output=True, text=True, env=env, timeout=600)
    if done.returncode != 0:
        sys.stderr.write(f"failed ({done.returncode}): {' '.join(cmd)}\n{done.stderr}\n")
        sys.exit(2)
    fields = {}
    for line in done.stdout.splitlines():
        if line.startswith("RESULT "):
            for item in line.split()[1:]:
                key, value = item.split("=")
                fields[key] = float(value)
    return fields


def read_dump(path):
    with open(path, "rb") as f:
        header = f.readline().decode().strip()
        width, height = (int(v) for v in header.split("x"))
        return width, height, f.read()


def compare(path_a, path_b):
    wa, ha, a = read_dump(path_a)
    wb, hb, b = read_dump(path_b)
    if (wa, ha) != (wb, hb) or len(a) != len(b):
        return 255, -1
    if a == b:
        return 0, 0
    worst = 0
    differing = 0
    for offset in range(0, len(a), 3):
        if a[offset:offset + 3] != b[offset:offset + 3]:
            differing += 1
            for k in range(3):
                worst = max(worst, abs(a[offset + k] - b[offset + k]))
    return worst, differing


def startup_phase(engine, reference, runs, ref_extra):
    """Start-up of both programs, interleaved; True when the target holds."""
    scene, count = STARTUP_SCENE
    a_runs, b_runs = [], []
    for _ in range(runs):
        for program, extra, out in ((engine, [], a_runs), (reference, ref_extra, b_runs)):
            started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            out.append(run([program, scene, str(count), "--startup", str(started)] + extra))
    ratios = [a["startup_ms"] / b["startup_ms"] for a, b in zip(a_runs, b_runs)]
    med = {side: {key: statistics.median(r[key] for r in runs_)
                  for key in ("startup_ms", "main_ms", "init_ms")}
           for side, runs_ in (("a", a_runs), ("b", b_runs))}
    ratio = statistics.median(ratios)
    print(f"start-up, {scene.upper()} N={count}, {runs} runs each (medians): engine "
          f"{med['a']['startup_ms']:.1f} ms, reference {med['b']['startup_ms']:.1f} ms, ratio "
          f"{ratio:.3f} (median of pairs; ratio of the medians "
          f"{med['a']['startup_ms'] / med['b']['startup_ms']:.3f})")
    print("  pairs: " + " ".join(f"{x:.3f}" for x in ratios))
    print(f"  until main: engine {med['a']['main_ms']:.1f} ms, reference "
          f"{med['b']['main_ms']:.1f} ms; main to window and context made: engine "
          f"{med['a']['init_ms']:.1f} ms, reference {med['b']['init_ms']:.1f} ms")
    print()
    print("| start-up | engine ms | reference ms | ratio (median of pairs) | until main (engine / "
          "reference) | window and context (engine / reference) |")
    print("|---|---|---|---|---|---|")
    print(f"| {scene.upper()} N={count}, {runs} runs | {med['a']['startup_ms']:.1f} | "
          f"{med['b']['startup_ms']:.1f} | {ratio:.3f} | {med['a']['main_ms']:.1f} / "
          f"{med['b']['main_ms']:.1f} | {med['a']['init_ms']:.1f} / {med['b']['init_ms']:.1f} |")
    print()
    sys.stdout.flush()
    return ratio <= MAX_STARTUP_RATIO


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical CPUs, {platform.system()} {platform.release()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="build directory (default: build)")
    parser.add_argument("--pairs", type=int, default=5, help="A/B pairs per scene (at least 5)")
    parser.add_argument("--quick", action="store_true", help="fewer frames per run")
    parser.add_argument("--reference-begin-per-sprite", action="store_true",
                        help="reference draws each quad in a glBegin/glEnd of its own")
    parser.add_argument("--scene", action="append",
                        help="only these scenes, e.g. s1:1000 (repeatable)")
    parser.add_argument("--startup-runs", type=int, default=STARTUP_RUNS,
                        help=f"runs of each program in the start-up phase (default {STARTUP_RUNS})")
    parser.add_argument("--startup-only", action="store_true", help="only the start-up phase")
    parser.add_argument("--no-startup", action="store_true", help="no start-up phase")
    args = parser.parse_args()
    pairs = max(5, args.pairs)

    bench_dir = os.path.join(args.build, "bench")
    engine = os.path.join(bench_dir, "krel_bench_engine")
    reference = os.path.join(bench_dir, "krel_bench_reference")
    counter = os.path.abspath(os.path.join(bench_dir, "libkrel_bench_allocs.so"))
    for path in (engine, reference):
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the bench targets first")
    ref_extra = ["--begin-per-sprite"] if args.reference_begin_per_sprite else []

    print(f"machine: {machine()}")
    print(f"date: {datetime.datetime.now().isoformat(timespec='minutes')}")
    print(f"pairs per scene: {pairs}{' (quick)' if args.quick else ''}")
    print("load average at start: %.2f %.2f %.2f" % os.getloadavg())
    print()

    scenes = SCENES
    if args.scene:
        wanted = {tuple(s.split(":")) for s in args.scene}
        scenes = [s for s in SCENES if (s[0], str(s[1])) in wanted]

    all_ok = True
    startup_ok = None
    if not args.no_startup:
        startup_ok = startup_phase(engine, reference, max(1, args.startup_runs), ref_extra)
        all_ok = startup_ok
        if args.startup_only:
            print("targets:", "all met" if all_ok else "NOT all met",
                  f"(start-up ratio <= {MAX_STARTUP_RATIO})")
            return 0 if all_ok else 1

    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for scene, count, frames in scenes:
            warmup, measured = QUICK_FRAMES if args.quick else frames
            base = [scene, str(count), "--warmup", str(warmup), "--frames", str(measured)]
            a_runs, b_runs = [], []
            for _ in range(pairs):
                a_runs.append(run([engine] + base))
                b_runs.append(run([reference] + base + ref_extra))
            ratios = [a["frame_ms"] / b["frame_ms"] for a, b in zip(a_runs, b_runs)]
            cpu_ratios = [a["cpu_ms"] / b["cpu_ms"] for a, b in zip(a_runs, b_runs)]

            alloc_a = alloc_b = None
            if os.path.exists(counter):
                env = dict(os.environ, LD_PRELOAD=counter)
                count_args = [scene, str(count), "--warmup", str(warmup),
                              "--count-allocs", str(ALLOC_FRAMES)]
                alloc_a = run([engine] + count_args, env)
                alloc_b = run([reference] + count_args + ref_extra, env)

            dump_a = os.path.join(tmp, f"{scene}_{count}_engine.rgb")
            dump_b = os.path.join(tmp, f"{scene}_{count}_reference.rgb")
            run([engine, scene, str(count), "--warmup", "5", "--dump", dump_a])
            run([reference, scene, str(count), "--warmup", "5", "--dump", dump_b] + ref_extra)
            worst, differing = compare(dump_a, dump_b)

            row = {
                "scene": f"{scene.upper()} N={count}",
                "a_ms": statistics.median(r["frame_ms"] for r in a_runs),
                "b_ms": statistics.median(r["frame_ms"] for r in b_runs),
                "ratio": statistics.median(ratios),
                "ratios": ratios,
                "a_cpu": statistics.median(r["cpu_ms"] for r in a_runs),
                "b_cpu": statistics.median(r["cpu_ms"] for r in b_runs),
                "cpu_ratio": statistics.median(cpu_ratios),
                "alloc_a": alloc_a,
                "alloc_b": alloc_b,
                "worst": worst,
                "differing": differing,
            }
            rows.append(row)
            print_row(row)
            ok = (row["ratio"] <= MAX_FRAME_RATIO and row["cpu_ratio"] <= MAX_CPU_RATIO
                  and worst <= MAX_PIXEL_DIFFERENCE
                  and (alloc_a is None or alloc_a["allocs_engine"] == 0))
            all_ok = all_ok and ok

    print()
    print("| scene | engine ms | reference ms | ratio (median of pairs) | engine CPU ms | "
          "reference CPU ms | CPU ratio | engine allocs/frame | render-thread allocs/frame "
          "(engine / reference) | pixels: max diff (differing) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        allocs = "n/a"
        thread = "n/a"
        if r["alloc_a"] is not None:
            allocs = f"{r['alloc_a']['allocs_engine']:g}"
            thread = (f"{r['alloc_a']['allocs_render_thread']:.1f} / "
                      f"{r['alloc_b']['allocs_render_thread']:.1f}")
        print(f"| {r['scene']} | {r['a_ms']:.2f} | {r['b_ms']:.2f} | {r['ratio']:.3f} | "
              f"{r['a_cpu']:.2f} | {r['b_cpu']:.2f} | {r['cpu_ratio']:.2f} | {allocs} | "
              f"{thread} | {r['worst']} ({r['differing']}) |")
    print()
    print("load average at end: %.2f %.2f %.2f" % os.getloadavg())
    startup = "" if startup_ok is None else f"start-up ratio <= {MAX_STARTUP_RATIO}, "
    print("targets:", "all met" if all_ok else "NOT all met",
          f"({startup}ratio <= {MAX_FRAME_RATIO}, CPU ratio <= {MAX_CPU_RATIO}, 0 engine "
          f"allocations, pixel difference <= {MAX_PIXEL_DIFFERENCE})")
    return 0 if all_ok else 1


def print_row(r):
    pairs = " ".join(f"{x:.3f}" for x in r["ratios"])
    print(f"{r['scene']}: engine {r['a_ms']:.2f} ms, reference {r['b_ms']:.2f} ms, "
          f"ratio {r['ratio']:.3f} (pairs: {pairs})")
    print(f"  render-thread CPU per frame: engine {r['a_cpu']:.2f} ms, reference "
          f"{r['b_cpu']:.2f} ms, ratio {r['cpu_ratio']:.2f}")
    if r["alloc_a"] is not None:
        a, b = r["alloc_a"], r["alloc_b"]
        print(f"  heap allocations per frame: engine's own {a['allocs_engine']:g}; render thread "
              f"{a['allocs_render_thread']:.1f} (reference {b['allocs_render_thread']:.1f}); "
              f"all threads {a['allocs_all_threads']:.1f} (reference "
              f"{b['allocs_all_threads']:.1f})")
    else:
        print("  heap allocations: counter library not built")
    print(f"  pixels of frame 5: max difference {r['worst']}, {r['differing']} pixels differ")
    sys.stdout.flush()


if __name__ == "__main__":
    sys.exit(main())
