#!/usr/bin/env python3
"""Runs the benchmark suite once and prints the performance goals with their measured ratios.

Every ratio comes from one run of one binary: the benchmarks run with interleaved repetitions
and each ratio divides the fastest repetitions of two benchmarks from that run. Other work on
the machine only ever adds time, so the fastest repetition is the steadiest estimate on a busy
machine. Absolute times vary with the machine and its load; the ratios are what the goals are
about.

Also writes the plot of per-pixel cost across the peers (SVG) and, unless told not to, puts
the table and the plot into README.md between the performance markers.
"""

import argparse
import html
import json
import math
import os
import platform
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
README = os.path.join(ROOT, "README.md")
PLOT = os.path.join(ROOT, "benchmarks", "per_pixel_cost.svg")
BEGIN_MARK = "<!-- performance table: written by scripts/benchmark -->"
END_MARK = "<!-- end of performance table -->"

# Per-pixel costs shown in the plot: benchmark name, label.
PLOT_ROWS = [
    ("run/scan_lines/ppi:96", "our \"Scan Lines\" fill, no repaints"),
    ("pixel/dc_set_pixel", "our SetPixel on a device context, inlined"),
    ("pixel/bare_call_floor", "bare call through a pointer (floor)"),
    ("pixel/our_set_pixel", "our Canvas->SetPixels, as the fill calls it"),
    ("run/canvas_pixels/ppi:96", "our \"Canvas.Pixels\" fill, no repaints"),
    ("pixel/pixman_fill_1x1", "pixman 1 × 1 fill"),
    ("screen/pixel/xdrawpoint_pixmap", "XDrawPoint into a pixmap"),
    ("pixel/nearest_search_uncached", "nearest colour, all 256 entries, per call"),
]


def run_suite(binary, repetitions, min_time):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    command = [
        binary,
        f"--benchmark_out={path}",
        "--benchmark_out_format=json",
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_enable_random_interleaving=true",
        f"--benchmark_min_time={min_time}",
    ]
    print("Running:", " ".join(command), file=sys.stderr)
    finished = subprocess.run(command, stdout=sys.stderr)
    with open(path) as data:
        results = json.load(data)
    os.unlink(path)
    if finished.returncode != 0:
        sys.exit(f"the benchmark binary failed (exit {finished.returncode})")
    return results


def fastest(results):
    """Per benchmark, the fastest repetition's seconds per iteration and its counters."""
    by_name = {}
    for entry in results["benchmarks"]:
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        # "screen/startup/ours/iterations:15/manual_time" is "screen/startup/ours" here.
        name = "/".join(part for part in entry["run_name"].split("/")
                        if part not in ("real_time", "manual_time")
                        and not part.startswith(("iterations:", "repeats:")))
        by_name.setdefault(name, []).append(entry)

    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

    summary = {}
    for name, entries in by_name.items():
        unit = scale[entries[0]["time_unit"]]
        # Benchmarks that talk to the X server are timed by the wall clock, the others by the
        # CPU time of the process (what they spend is all their own).
        clock = "real_time" if name.startswith("screen/") else "cpu_time"
        best = min(entries, key=lambda e: e[clock])
        item = {"seconds": best[clock] * unit}
        if "items_per_second" in best:
            # From the same clock as `seconds`, so per-item costs compare within a group.
            item["ns_per_item"] = 1e9 / best["items_per_second"]
        if "pixels_per_run" in best:
            item["pixels_per_run"] = best["pixels_per_run"]
        # Start-up: the fastest launch, the leanest repetition, the least CPU time.
        for key in ("fastest_ms", "peak_rss_mib", "cpu_ms"):
            if key in best:
                item[key] = min(e[key] for e in entries)
        summary[name] = item
    return summary


def goal_rows(m):
    """(goal, what is compared, limit text, ratio, passed) for each goal."""
    rows = []

    def need(*names):
        missing = [n for n in names if n not in m]
        if missing:
            sys.exit("missing results: " + ", ".join(missing))

    need("screen/run/scan_lines/ppi:96", "screen/raw/shm_pipeline_3_passes")
    ratio = m["screen/run/scan_lines/ppi:96"]["seconds"] / m["screen/raw/shm_pipeline_3_passes"]["seconds"]
    rows.append(("1", '"Scan Lines" run with its three repaints ÷ raw MIT-SHM pipeline '
                 "(3 × fill, expand, XShmPutImage, XSync)", "≤ 1.3", ratio, ratio <= 1.3))
    need("screen/repaint/painter_put_image", "screen/raw/expand_put_image_sync")
    ratio = (m["screen/repaint/painter_put_image"]["seconds"] /
             m["screen/raw/expand_put_image_sync"]["seconds"])
    rows.append(("1", "without MIT-SHM (remote display): our repaint ÷ raw "
                 "(expand, XPutImage, XSync)", "≤ 1.3", ratio, ratio <= 1.3))

    need("pixel/our_set_pixel", "pixel/bare_call_floor", "pixel/pixman_fill_1x1")
    ours = m["pixel/our_set_pixel"]["ns_per_item"]
    ratio = ours / m["pixel/bare_call_floor"]["ns_per_item"]
    rows.append(("2", "SetPixel through Image1's canvas ÷ bare-call floor", "≤ 3", ratio,
                 ratio <= 3))
    ratio = m["pixel/pixman_fill_1x1"]["ns_per_item"] / ours
    rows.append(("2", "pixman 1 × 1 fill ÷ SetPixel through Image1's canvas", "≥ 2", ratio,
                 ratio >= 2))

    for run, label in (("scan_lines", '"Scan Lines"'), ("canvas_pixels", '"Canvas.Pixels"')):
        names = [f"screen/run/{run}/ppi:{ppi}" for ppi in (48, 96, 192)]
        need(*names)
        seconds = [m[n]["seconds"] for n in names]
        pixels = [m[n]["pixels_per_run"] for n in names]
        # Growth from one size to the next over growth in pixels: at most 1 is linear (fixed
        # costs make it less), more is worse than linear. The worst step counts.
        ratio = max((seconds[i + 1] / seconds[i]) / (pixels[i + 1] / pixels[i]) for i in range(2))
        rows.append(("3", f"{label} run with repaints, 0.25 × → 1 × → 4 × area: "
                     "worst step's time growth ÷ pixel growth", "≤ 1.2", ratio, ratio <= 1.2))

    need("screen/startup/ours", "screen/startup/bare_fltk")
    ours, bare = m["screen/startup/ours"], m["screen/startup/bare_fltk"]
    ratio = ours["fastest_ms"] / bare["fastest_ms"]
    rows.append(("4", "start-up to first frame (fastest launch) ÷ bare FLTK window, same "
                 "controls", "≤ 1.2", ratio, ratio <= 1.2))
    ratio = ours["peak_rss_mib"] / bare["peak_rss_mib"]
    rows.append(("4", "peak resident memory ÷ bare FLTK window", "≤ 1.2", ratio, ratio <= 1.2))
    return rows


def reference_rows(m):
    """Absolute times behind the ratios, for orientation."""
    def ms(name):
        return f"{m[name]['seconds'] * 1e3:.3f} ms" if name in m else "—"

    def ns(name):
        return f"{m[name]['ns_per_item']:.2f} ns" if name in m else "—"

    rows = [
        ('"Scan Lines" run, 3 passes with repaints', ms("screen/run/scan_lines/ppi:96")),
        ("raw MIT-SHM pipeline, 3 passes", ms("screen/raw/shm_pipeline_3_passes")),
        ('"Canvas.Pixels" run, 3 passes with repaints', ms("screen/run/canvas_pixels/ppi:96")),
        ("our repaint of Image1 (MIT-SHM)", ms("screen/repaint/image1")),
        ("XShmPutImage + XSync", ms("screen/raw/shm_put_sync")),
        ("our repaint without MIT-SHM", ms("screen/repaint/painter_put_image")),
        ("XPutImage + XSync", ms("screen/raw/put_image_sync")),
        ("expand + XPutImage + XSync", ms("screen/raw/expand_put_image_sync")),
        ("FLTK fl_draw_image + flush + XSync", ms("screen/raw/fltk_draw_image_sync")),
        ("SetPixel through Image1's canvas, per pixel", ns("pixel/our_set_pixel")),
        ("bare-call floor, per pixel", ns("pixel/bare_call_floor")),
        ("pixman 1 × 1 fill, per pixel", ns("pixel/pixman_fill_1x1")),
    ]
    if "screen/startup/ours" in m and "screen/startup/bare_fltk" in m:
        ours, bare = m["screen/startup/ours"], m["screen/startup/bare_fltk"]
        rows.append(("first frame, fastest launch: ours / bare FLTK",
                     f"{ours['fastest_ms']:.1f} ms / {bare['fastest_ms']:.1f} ms"))
        rows.append(("CPU time to first frame: ours / bare FLTK",
                     f"{ours['cpu_ms']:.1f} ms / {bare['cpu_ms']:.1f} ms"))
        rows.append(("peak RSS: ours / bare FLTK",
                     f"{ours['peak_rss_mib']:.1f} MiB / {bare['peak_rss_mib']:.1f} MiB"))
    return rows


def markdown(goals, references):
    lines = ["| Goal | Compared | Limit | Measured ratio | Result |",
             "|---|---|---|---|---|"]
    for goal, what, limit, ratio, passed in goals:
        lines.append(f"| {goal} | {what} | {limit} | {ratio:.2f} | {'pass' if passed else 'short'} |")
    lines += ["", "| Fastest repetition behind the ratios | Time |", "|---|---|"]
    lines += [f"| {what} | {value} |" for what, value in references]
    return "\n".join(lines)


def svg_plot(m):
    """Horizontal bars of nanoseconds per pixel, on a logarithmic axis."""
    rows = [(label, m[name]["ns_per_item"]) for name, label in PLOT_ROWS if name in m]
    left, right, top, bar, gap = 340, 50, 40, 22, 10
    width = 900
    height = top + len(rows) * (bar + gap) + 40
    low_exponent = math.floor(math.log10(min(v for _, v in rows)))
    high_exponent = math.ceil(math.log10(max(v for _, v in rows)))
    low, high = 10.0**low_exponent, 10.0**high_exponent
    span = width - left - right

    def x(value):
        return left + span * (math.log10(value) - math.log10(low)) / (math.log10(high) - math.log10(low))

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="DejaVu Sans, sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{left}" y="22" font-weight="bold">Cost per pixel, ns '
           f'(logarithmic; shorter is faster)</text>']
    for exponent in range(low_exponent, high_exponent + 1):
        decade = 10.0**exponent
        out.append(f'<line x1="{x(decade):.1f}" y1="{top - 6}" x2="{x(decade):.1f}" '
                   f'y2="{height - 30}" stroke="#ccc"/>')
        out.append(f'<text x="{x(decade):.1f}" y="{height - 12}" text-anchor="middle">'
                   f'{decade:g}</text>')
    for i, (label, value) in enumerate(rows):
        y = top + i * (bar + gap)
        ours = label.startswith("our")
        out.append(f'<text x="{left - 8}" y="{y + bar * 0.7:.1f}" text-anchor="end">'
                   f'{html.escape(label)}</text>')
        out.append(f'<rect x="{left}" y="{y}" width="{x(value) - left:.1f}" height="{bar}" '
                   f'fill="{"#c0392b" if ours else "#7f8c8d"}"/>')
        out.append(f'<text x="{x(value) + 6:.1f}" y="{y + bar * 0.7:.1f}">{value:.3g}</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def update_readme(table):
    with open(README) as readme:
        text = readme.read()
    if BEGIN_MARK not in text or END_MARK not in text:
        sys.exit("README.md has no performance markers; not touching it")
    head, rest = text.split(BEGIN_MARK, 1)
    _, tail = rest.split(END_MARK, 1)
    machine = f"{platform.machine()}, {os.cpu_count()} cores"
    block = (f"{BEGIN_MARK}\n{table}\n\nMeasured on {machine} under Xvfb by "
             f"`scripts/benchmark`.\n\n![Per-pixel cost](benchmarks/per_pixel_cost.svg)\n{END_MARK}")
    with open(README, "w") as readme:
        readme.write(head + block + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="path of rgb_benchmarks")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds per repetition")
    parser.add_argument("--no-readme", action="store_true",
                        help="print only; leave README.md and the plot alone")
    arguments = parser.parse_args()

    m = fastest(run_suite(arguments.binary, arguments.repetitions, arguments.min_time))
    goals = goal_rows(m)
    table = markdown(goals, reference_rows(m))
    print(table)
    if not arguments.no_readme:
        with open(PLOT, "w") as plot:
            plot.write(svg_plot(m))
        update_readme(table)
        print(f"\nWrote {os.path.relpath(PLOT, ROOT)} and the table in README.md", file=sys.stderr)
    return 0 if all(passed for *_, passed in goals) else 1


if __name__ == "__main__":
    sys.exit(main())
