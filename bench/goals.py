#!/usr/bin/env python3
"""Every speed and memory goal of the codecs, effects and program, measured on two builds
side by side in one run: each round runs the build before a change and the build after it
(alternating which goes first) with the benchmarks and scripts of this folder, and the
medians over the rounds make one Markdown table on standard output. Progress goes to
standard error.

    taskset -c 0-5 bench/goals.py BEFORE_BUILD AFTER_BUILD [--quick] [--only SECTION,...]

Both folders are Release builds with -DTESSALINE_BENCH=ON, each of its own source tree; the
older tree gets this folder's bench/ sources first, so that both sides run the same harness
(the image browser's benchmark, which needs the newer program's units, may be left out of
its bench/CMakeLists.txt). Sections: jpeg, inflate, palette, effects, startup, memory.
--quick runs one short round of each, to try the script. The start-up section needs an X
display (DISPLAY, or Xvfb to start one); the memory section Xvfb, xdotool and ImageMagick."""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SIDES = ("before", "after")

# The effects that got slower with identical output, with the factor they got slower by:
# each must be back to at most its earlier time.
SLOWED_EFFECTS = {"DIFFUSE": ("Diffuse", 1.89),
                  "effect-metallic-onion": ("Metallic Onion", 1.19),
                  "effect-triangular-mosaic": ("Triangular Mosaic", 1.13),
                  "effect-fifties-splash": ("50s Splash", 1.07),
                  "effect-mixed-smudge": ("Mixed Smudge", 1.03)}
SCALING_EFFECT = "effect-diagonal-waves"
PICTURE_MIB = 6000 * 4000 * 4 / 2**20  # one 24-megapixel picture of 32-bit pixels


def log(text):
    print(f"[{time.strftime('%H:%M:%S')}] {text}", file=sys.stderr, flush=True)


def median(values):
    return statistics.median(values) if values else float("nan")


def alternate(rounds, measure):
    """measure(side) for both sides in each round, the first side alternating; the results
    of each side in a list."""
    results = {side: [] for side in SIDES}
    for r in range(rounds):
        for side in (SIDES if r % 2 == 0 else reversed(SIDES)):
            results[side].append(measure(side))
    return results


class Failed(Exception):
    """A benchmark or script that stopped, with the end of what it said."""


def output(command, **options):
    """The standard output of a command; Failed with its last words if it fails."""
    done = subprocess.run(command, capture_output=True, text=True, **options)
    if done.returncode != 0:
        said = (done.stderr.strip() or done.stdout.strip()).splitlines()[-3:]
        raise Failed(f"{os.path.basename(command[1 if command[0] == sys.executable else 0])} "
                     f"stopped ({done.returncode}): {' / '.join(said)}")
    return done.stdout


def gbench(program, args):
    """The iteration runs of a benchmark program (no aggregates), from its JSON output."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        output([program, f"--benchmark_out={out.name}", "--benchmark_out_format=json", *args])
        text = open(out.name).read()
        if not text:
            raise Failed(f"{os.path.basename(program)} ran nothing with {' '.join(args)}")
        runs = json.loads(text)["benchmarks"]
    return [b for b in runs if b.get("run_type", "iteration") == "iteration"
            and not b.get("error_occurred")]


def both(stats, key):
    """The reference's time: the median of what both sides measured."""
    return median([stats[side][key] for side in SIDES])


def yes(met):
    return "yes" if met else "**no**"


def cell(ms, ratio):
    return f"{ms:.0f} ms ({ratio:.2f})"


class Goals:
    def __init__(self, before, after, quick):
        self.build = {"before": before, "after": after}
        self.quick = quick
        self.rows = []
        self.notes = []

    def bench(self, side, name):
        return os.path.join(self.build[side], "bench", name)

    def row(self, goal, measure, reference, before, after, met):
        self.rows.append((goal, measure, reference, before, after, met))

    # JPEG: our codec against libjpeg-turbo in one process, ratio ours / libjpeg-turbo.
    def jpeg(self):
        rounds = 1 if self.quick else 2
        log(f"JPEG decode, {rounds} rounds")
        # Progressive 4:4:4 would add a third of the time and tell nothing new.
        decode = alternate(rounds, lambda side: gbench(
            self.bench(side, "jpeg_decode_bench"),
            ["--benchmark_filter=^BM_JpegDecode/(75|90)/(0/[01]|1/0)/"]))
        for label in ("baseline q75 4:2:0", "baseline q90 4:2:0", "progressive q90 4:2:0",
                      "baseline q75 4:4:4", "baseline q90 4:4:4"):
            stats = {side: self.counters(decode[side], lambda b, l=label: b.get("label") == l)
                     for side in SIDES}
            self.row("JPEG decode <= 1.2x", f"decode {label}, 24 MP",
                     f"libjpeg-turbo with SIMD, {both(stats, 'libjpeg_ms'):.0f} ms",
                     cell(stats["before"]["ours_ms"], stats["before"]["ratio"]),
                     cell(stats["after"]["ours_ms"], stats["after"]["ratio"]),
                     yes(stats["after"]["ratio"] <= 1.2))

        log(f"JPEG encode, {rounds} rounds")
        # Baseline only: the progressive encoder is at the reference already and takes
        # three times as long.
        encode = alternate(rounds, lambda side: gbench(
            self.bench(side, "jpeg_encode_bench"),
            ["--benchmark_filter=^BM_JpegEncode/layout:[02]/"]))
        cases = [(0, 75, "baseline 4:4:4 q75", "4:4:4", True),
                 (0, 90, "baseline 4:4:4 q90", "4:4:4", True),
                 (2, 75, "baseline q75, ours 4:4:4", "4:2:0", False)]
        for layout, quality, label, theirs, goal in cases:
            pattern = f"BM_JpegEncode/layout:{layout}/quality:{quality}/"
            stats = {side: self.counters(encode[side], lambda b: b["name"].startswith(pattern))
                     for side in SIDES}
            self.row("JPEG encode <= 1.2x", f"encode {label}, 24 MP",
                     f"libjpeg-turbo {theirs}, {both(stats, 'libjpeg_ms'):.0f} ms",
                     cell(stats["before"]["ours_ms"], stats["before"]["ratio"]),
                     cell(stats["after"]["ours_ms"], stats["after"]["ratio"]),
                     yes(stats["after"]["ratio"] <= 1.2) if goal else "(information)")
            self.notes.append(
                f"JPEG encode {label}: PSNR / size ours {stats['before']['ours_dB']:.2f} dB "
                f"{stats['before']['ours_MB']:.2f} MB before, {stats['after']['ours_dB']:.2f} dB "
                f"{stats['after']['ours_MB']:.2f} MB after; libjpeg-turbo "
                f"{stats['after']['libjpeg_dB']:.2f} dB {stats['after']['libjpeg_MB']:.2f} MB.")

    @staticmethod
    def counters(runs, select):
        """Medians over the rounds of a row's counters (each already a median of paired
        runs in its process)."""
        chosen = [b for round_runs in runs for b in round_runs if select(b)]
        if not chosen:
            raise Failed("a JPEG benchmark row is missing")
        return {key: median([b[key] for b in chosen]) for key in chosen[0]
                if isinstance(chosen[0][key], float) and key not in ("real_time", "cpu_time")}

    # Inflate and PNG decode: ours and the reference library interleaved at random within
    # one process, ratio of the medians.
    def inflate(self):
        rounds, repetitions = (1, 2) if self.quick else (2, 4)
        kinds = ["plasma", "noisy photo", "screenshot"]
        for program, ours, theirs, what, reference in (
                ("deflate_bench", "BM_OurInflate", "BM_ZlibInflate", "inflate", "zlib"),
                ("png_bench", "BM_OurPngDecode", "BM_LibpngDecode", "PNG decode", "libpng")):
            log(f"{what}, {rounds} rounds of {repetitions} repetitions")
            args = [f"--benchmark_filter=^({ours}|{theirs})/",
                    f"--benchmark_repetitions={repetitions}",
                    "--benchmark_enable_random_interleaving=true"]
            results = alternate(rounds, lambda side: gbench(self.bench(side, program), args))

            def times(runs, family, kind):
                return [b["real_time"] for b in runs
                        if re.match(rf"{family}/{kind}/", b["name"])]

            files = {}
            for kind, name in enumerate(kinds):
                stats = {}
                for side in SIDES:
                    ratios, ms, ref = [], [], []
                    for runs in results[side]:
                        a, b = median(times(runs, ours, kind)), median(times(runs, theirs, kind))
                        ratios.append(a / b), ms.append(a), ref.append(b)
                        files[side, kind] = {r.get("file") for r in runs
                                             if re.match(rf"{ours}/{kind}/", r["name"])}
                    stats[side] = (median(ms), median(ratios), median(ref))
                self.row(f"{what} <= 1.0x", f"{what}, {name} rows, 24 MP",
                         f"{reference}, {both(stats, 2):.0f} ms",
                         cell(*stats["before"][:2]), cell(*stats["after"][:2]),
                         yes(stats["after"][1] <= 1.0))
            if program == "png_bench" and any(files["before", k] != files["after", k]
                                              for k in range(len(kinds))):
                self.notes.append("PNG decode: each side decodes the files its own writer made, "
                                  "and the two writers' files differ in size: "
                                  + ", ".join(f"{kinds[k]} {files['before', k]} / "
                                              f"{files['after', k]} bytes"
                                              for k in range(len(kinds))) + ".")

    # Saving an 8-bit BMP as GIF: the script runs both programs and ImageMagick in rounds.
    def palette(self):
        pairs = 3 if self.quick else 15
        log(f"8-bit BMP -> GIF, {pairs} rounds")
        out = output(
            [sys.executable, os.path.join(HERE, "palette_save_bench.py"), self.build["after"],
             str(pairs), "3000x2000", os.path.join(self.build["before"], "bin", "rkconv")])
        found = {m[1]: (float(m[2]), float(m[3]), m[4]) for m in re.finditer(
            r"^(\S+)\s+median\s+([\d.]+) ms, / ImageMagick: median of paired ratios ([\d.]+);"
            r" pixels (\S+)", out, re.M)}
        before, after, magick = found["other1"], found["rkconv"], found["ImageMagick"]
        self.row("palette save <= 1.0x, exact", "8-bit BMP (256 colours) -> GIF, 3000x2000, "
                 "CPU time of the process", f"ImageMagick convert, {magick[0]:.0f} ms",
                 cell(*before[:2]) + f", pixels {before[2]}",
                 cell(*after[:2]) + f", pixels {after[2]}",
                 yes(after[1] <= 1.0 and after[2] == "identical"))

    # Effects: each build's effect benchmark on its own libraries, one thread.
    def effects(self):
        def run(side, args):
            return gbench(self.bench(side, "effect_bench"), ["--benchmark_min_time=0.01", *args])

        rounds, more = (1, 0) if self.quick else (2, 3)
        log(f"all effects at 24 MP and 160x120, {rounds} rounds")
        everything = alternate(rounds, lambda side: run(side, []))

        def by_name(results):
            table = {}
            for runs in results:
                for b in runs:
                    table.setdefault(b["name"], []).append(b)
            return table

        every = {side: by_name(everything[side]) for side in SIDES}

        # Output checksums of every effect at both sizes, before against after.
        names = sorted(set(every["before"]) | set(every["after"]))
        changed = [n for n in names if {b.get("label") for b in every["before"].get(n, [])}
                   != {b.get("label") for b in every["after"].get(n, [])}]
        effects = {n.split("/")[0] for n in names}
        self.row("output bit-identical", f"checksums of all {len(effects)} effects at 24 MP "
                 "and 160x120 (effect_bench labels)", "before = after",
                 f"{len(every['before'])} outputs", f"{len(names) - len(changed)} of "
                 f"{len(names)} identical", yes(not changed))
        if changed:
            self.notes.append("Effect outputs that differ (or ran on one side only): "
                              + ", ".join(changed) + ".")

        def photo_ms(table, stem):
            return median([b["real_time"] for b in table.get(stem + "/6000x4000", [])])

        stems = sorted(effects)
        slowest = sorted(stems, key=lambda s: -max(photo_ms(every[side], s) for side in SIDES))
        chosen = slowest[:10] + [s for s in SLOWED_EFFECTS if s not in slowest[:10]]
        if more:
            log(f"the {len(chosen)} slowest and slowed effects, {more} more rounds")
            # The library names are letters, digits and hyphens: nothing to quote.
            pattern = "^(" + "|".join(chosen) + ")/6000x4000$"
            extra = alternate(more, lambda side: run(side, [f"--benchmark_filter={pattern}"]))
            for side in SIDES:
                for name, runs in by_name(extra[side]).items():
                    every[side][name] += runs

        sums = {side: sum(photo_ms(every[side], s) for s in stems) for side in SIDES}
        self.row("every effect <= 0.7 s", f"sum of the {len(stems)} effects at 24 MP",
                 "(information)", f"{sums['before'] / 1000:.1f} s", f"{sums['after'] / 1000:.1f} s",
                 "(information)")
        for stem in slowest[:10]:
            b, a = photo_ms(every["before"], stem), photo_ms(every["after"], stem)
            self.row("every effect <= 0.7 s", f"{stem} at 24 MP (of the 10 slowest)", "700 ms",
                     cell(b, b / 700), cell(a, a / 700), yes(a <= 700))
        for stem, (title, factor) in SLOWED_EFFECTS.items():
            b, a = photo_ms(every["before"], stem), photo_ms(every["after"], stem)
            earlier = b / factor
            self.row("slowed effects back to their earlier time", f"{title} ({stem}) at 24 MP",
                     f"earlier time = before / {factor:.2f} = {earlier:.0f} ms",
                     cell(b, b / earlier), cell(a, a / earlier), yes(a <= earlier))

        scaling_rounds = 1 if self.quick else 3
        log(f"{SCALING_EFFECT} at 1 and 96 MP, {scaling_rounds} rounds")
        pattern = f"^{SCALING_EFFECT}/(1224x816|12000x8000)$"
        scaling = alternate(scaling_rounds,
                            lambda side: run(side, ["--scaling", f"--benchmark_filter={pattern}"]))
        growth = {}
        for side in SIDES:
            table = by_name(scaling[side])
            small = table[SCALING_EFFECT + "/1224x816"]
            large = table[SCALING_EFFECT + "/12000x8000"]
            ratios = [b["per_px"] / a["per_px"] for a, b in zip(small, large)]
            growth[side] = median(ratios)
        self.row("cost per pixel 96 MP / 1 MP <= 1.2x", f"{SCALING_EFFECT}, time per pixel",
                 "its time per pixel at 1 MP", f"{growth['before']:.2f}x",
                 f"{growth['after']:.2f}x", yes(growth["after"] <= 1.2))

    # Start-up: the script times both programs and the bare window in rounds.
    def startup(self):
        pairs = 5 if self.quick else 21
        log(f"start-up to the first paint, {pairs} rounds")
        xvfb = None
        env = dict(os.environ)
        if "DISPLAY" not in env:
            xvfb, env["DISPLAY"] = start_xvfb()
        try:
            out = output(
                [sys.executable, os.path.join(HERE, "startup_bench.py"), self.build["after"],
                 str(pairs), os.path.join(self.build["before"], "bin", "qob")], env=env)
        finally:
            if xvfb is not None:
                xvfb.terminate()
                xvfb.wait()
        found = {m[1]: (float(m[2]), float(m[3]), int(m[4])) for m in re.finditer(
            r"^(\S+)\s+first paint median\s+([\d.]+) ms .*median of paired ratios ([\d.]+);"
            r" libraries mapped (\d+)", out, re.M)}
        before, after, bare = found["other1"], found["qob"], found["bare"]
        self.row("start-up <= 1.2x", "qob to its first painted main window",
                 f"bare Qt main window, {bare[0]:.0f} ms", cell(*before[:2]), cell(*after[:2]),
                 yes(after[1] <= 1.2))
        self.row("start-up <= 1.2x", "shared libraries mapped at the first paint",
                 f"bare Qt main window, {bare[2]}", str(before[2]), str(after[2]), "(information)")

    # Memory: peak resident set with the photo shown, and with an effect applied to it.
    def memory(self):
        rounds = 1 if self.quick else 2
        log(f"peak memory of an effect run, {rounds} rounds (about a minute each)")

        def measure(side):
            out = output(["bash", os.path.join(HERE, "effect_memory.sh"),
                          os.path.join(self.build[side], "bin"), "1"])
            fields = out.strip().splitlines()[-1].split("\t")
            return int(fields[1]) / 1024, int(fields[2]) / 1024

        results = alternate(rounds, measure)
        stats = {side: (median([shown for shown, _ in results[side]]),
                        median([applied for _, applied in results[side]]),
                        median([applied - shown for shown, applied in results[side]]))
                 for side in SIDES}

        def text(side):
            shown, applied, added = stats[side]
            return (f"+{added:.0f} MiB ({added / PICTURE_MIB:.2f} pictures); peak "
                    f"{applied:.0f} MiB, photo shown {shown:.0f} MiB")

        self.row("effect run holds two buffers", "peak resident set added by applying Emboss "
                 "Inbo to a 24 MP photo (/usr/bin/time -v)",
                 f"one picture, {PICTURE_MIB:.1f} MiB (the undo entry)", text("before"),
                 text("after"), yes(stats["after"][2] < 1.5 * PICTURE_MIB))

    def table(self):
        lines = ["| goal | measure | reference | before (ratio) | after (ratio) | goal met |",
                 "|---|---|---|---|---|---|"]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)


def start_xvfb():
    """An Xvfb server on a free display: the process and its DISPLAY."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return server, ":" + number


def source_of(build):
    """The source tree's commit of a build folder, marked when the tree has changes."""
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        source = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", f.read(), re.M)[1]
    commit = subprocess.run(["git", "-C", source, "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    changed = subprocess.run(["git", "-C", source, "status", "--porcelain"],
                             capture_output=True, text=True).stdout.split("\n")
    folders = sorted({line[3:].split("/")[0] for line in changed if line.strip()})
    return commit + (f" with changes in {', '.join(folders)}" if folders else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--quick", action="store_true", help="one short round of each section")
    parser.add_argument("--only", help="comma-separated sections to run "
                        "(jpeg, inflate, palette, effects, startup, memory)")
    options = parser.parse_args()
    goals = Goals(os.path.abspath(options.before), os.path.abspath(options.after), options.quick)
    sections = ["jpeg", "inflate", "palette", "effects", "startup", "memory"]
    chosen = options.only.split(",") if options.only else sections
    for name in chosen:
        if name not in sections:
            sys.exit(f"no section {name}; the sections are {', '.join(sections)}")
    start, load = time.monotonic(), os.getloadavg()
    for name in chosen:
        # A section that stops leaves a row saying why, and the others still run: the
        # table of one long run is worth more than a clean stop.
        try:
            getattr(goals, name)()
        except (Failed, KeyError, ValueError, subprocess.TimeoutExpired) as error:
            log(f"{name} stopped: {error!r}")
            goals.row(name, "not measured", "", "", "", f"**stopped**: {error}")
    minutes = (time.monotonic() - start) / 60
    print(f"Before: {source_of(goals.build['before'])} ({goals.build['before']}); after: "
          f"{source_of(goals.build['after'])} ({goals.build['after']}).")
    print(f"{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, "
          f"{'quick trial, ' if options.quick else ''}cores {sorted(os.sched_getaffinity(0))}, "
          f"load average at the start {load[0]:.1f} / {load[1]:.1f} / {load[2]:.1f}, "
          f"{minutes:.1f} minutes. Ratios: ours / the reference (medians over the rounds).\n")
    print(goals.table())
    if goals.notes:
        print()
        for note in goals.notes:
            print(f"- {note}")


if __name__ == "__main__":
    main()
