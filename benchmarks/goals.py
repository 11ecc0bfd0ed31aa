#!/usr/bin/env python3
"""Runs the benchmark suite and prints the performance goals with their measured ratios.

The binary runs three times: once with the toolkit on a local socket with MIT-SHM (everything),
then with --toolkit_link=unix and --toolkit_link=tcp (the remote rows only); then the per-pixel
and "Scan Lines" goals' benchmarks run alone in five more processes, whose repetitions those
goals take together. Each ratio divides
two benchmarks of the same run, whose repetitions were interleaved, so load on the machine falls
on both sides alike. Every benchmark is summed up by the median of its repetitions, the fastest,
and their spread ((slowest - fastest) / median); a goal is met when the ratio of the medians is
within its limit, and the ratio of the fastest repetitions is shown beside it. Start-up is one
benchmark that launches every program in turns: its repetitions are the launches.

Also writes the plot of per-pixel cost across the peers (SVG) and, unless told not to, puts
the tables and the plot into README.md between the performance markers.
"""

import argparse
import html
import json
import math
import os
import platform
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
README = os.path.join(ROOT, "README.md")
PLOT = os.path.join(ROOT, "benchmarks", "per_pixel_cost.svg")
BEGIN_MARK = "<!-- performance table: written by scripts/benchmark -->"
END_MARK = "<!-- end of performance table -->"
EXIT_SKIPPED = 77

# Per-pixel costs shown in the plot: benchmark name, label.
PLOT_ROWS = [
    ("run/scan_lines/ppi:96", "our \"Scan Lines\" fill, no repaints"),
    ("pixel/dc_set_pixel", "our SetPixel on a device context, inlined"),
    ("pixel/fair_floor", "fair floor: the same checks, values held in registers"),
    ("pixel/loop_without_layers", "the program's loop without its object layers"),
    ("pixel/our_set_pixel", "our Canvas->SetPixels, as the fill calls it"),
    ("run/canvas_pixels/ppi:96", "our \"Canvas.Pixels\" fill, no repaints"),
    ("pixel/bare_call", "bare call through a pointer"),
    ("pixel/pixman_fill_1x1", "pixman 1 × 1 fill"),
    ("screen/pixel/xdrawpoint_pixmap", "XDrawPoint into a pixmap"),
    ("pixel/nearest_search_uncached", "nearest colour, all 256 entries, per call"),
]

# The per-pixel and "Scan Lines" goals' benchmarks, run again in processes of their own: on this
# machine how fast a process stores to memory differs from process to process (README,
# Performance), so those goals take their medians over several processes.
PER_PROCESS_FILTER = ("^(pixel/(our_set_pixel|fair_floor)$"
                      "|screen/run/(canvas_pixels|scan_lines)/ppi:384"
                      "|screen/raw/shm_(fair_floor|memset)_pipeline_3_passes/"
                      "|screen/run/scan_lines/ppi:96"
                      "|screen/raw/shm_fill32_3_passes/ppi:96"
                      "|screen/raw/shm_pipeline_3_passes)")
PROCESSES = 5

# The idle gap before each click-like run (kClickIdleGap in suite.h).
CLICK_IDLE_MS = 250

STARTUP = "screen/startup"
STARTUP_UTF8 = "screen/startup_utf8"  # the same launches with the children in C.UTF-8
STARTUP_PROGRAMS = {
    "ours": "the program",
    "bare_fltk": "bare FLTK window, display and character locale opened as the program does",
    "bare_fltk_toolkit_open": "bare FLTK window, display opened by show()",
    "xlib_xft": "Xlib + Xft window, same texts",
}


def run_suite(binary, repetitions, min_time, extra):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    command = [
        binary,
        *extra,
        f"--benchmark_out={path}",
        "--benchmark_out_format=json",
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_enable_random_interleaving=true",
        f"--benchmark_min_time={min_time}",
    ]
    print("Running:", " ".join(command), file=sys.stderr)
    finished = subprocess.run(command, stdout=sys.stderr)
    if finished.returncode == EXIT_SKIPPED:
        print("(skipped: " + " ".join(extra) + " cannot run here)", file=sys.stderr)
        os.unlink(path)
        return {"benchmarks": []}
    with open(path) as data:
        results = json.load(data)
    os.unlink(path)
    if finished.returncode != 0:
        sys.exit(f"the benchmark binary failed (exit {finished.returncode})")
    return results


def base_name(run_name):
    # "screen/run/scan_lines/ppi:96/real_time" is "screen/run/scan_lines/ppi:96" here.
    return "/".join(part for part in run_name.split("/")
                    if part not in ("real_time", "manual_time")
                    and not part.startswith(("iterations:", "repeats:")))


class Summary:
    """Median, fastest and spread of one benchmark's repetitions (seconds per iteration)."""

    def __init__(self, values):
        self.values = sorted(values)
        self.median = statistics.median(self.values)
        self.fastest = self.values[0]
        self.slowest = self.values[-1]

    @property
    def spread(self):
        return (self.slowest - self.fastest) / self.median if self.median else 0.0


def summarise(results):
    """Per benchmark: Summary of seconds per item (or per iteration), plus the raw entries."""
    by_name = {}
    for entry in results["benchmarks"]:
        if entry.get("run_type") != "iteration" or entry.get("error_occurred"):
            continue
        by_name.setdefault(base_name(entry["run_name"]), []).append(entry)

    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    summary = {}
    for name, entries in by_name.items():
        unit = scale[entries[0]["time_unit"]]
        # Benchmarks that talk to the X server are timed by the wall clock, and so are those
        # registered with UseRealTime; the others by the CPU time of the process (what they
        # spend is all their own).
        wall = name.startswith(("screen/", "remote/")) or \
            entries[0]["run_name"].endswith("/real_time")
        clock = "real_time" if wall else "cpu_time"
        seconds = Summary([e[clock] * unit for e in entries])
        per_item = None
        if all("items_per_second" in e for e in entries):
            # From the same clock as `seconds`, so per-item costs compare within a group.
            per_item = Summary([1e9 / e["items_per_second"] for e in entries])
        summary[name] = {"seconds": seconds, "ns_per_item": per_item, "entries": entries,
                         "by_repetition": {e.get("repetition_index", 0): e[clock] * unit
                                           for e in entries}}
    return summary


def startup_summary(m, name=STARTUP):
    """Per program: Summary of the complete first frame (ms) and of peak memory (MiB)."""
    if name not in m:
        return None
    entries = m[name]["entries"]
    out = {}
    for program in STARTUP_PROGRAMS:
        counters = [e for e in entries if f"{program}.frame_median_ms" in e]
        if not counters:
            continue
        # Each repetition reports the median and extremes of its launches; with one repetition
        # (the default for start-up) these are the launches themselves.
        frame = Summary([e[f"{program}.frame_median_ms"] for e in counters])
        frame.fastest = min(e[f"{program}.frame_fastest_ms"] for e in counters)
        frame.slowest = max(e[f"{program}.frame_slowest_ms"] for e in counters)
        rss = Summary([e[f"{program}.rss_median_mib"] for e in counters])
        rss.fastest = min(e[f"{program}.rss_least_mib"] for e in counters)
        rss.slowest = max(e[f"{program}.rss_most_mib"] for e in counters)
        cpu = Summary([e[f"{program}.cpu_median_ms"] for e in counters])
        incomplete = sum(int(e[f"{program}.incomplete_first_frames"]) for e in counters)
        out[program] = {"frame": frame, "rss": rss, "cpu": cpu, "incomplete": incomplete}
    return out


class Goals:
    def __init__(self, m, joining=None):
        """Goals on the summaries `m`; with `joining`, their rows go on in that one's table."""
        self.m = m
        self.rows = joining.rows if joining else []
        self.missing = joining.missing if joining else []

    def have(self, *names):
        missing = [n for n in names if n not in self.m]
        self.missing += missing
        return not missing

    def ratio(self, goal, what, limit_text, passes, top, bottom):
        """A goal on two summaries: the ratio of medians decides, the fastest is shown."""
        median = top.median / bottom.median
        fastest = top.fastest / bottom.fastest
        self.rows.append((goal, what, limit_text, median, fastest, passes(median)))

    def seconds(self, name):
        return self.m[name]["seconds"]

    def per_item(self, name):
        return self.m[name]["ns_per_item"]


def goal_rows(m, startup, per_process):
    g = Goals(m)
    # The per-pixel and "Scan Lines" goals, from the processes of their own (PER_PROCESS_FILTER).
    pp = Goals(per_process, joining=g)
    at_most = lambda limit: (f"≤ {limit}", lambda r: r <= limit)
    at_least = lambda limit: (f"≥ {limit}", lambda r: r >= limit)

    # Per-pixel path, against the fair floor: in the suite, and from outside (what a
    # "Canvas.Pixels" run costs beyond a "Scan Lines" run, per pixel set, at 16 × the area).
    if pp.have("pixel/our_set_pixel", "pixel/fair_floor"):
        text, test = at_most(1.3)
        pp.ratio("per pixel", "SetPixel through Image1's canvas ÷ fair floor (every check at every "
                 "pixel, values held in registers), medians over 5 processes", text, test,
                 pp.per_item("pixel/our_set_pixel"), pp.per_item("pixel/fair_floor"))
    # From outside, like with like: what a "Canvas.Pixels" run costs beyond the "Scan Lines" run,
    # against what the fair floor's pixel-by-pixel rows cost beyond memset rows in the same raw
    # pipeline (expand, XShmPutImage, XSync), all at 16 × the area and by the wall clock, so the
    # caches are left as a run leaves them; each difference is taken within one round of the
    # interleaved repetitions.
    canvas_run, scan_run = "screen/run/canvas_pixels/ppi:384", "screen/run/scan_lines/ppi:384"
    floor_run = "screen/raw/shm_fair_floor_pipeline_3_passes/ppi:384"
    memset_run = "screen/raw/shm_memset_pipeline_3_passes/ppi:384"
    if pp.have(canvas_run, scan_run, floor_run, memset_run):
        text, test = at_most(1.3)

        def beyond(slow, fast):
            pixels = pp.m[slow]["entries"][0]["pixels_per_run"]
            a, b = pp.m[slow]["by_repetition"], pp.m[fast]["by_repetition"]
            return Summary([1e9 * (a[i] - b[i]) / pixels for i in sorted(a.keys() & b.keys())])

        pp.ratio("per pixel", '("Canvas.Pixels" run − "Scan Lines" run) per pixel set ÷ (the fair '
                 "floor's rows − memset rows, each expanded, put with XShmPutImage and synced) "
                 "per pixel set, 16 × area, differences within one round, medians over 5 "
                 "processes", text, test, beyond(canvas_run, scan_run),
                 beyond(floor_run, memset_run))
    if g.have("pixel/our_set_pixel", "pixel/loop_without_layers"):
        g.ratio("(per pixel)", "SetPixel through Image1's canvas ÷ the program's loop without its "
                "object layers, for information", "—", lambda r: True,
                g.per_item("pixel/our_set_pixel"), g.per_item("pixel/loop_without_layers"))
    if g.have("pixel/pixman_fill_1x1", "pixel/our_set_pixel"):
        text, test = at_least(2)
        g.ratio("per pixel", "pixman 1 × 1 fill ÷ SetPixel through Image1's canvas", text, test,
                g.per_item("pixel/pixman_fill_1x1"), g.per_item("pixel/our_set_pixel"))

    # "Scan Lines" on the local screen, over the processes of their own.
    run = "screen/run/scan_lines/ppi:96"
    if pp.have(run, "screen/raw/shm_fill32_3_passes/ppi:96"):
        text, test = at_most(1.25)
        pp.ratio("scan lines", '"Scan Lines" run ÷ 3 × (32-bit fill straight into the shared '
                 "image, XShmPutImage, XSync), medians over 5 processes", text, test,
                 pp.seconds(run), pp.seconds("screen/raw/shm_fill32_3_passes/ppi:96"))
    if pp.have(run, "screen/raw/shm_pipeline_3_passes"):
        text, test = at_most(1.3)
        pp.ratio("scan lines", '"Scan Lines" run ÷ 3 × (fill rows, expand, XShmPutImage, XSync), '
                 "medians over 5 processes", text, test, pp.seconds(run),
                 pp.seconds("screen/raw/shm_pipeline_3_passes"))

    # Remote displays: the program's window and painter against the raw pipeline on the same
    # connection.
    for link, label in (("tcp", "over TCP (127.0.0.1)"),
                        ("unix", "local socket without MIT-SHM")):
        for ppi, area in ((96, "1 ×"), (384, "16 ×")):
            ours = f"remote/{link}/run/scan_lines/ppi:{ppi}"
            raw = f"remote/{link}/raw/put_image_pipeline_3_passes/ppi:{ppi}"
            if g.have(ours, raw):
                text, test = at_most(1.3)
                g.ratio("remote", f'{label}, {area} area: "Scan Lines" run ÷ 3 × (fill rows, '
                        "expand, XPutImage, XSync) on the same connection", text, test,
                        g.seconds(ours), g.seconds(raw))
            # A click: one run after an idle gap against the raw pipeline after the same gap,
            # each on its own connection.
            click = f"remote/{link}/click/scan_lines/ppi:{ppi}"
            raw_click = f"remote/{link}/raw/click/put_image_pipeline_3_passes_own/ppi:{ppi}"
            if g.have(click, raw_click):
                text, test = at_most(1.3)
                g.ratio("remote", f'{label}, {area} area, a click after {CLICK_IDLE_MS} ms idle: '
                        '"Scan Lines" run ÷ 3 × (fill rows, expand, XPutImage, XSync) after the '
                        "same idle, each on its own connection", text, test, g.seconds(click),
                        g.seconds(raw_click))

    # Linearity (the floor of "Scan Lines" for information, not a goal of ours).
    for names_of, label, is_goal in (
            (lambda ppi: f"screen/run/scan_lines/ppi:{ppi}", '"Scan Lines" run', True),
            (lambda ppi: f"screen/run/canvas_pixels/ppi:{ppi}", '"Canvas.Pixels" run', True),
            (lambda ppi: f"screen/raw/shm_fill32_3_passes/ppi:{ppi}",
             "3 × (32-bit fill, XShmPutImage, XSync), for information", False)):
        names = [names_of(ppi) for ppi in (48, 96, 192, 384)]
        if not g.have(*names):
            continue
        pixels = [m[n]["entries"][0]["pixels_per_run"] for n in names]
        # Growth from one size to the next over growth in pixels: at most 1 is linear (fixed
        # costs make it less), more is worse than linear. The worst step counts.
        steps = []
        for pick in ("median", "fastest"):
            seconds = [getattr(g.seconds(n), pick) for n in names]
            steps.append(max((seconds[i + 1] / seconds[i]) / (pixels[i + 1] / pixels[i])
                             for i in range(3)))
        g.rows.append(("linear" if is_goal else "(linear)",
                       f"{label}, 0.25 × → 1 × → 4 × → 16 × area: worst step's time growth ÷ "
                       "pixel growth", "≤ 1.2" if is_goal else "—", steps[0], steps[1],
                       steps[0] <= 1.2 or not is_goal))

    # Start-up.
    if startup is None or "ours" not in startup:
        g.missing.append(STARTUP)
    else:
        ours = startup["ours"]
        if "bare_fltk" in startup:
            text, test = at_most(1.0)
            g.ratio("start-up", "complete first frame ÷ bare FLTK window opening the display as "
                    "the program does (user's LC_CTYPE, input method of that locale)", text, test, ours["frame"],
                    startup["bare_fltk"]["frame"])
        if "xlib_xft" in startup:
            g.ratio("(start-up)", "complete first frame ÷ Xlib + Xft window drawing the same texts, "
                    "for information", "—", lambda r: True, ours["frame"],
                    startup["xlib_xft"]["frame"])
        if "bare_fltk" in startup:
            text, test = at_most(1.0)
            g.ratio("start-up", "peak memory at the complete first frame ÷ bare FLTK window",
                    text, test, ours["rss"], startup["bare_fltk"]["rss"])
        launches = len(m[STARTUP]["entries"]) * m[STARTUP]["entries"][0]["iterations"]
        g.rows.append(("start-up", "launches whose first visible frame lacked part of the "
                       f"window (of {launches})", "0", ours["incomplete"], ours["incomplete"],
                       ours["incomplete"] == 0))
    utf8 = startup_summary(m, STARTUP_UTF8) or {}
    if "ours" in utf8 and "bare_fltk_toolkit_open" in utf8:
        for what, key in (("complete first frame", "frame"), ("peak memory", "rss")):
            text, test = at_most(1.0)
            g.ratio("start-up", f"in C.UTF-8, {what} ÷ bare FLTK window shown the toolkit's way "
                    "(input method opened first)", text, test, utf8["ours"][key],
                    utf8["bare_fltk_toolkit_open"][key])
    return g.rows, g.missing


def reference_rows(m, startup):
    """Medians, fastest and spread behind the ratios."""
    rows = []

    def add(label, name, per_item=False):
        if name not in m:
            return
        s = m[name]["ns_per_item"] if per_item else m[name]["seconds"]
        if per_item:
            fmt = lambda v: f"{v:.2f} ns"
        else:
            fmt = lambda v: f"{v * 1e3:.3f} ms"
        rows.append((label, fmt(s.median), fmt(s.fastest), f"{s.spread * 100:.0f} %"))

    add("SetPixel through Image1's canvas, per pixel", "pixel/our_set_pixel", True)
    add("fair floor, per pixel", "pixel/fair_floor", True)
    add("the program's loop without its object layers, per pixel", "pixel/loop_without_layers",
        True)
    add("bare call through a pointer, per pixel", "pixel/bare_call", True)
    add("pixman 1 × 1 fill, per pixel", "pixel/pixman_fill_1x1", True)
    add("our expand 8 → 32 bits, per pixel", "raw/expand_ours", True)
    add("our expand, portable kernel, per pixel", "raw/expand_ours_portable", True)
    add("plain expand loop, per pixel", "raw/expand_8_to_32", True)
    add("32-bit fill (memory speed), per pixel", "raw/fill_32", True)
    for ppi, area in ((48, "0.25 ×"), (96, "1 ×"), (192, "4 ×"), (384, "16 ×")):
        add(f'"Scan Lines" run, {area} area', f"screen/run/scan_lines/ppi:{ppi}")
    for ppi, area in ((48, "0.25 ×"), (96, "1 ×"), (192, "4 ×"), (384, "16 ×")):
        add(f'"Canvas.Pixels" run, {area} area', f"screen/run/canvas_pixels/ppi:{ppi}")
    for ppi, area in ((48, "0.25 ×"), (96, "1 ×"), (192, "4 ×"), (384, "16 ×")):
        add(f"3 × (32-bit fill into the shared image, XShmPutImage, XSync), {area} area",
            f"screen/raw/shm_fill32_3_passes/ppi:{ppi}")
    add("3 × (fill rows, expand, XShmPutImage, XSync)", "screen/raw/shm_pipeline_3_passes")
    add("3 × (the fair floor's rows, expand, XShmPutImage, XSync), 16 × area",
        "screen/raw/shm_fair_floor_pipeline_3_passes/ppi:384")
    add("3 × (memset rows, expand, XShmPutImage, XSync), 16 × area",
        "screen/raw/shm_memset_pipeline_3_passes/ppi:384")
    add("our repaint of Image1 (MIT-SHM)", "screen/repaint/image1")
    add("our painter alone (MIT-SHM)", "screen/repaint/painter")
    add("XShmPutImage + XSync", "screen/raw/shm_put_sync")
    add("FLTK fl_draw_image + flush + XSync", "screen/raw/fltk_draw_image_sync")
    for link, label in (("tcp", "TCP"), ("unix", "local socket, no MIT-SHM")):
        for ppi, area in ((96, "1 ×"), (384, "16 ×")):
            add(f'{label}: "Scan Lines" run, {area} area', f"remote/{link}/run/scan_lines/ppi:{ppi}")
            add(f"{label}: 3 × (fill rows, expand, XPutImage, XSync), {area} area",
                f"remote/{link}/raw/put_image_pipeline_3_passes/ppi:{ppi}")
            add(f"{label}: the same on a connection of its own, {area} area",
                f"remote/{link}/raw/put_image_pipeline_3_passes_own/ppi:{ppi}")
            add(f'{label}: a "Scan Lines" click after {CLICK_IDLE_MS} ms idle, {area} area',
                f"remote/{link}/click/scan_lines/ppi:{ppi}")
            add(f"{label}: 3 × (fill rows, expand, XPutImage, XSync) after the same idle, on a "
                f"connection of its own, {area} area",
                f"remote/{link}/raw/click/put_image_pipeline_3_passes_own/ppi:{ppi}")
        add(f"{label}: our repaint of Image1", f"remote/{link}/repaint/image1")
        add(f"{label}: XPutImage + XSync", f"remote/{link}/raw/put_image_sync")
    if startup:
        for program, label in STARTUP_PROGRAMS.items():
            if program not in startup:
                continue
            s = startup[program]
            rows.append((f"start-up to the complete first frame: {label}",
                         f"{s['frame'].median:.1f} ms", f"{s['frame'].fastest:.1f} ms",
                         f"{s['frame'].spread * 100:.0f} %"))
        for program, label in STARTUP_PROGRAMS.items():
            if program not in startup:
                continue
            s = startup[program]
            rows.append((f"peak memory there: {label}", f"{s['rss'].median:.2f} MiB",
                         f"{s['rss'].fastest:.2f} MiB", f"{s['rss'].spread * 100:.0f} %"))
        for program, label in STARTUP_PROGRAMS.items():
            if program in startup:
                rows.append((f"CPU time to the complete first frame: {label}",
                             f"{startup[program]['cpu'].median:.1f} ms", "", ""))
    return rows


def markdown(goals, references, missing):
    lines = ["| Goal | Compared | Limit | Ratio of medians | Ratio of fastest | Result |",
             "|---|---|---|---|---|---|"]
    for goal, what, limit, median, fastest, passed in goals:
        shown = (f"{median:.2f}", f"{fastest:.2f}") if isinstance(median, float) else (
            f"{median}", f"{fastest}")
        result = "info" if limit == "—" else "pass" if passed else "short"
        lines.append(f"| {goal} | {what} | {limit} | {shown[0]} | {shown[1]} | {result} |")
    for name in missing:
        lines.append(f"| — | {name} | — | — | — | not measured |")
    lines += ["", "| Behind the ratios | Median | Fastest | Spread |", "|---|---|---|---|"]
    lines += [f"| {what} | {median} | {fastest} | {spread} |"
              for what, median, fastest, spread in references]
    return "\n".join(lines)


def svg_plot(m):
    """Horizontal bars of nanoseconds per pixel (medians), on a logarithmic axis."""
    rows = [(label, m[name]["ns_per_item"].median) for name, label in PLOT_ROWS
            if name in m and m[name]["ns_per_item"] is not None]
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
           f'<text x="{left}" y="22" font-weight="bold">Cost per pixel, ns, median '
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


def load_average():
    try:
        with open("/proc/loadavg") as f:
            return " / ".join(f.read().split()[:3])
    except OSError:
        return "unknown"


def update_readme(table, loads, binary):
    with open(README) as readme:
        text = readme.read()
    if BEGIN_MARK not in text or END_MARK not in text:
        sys.exit("README.md has no performance markers; not touching it")
    head, rest = text.split(BEGIN_MARK, 1)
    _, tail = rest.split(END_MARK, 1)
    machine = f"{platform.machine()}, {os.cpu_count()} cores"
    block = (f"{BEGIN_MARK}\n{table}\n\nMeasured on {machine} under Xvfb by `benchmarks/goals.py "
             f"--binary {os.path.relpath(os.path.abspath(binary), ROOT)}`; "
             f"load average (1, 5, 15 min) before the runs: {loads}.\n\n"
             f"![Per-pixel cost](benchmarks/per_pixel_cost.svg)\n{END_MARK}")
    with open(README, "w") as readme:
        readme.write(head + block + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="path of rgb_benchmarks")
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds per repetition")
    parser.add_argument("--no-readme", action="store_true",
                        help="print only; leave README.md and the plot alone")
    arguments = parser.parse_args()

    loads = load_average()
    results = {"benchmarks": []}
    for extra in ([], ["--toolkit_link=unix"], ["--toolkit_link=tcp"]):
        results["benchmarks"] += run_suite(arguments.binary, arguments.repetitions,
                                           arguments.min_time, extra)["benchmarks"]
    per_process_results = {"benchmarks": []}
    for process in range(PROCESSES):
        for entry in run_suite(arguments.binary, arguments.repetitions, arguments.min_time,
                               [f"--benchmark_filter={PER_PROCESS_FILTER}"])["benchmarks"]:
            # Rounds are paired within a process only.
            entry["repetition_index"] = process * 1000 + entry.get("repetition_index", 0)
            per_process_results["benchmarks"].append(entry)
    m = summarise(results)
    startup = startup_summary(m)
    goals, missing = goal_rows(m, startup, summarise(per_process_results))
    table = markdown(goals, reference_rows(m, startup), missing)
    print(table)
    print(f"\nLoad average before the runs: {loads}", file=sys.stderr)
    if not arguments.no_readme:
        with open(PLOT, "w") as plot:
            plot.write(svg_plot(m))
        update_readme(table, loads, arguments.binary)
        print(f"\nWrote {os.path.relpath(PLOT, ROOT)} and the table in README.md", file=sys.stderr)
    return 0 if all(row[-1] for row in goals) and not missing else 1


if __name__ == "__main__":
    sys.exit(main())
