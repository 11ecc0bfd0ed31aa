#!/usr/bin/env python3
"""Runs the benchmark suite and writes the performance goals with their measured ratios.

The benchmark binary runs three times, each writing Google Benchmark's own JSON: once with the
toolkit on a local socket with MIT-SHM (everything), then with --toolkit_link=unix and
--toolkit_link=tcp (the remote rows only). Each ratio divides two benchmarks of the same run,
whose repetitions were interleaved, so load on the machine falls on both sides alike. Every
benchmark is summed up by the median of its repetitions, the fastest, and their spread
((slowest - fastest) / median); a goal is met when the ratio of the medians is within its limit,
and the ratio of the fastest repetitions is shown beside it. Start-up is one benchmark that
launches every program in turns: its repetitions are the launches. The per-pixel goal is also
counted in instructions: rgb_pixel_instructions under valgrind's callgrind, which counts without
noise.

Writes the table, with the plot of per-pixel cost across the peers (SVG), into
docs/performance.md between its markers, and the JSON it was built from into --results.
"""

import argparse
import html
import json
import math
import os
import platform
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPORT = os.path.join(ROOT, "docs", "performance.md")
PLOT = os.path.join(ROOT, "docs", "per_pixel_cost.svg")
BEGIN_MARK = "<!-- goal table: written by scripts/benchmark -->"
END_MARK = "<!-- end of goal table -->"
EXIT_SKIPPED = 77

# Per-pixel costs shown in the plot: benchmark name, label.
PLOT_ROWS = [
    ("run/scan_lines/ppi:96", "our \"Scan Lines\" run, per pixel, no repaints"),
    ("pixel/register_floor", "register floor: every check, no call, values in registers"),
    ("pixel/flat_loop", "flat loop: every check, no call, no layers"),
    ("pixel/dc_set_pixel", "our SetPixel on a device context"),
    ("pixel/bare_call", "bare call through a pointer"),
    ("pixel/call_floor", "call floor: the two calls, every check"),
    ("run/canvas_pixels/ppi:96", "our \"Canvas.Pixels\" run, per pixel, no repaints"),
    ("pixel/pixman_fill_1x1", "pixman 1 × 1 fill"),
    ("screen/pixel/xdrawpoint_pixmap", "XDrawPoint into a pixmap"),
    ("pixel/nearest_search_uncached", "nearest colour, all 256 entries, per call"),
]

# The idle gap before each click-like run (kClickIdleGap in suite.h).
CLICK_IDLE_MS = 250

# Densities and the areas they give, as the suite registers them.
AREAS = ((48, "0.25 ×"), (96, "1 ×"), (192, "4 ×"), (384, "16 ×"))

STARTUP = "screen/startup"
STARTUP_UTF8 = "screen/startup_utf8"  # the same launches with the children in C.UTF-8
STARTUP_PROGRAMS = {
    "ours": "the program",
    "bare_fltk": "bare FLTK window, display and character locale opened as the program does",
    "bare_fltk_toolkit_open": "bare FLTK window, display opened by show()",
    "xlib_xft": "Xlib + Xft window, same texts",
}


def run_suite(binary, repetitions, min_time, extra, results_dir, name):
    """Runs the binary; Google Benchmark's JSON output, kept as results_dir/name.json."""
    path = os.path.join(results_dir, f"{name}.json")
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
        if os.path.exists(path):
            os.unlink(path)
        return {"benchmarks": []}
    if finished.returncode != 0:
        sys.exit(f"the benchmark binary failed (exit {finished.returncode})")
    with open(path) as data:
        return json.load(data)


def count_instructions(binary, results_dir):
    """Instructions per pixel set of ours and of the call floor, by callgrind."""
    profile = os.path.join(results_dir, "pixel_instructions.callgrind")
    print("Running: valgrind --tool=callgrind " + binary, file=sys.stderr)
    finished = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
                               binary], capture_output=True, text=True)
    if finished.returncode != 0:
        sys.exit(f"rgb_pixel_instructions failed under callgrind:\n{finished.stderr}")
    pixels = int(re.search(r"pixels per run: (\d+)", finished.stdout).group(1))
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", profile],
                               capture_output=True, text=True, check=True).stdout
    counts = {}
    for function in ("CountedCanvasPixelsRun", "CountedCallFloorRun"):
        # The function's own line: "87,646,811 (54.16%)  file:...::Function(...) [binary]".
        line = re.search(r"^\s*([\d,]+) .*::" + function + r"\(.*\[", annotated, re.M)
        if line is None:
            sys.exit(f"callgrind counted no {function}")
        counts[function] = int(line.group(1).replace(",", "")) / pixels
    return {"ours": counts["CountedCanvasPixelsRun"],
            "call_floor": counts["CountedCallFloorRun"], "pixels": pixels}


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
    def __init__(self, m):
        self.m = m
        self.rows = []
        self.missing = []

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

    def beyond(self, slow, fast):
        """Per item, what `slow` costs beyond `fast`, round by round of the repetitions."""
        items = self.m[slow]["entries"][0]["pixels_per_run"]
        a, b = self.m[slow]["by_repetition"], self.m[fast]["by_repetition"]
        return Summary([1e9 * (a[i] - b[i]) / items for i in sorted(a.keys() & b.keys())])


def at_most(limit):
    return f"≤ {limit}", lambda r: r <= limit


def information():
    return "—", lambda r: True


def goal_rows(m, startup, instructions):
    g = Goals(m)

    # A "Canvas.Pixels" pixel set (the image's canvas asked for, the pixel set through it) against
    # the call floor: in instructions, in the suite by the clock, and from outside.
    if instructions is None:
        g.missing.append("rgb_pixel_instructions under callgrind")
    else:
        text, test = at_most(1.25)
        ours, floor = instructions["ours"], instructions["call_floor"]
        g.rows.append(("per pixel", '"Canvas.Pixels" pixel set ÷ call floor, instructions '
                       "(callgrind)", text, ours / floor, ours / floor, test(ours / floor)))
    if g.have("run/canvas_pixels/ppi:96", "pixel/call_floor"):
        text, test = at_most(1.25)
        g.ratio("per pixel", '"Canvas.Pixels" run without repaints, per pixel set ÷ call floor '
                "(the same two calls at every pixel, every check), by the clock", text, test,
                g.per_item("run/canvas_pixels/ppi:96"), g.per_item("pixel/call_floor"))
    canvas_run, scan_run = "screen/run/canvas_pixels/ppi:384", "screen/run/scan_lines/ppi:384"
    floor_run = "screen/raw/shm_call_floor_pipeline_3_passes/ppi:384"
    memset_run = "screen/raw/shm_memset_pipeline_3_passes/ppi:384"
    if g.have(canvas_run, scan_run, floor_run, memset_run):
        text, test = at_most(1.25)
        g.ratio("per pixel", 'from outside: ("Canvas.Pixels" run − "Scan Lines" run) per pixel set '
                "÷ (the call floor's rows − memset rows, each expanded, put with XShmPutImage and "
                "synced) per pixel set, 16 × area, differences within one round", text, test,
                g.beyond(canvas_run, scan_run), g.beyond(floor_run, memset_run))
    for name, label in (("pixel/register_floor", "the register floor (every check, no call, "
                         "values held in registers)"),
                        ("pixel/flat_loop", "the flat loop (every check, no call, no layers)"),
                        ("pixel/pixman_fill_1x1", "pixman's 1 × 1 fill")):
        if g.have("run/canvas_pixels/ppi:96", name):
            text, test = information()
            g.ratio("(per pixel)", f'"Canvas.Pixels" run without repaints, per pixel set ÷ {label}, '
                    "for information", text, test, g.per_item("run/canvas_pixels/ppi:96"),
                    g.per_item(name))

    # The contrast the program shows: one platform call per pixel against plain row writes.
    for ppi, area in AREAS[1:]:
        canvas, scan = f"screen/run/canvas_pixels/ppi:{ppi}", f"screen/run/scan_lines/ppi:{ppi}"
        if g.have(canvas, scan):
            text, test = information()
            g.ratio("contrast", f'"Canvas.Pixels" run ÷ "Scan Lines" run, {area} area, repaints '
                    "included", text, test, g.seconds(canvas), g.seconds(scan))
    for ppi, area in ((96, "1 ×"), (384, "16 ×")):
        canvas, scan = f"screen/click/canvas_pixels/ppi:{ppi}", f"screen/click/scan_lines/ppi:{ppi}"
        if g.have(canvas, scan):
            text, test = information()
            g.ratio("contrast", f'a "Canvas.Pixels" click ÷ a "Scan Lines" click, each after '
                    f"{CLICK_IDLE_MS} ms idle, {area} area, repaints included", text, test,
                    g.seconds(canvas), g.seconds(scan))

    # "Scan Lines" on the local screen, at each area.
    for ppi, area in AREAS:
        run, floor = f"screen/run/scan_lines/ppi:{ppi}", f"screen/raw/shm_fill32_3_passes/ppi:{ppi}"
        if g.have(run, floor):
            text, test = at_most(1.25)
            g.ratio("scan lines", f'"Scan Lines" run ÷ 3 × (32-bit fill straight into the shared '
                    f"image, XShmPutImage, XSync), {area} area", text, test, g.seconds(run),
                    g.seconds(floor))
    run = "screen/run/scan_lines/ppi:96"
    if g.have(run, "screen/raw/shm_pipeline_3_passes"):
        text, test = at_most(1.3)
        g.ratio("scan lines", '"Scan Lines" run ÷ 3 × (fill rows, expand, XShmPutImage, XSync), '
                "1 × area", text, test, g.seconds(run), g.seconds("screen/raw/shm_pipeline_3_passes"))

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

    # Start-up.
    if startup is None or "ours" not in startup:
        g.missing.append(STARTUP)
    else:
        ours = startup["ours"]
        if "bare_fltk" in startup:
            text, test = at_most(1.0)
            g.ratio("start-up", "complete first frame ÷ bare FLTK window opening the display as "
                    "the program does (user's LC_CTYPE, input method of that locale), the "
                    "platform's libraries loaded", text, test, ours["frame"],
                    startup["bare_fltk"]["frame"])
        if "xlib_xft" in startup:
            text, test = information()
            g.ratio("(start-up)", "complete first frame ÷ Xlib + Xft window drawing the same texts, "
                    "for information", text, test, ours["frame"], startup["xlib_xft"]["frame"])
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


def reference_rows(m, startup, instructions):
    """Medians, fastest and spread behind the ratios."""
    rows = []
    if instructions is not None:
        for key, label in (("ours", '"Canvas.Pixels" pixel set'), ("call_floor", "call floor")):
            rows.append((f"{label}, instructions per pixel set (callgrind)",
                         f"{instructions[key]:.1f}", "", ""))

    def add(label, name, per_item=False):
        if name not in m:
            return
        s = m[name]["ns_per_item"] if per_item else m[name]["seconds"]
        if per_item:
            fmt = lambda v: f"{v:.2f} ns"
        else:
            fmt = lambda v: f"{v * 1e3:.3f} ms"
        rows.append((label, fmt(s.median), fmt(s.fastest), f"{s.spread * 100:.0f} %"))

    add('"Canvas.Pixels" run without repaints, per pixel set', "run/canvas_pixels/ppi:96", True)
    add("call floor, per pixel set", "pixel/call_floor", True)
    add("our SetPixel on a device context, per pixel", "pixel/dc_set_pixel", True)
    add("register floor, per pixel", "pixel/register_floor", True)
    add("flat loop, per pixel", "pixel/flat_loop", True)
    add("bare call through a pointer, per pixel", "pixel/bare_call", True)
    add("pixman 1 × 1 fill, per pixel", "pixel/pixman_fill_1x1", True)
    add("our expand 8 → 32 bits, per pixel", "raw/expand_ours", True)
    add("our expand, portable kernel, per pixel", "raw/expand_ours_portable", True)
    add("plain expand loop, per pixel", "raw/expand_8_to_32", True)
    add("32-bit fill (memory speed), per pixel", "raw/fill_32", True)
    for ppi, area in AREAS:
        add(f'"Scan Lines" run, {area} area', f"screen/run/scan_lines/ppi:{ppi}")
    for ppi, area in AREAS:
        add(f'"Canvas.Pixels" run, {area} area', f"screen/run/canvas_pixels/ppi:{ppi}")
    for ppi, area in ((96, "1 ×"), (384, "16 ×")):
        for name, label in (("canvas_pixels", "Canvas.Pixels"), ("scan_lines", "Scan Lines")):
            add(f'a "{label}" click after {CLICK_IDLE_MS} ms idle, {area} area',
                f"screen/click/{name}/ppi:{ppi}")
    for ppi, area in AREAS:
        add(f"3 × (32-bit fill into the shared image, XShmPutImage, XSync), {area} area",
            f"screen/raw/shm_fill32_3_passes/ppi:{ppi}")
    add("3 × (fill rows, expand, XShmPutImage, XSync)", "screen/raw/shm_pipeline_3_passes")
    add("3 × (the call floor's rows, expand, XShmPutImage, XSync), 16 × area",
        "screen/raw/shm_call_floor_pipeline_3_passes/ppi:384")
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


def update_report(table, loads, binary):
    with open(REPORT) as report:
        text = report.read()
    if BEGIN_MARK not in text or END_MARK not in text:
        sys.exit(f"{os.path.relpath(REPORT, ROOT)} has no goal-table markers; not touching it")
    head, rest = text.split(BEGIN_MARK, 1)
    _, tail = rest.split(END_MARK, 1)
    machine = f"{platform.machine()}, {os.cpu_count()} cores"
    block = (f"{BEGIN_MARK}\n{table}\n\nMeasured on {machine} under Xvfb by `benchmarks/goals.py "
             f"--binary {os.path.relpath(os.path.abspath(binary), ROOT)}`; "
             f"load average (1, 5, 15 min) before the runs: {loads}.\n\n"
             f"![Per-pixel cost]({os.path.basename(PLOT)})\n{END_MARK}")
    with open(REPORT, "w") as report:
        report.write(head + block + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="path of rgb_benchmarks")
    parser.add_argument("--instructions", help="path of rgb_pixel_instructions (default: beside "
                        "--binary)")
    parser.add_argument("--results", help="folder for the JSON and the callgrind profile "
                        "(default: benchmark-results beside --binary)")
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds per repetition")
    parser.add_argument("--no-report", action="store_true",
                        help="print only; leave docs/performance.md and the plot alone")
    arguments = parser.parse_args()
    binary_dir = os.path.dirname(os.path.abspath(arguments.binary))
    results_dir = arguments.results or os.path.join(binary_dir, "benchmark-results")
    os.makedirs(results_dir, exist_ok=True)

    loads = load_average()
    results = {"benchmarks": []}
    for extra, name in (([], "local"), (["--toolkit_link=unix"], "unix"),
                        (["--toolkit_link=tcp"], "tcp")):
        results["benchmarks"] += run_suite(arguments.binary, arguments.repetitions,
                                           arguments.min_time, extra, results_dir,
                                           name)["benchmarks"]
    instructions = count_instructions(
        arguments.instructions or os.path.join(binary_dir, "rgb_pixel_instructions"), results_dir)
    m = summarise(results)
    startup = startup_summary(m)
    goals, missing = goal_rows(m, startup, instructions)
    table = markdown(goals, reference_rows(m, startup, instructions), missing)
    print(table)
    print(f"\nLoad average before the runs: {loads}", file=sys.stderr)
    if not arguments.no_report:
        with open(PLOT, "w") as plot:
            plot.write(svg_plot(m))
        update_report(table, loads, arguments.binary)
        print(f"\nWrote {os.path.relpath(PLOT, ROOT)} and the table in "
              f"{os.path.relpath(REPORT, ROOT)}; the results are in {results_dir}", file=sys.stderr)
    return 0 if all(row[-1] for row in goals) and not missing else 1


if __name__ == "__main__":
    sys.exit(main())
