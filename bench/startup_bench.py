#!/usr/bin/env python3
"""Start-up to the first painted main window: qob against an empty Qt main window built with
the same flags, in pairs (alternating which starts first), on the X display in DISPLAY.
Prints each program's median, the median of the paired ratios, and the shared libraries each
has mapped at its first paint and lists with ldd.

    bench/startup_bench.py BENCH_BUILD_DIR [PAIRS] [OTHER_QOB ...]

Other qob programs given (another build's, say the one before a change) join each round.

qob starts with settings of its own (a temporary XDG_CONFIG_HOME, the level question already
answered), so that no dialog comes before its window."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def first_paint(program, env, out):
    """Milliseconds to the first paint and the libraries mapped then."""
    open(out, "w").close()
    env = dict(env, FIRSTPAINT_OUT=out, FIRSTPAINT_START_NS=str(time.monotonic_ns()))
    subprocess.run([program], env=env, timeout=60, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(out) as f:
        fields = f.read().split()
    if len(fields) != 2:
        sys.exit(f"{program} reported no first paint")
    return float(fields[0]), int(fields[1])


def ldd_count(program):
    lines = subprocess.run(["ldd", program], capture_output=True, text=True).stdout.splitlines()
    return sum(1 for line in lines if ".so" in line)


def main():
    if len(sys.argv) < 2 or "DISPLAY" not in os.environ:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    programs = {"bare": os.path.join(build, "bench", "barewindow"),
                "qob": os.path.join(build, "bin", "qob")}
    for i, other in enumerate(sys.argv[3:]):
        programs[f"other{i + 1}"] = os.path.abspath(other)
    with tempfile.TemporaryDirectory() as work:
        config = os.path.join(work, "config")
        os.makedirs(os.path.join(config, "Vintoma"))
        with open(os.path.join(config, "Vintoma", "QOB.ini"), "w") as f:
            f.write("[Preferences]\nLevel=1\n")
        env = dict(os.environ, QT_PLUGIN_PATH=os.path.join(build, "bench", "plugins"),
                   QT_QPA_GENERIC_PLUGINS="firstpaint", QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=config, XDG_CACHE_HOME=os.path.join(work, "cache"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        out = os.path.join(work, "paint.txt")
        for name in programs:  # warm the file cache
            for _ in range(3):
                first_paint(programs[name], env, out)
        times = {name: [] for name in programs}
        mapped = {}
        for i in range(pairs):
            order = list(programs) if i % 2 == 0 else list(reversed(programs))
            for name in order:
                ms, libraries = first_paint(programs[name], env, out)
                times[name].append(ms)
                mapped[name] = libraries
    for name in programs:
        ratios = [t / b for t, b in zip(times[name], times["bare"])]
        print(f"{name:6} first paint median {statistics.median(times[name]):7.1f} ms "
              f"(min {min(times[name]):.1f}, max {max(times[name]):.1f}), "
              f"/ bare: median of paired ratios {statistics.median(ratios):.2f}; "
              f"libraries mapped {mapped[name]}, ldd {ldd_count(programs[name])}  {programs[name]}")


if __name__ == "__main__":
    main()
