#!/usr/bin/env python3
"""Saving an 8-bit BMP as GIF: rkconv against ImageMagick's convert on the same file, CPU
time (user + system) of each whole process, in pairs with alternating order; medians and
the median of the paired ratios. Both results are decoded by ImageMagick and must give the
BMP's pixels.

    bench/palette_save_bench.py BENCH_BUILD_DIR [PAIRS] [WIDTHxHEIGHT] [OTHER_RKCONV ...]

Other rkconv programs given (another build's, say the one before a change) join each round."""
import os
import resource
import statistics
import subprocess
import sys
import tempfile


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    rkconv = os.path.join(os.path.abspath(sys.argv[1]), "bin", "rkconv")
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    size = sys.argv[3] if len(sys.argv) > 3 else "3000x2000"
    with tempfile.TemporaryDirectory() as work:
        bmp = os.path.join(work, "photo.bmp")
        # A photo-like picture of 256 colours, dithered: runs are short, as in real photos.
        subprocess.run(["convert", "-seed", "7", "-size", size, "plasma:fractal", "-blur", "0x2", "-dither",
                        "FloydSteinberg", "-colors", "256", "-type", "Palette", "BMP3:" + bmp],
                       check=True)
        ours, theirs = os.path.join(work, "ours.gif"), os.path.join(work, "theirs.gif")
        commands = {"rkconv": [rkconv, "convert", bmp, ours],
                    "ImageMagick": ["convert", bmp, theirs]}
        outputs = {"rkconv": ours, "ImageMagick": theirs}
        for i, other in enumerate(sys.argv[4:]):
            name = f"other{i + 1}"
            outputs[name] = os.path.join(work, name + ".gif")
            commands[name] = [os.path.abspath(other), "convert", bmp, outputs[name]]
        for command in commands.values():
            cpu_seconds(command)  # warm the file cache
        times = {name: [] for name in commands}
        for i in range(pairs):
            order = list(commands) if i % 2 == 0 else list(reversed(commands))
            for name in order:
                times[name].append(cpu_seconds(commands[name]))
        original = rgb(bmp)
        same = {name: rgb(path) == original for name, path in outputs.items()}
    print(f"{size}, 256 colours; CPU time of the whole process, {pairs} pairs")
    for name in commands:
        ratios = [a / b for a, b in zip(times[name], times["ImageMagick"])]
        print(f"{name:12} median {statistics.median(times[name]) * 1000:7.1f} ms, / ImageMagick: "
              f"median of paired ratios {statistics.median(ratios):.2f}; pixels "
              f"{'identical' if same[name] else 'DIFFERENT'}  {commands[name][0]}")


if __name__ == "__main__":
    main()
