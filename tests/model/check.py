"""Runs rkt on many rockets and compares its report and charts with the model.

  check.py --rkt PATH [--random N] [--seed S] [--no-fixed] [--jobs J] [--show]

rkt.out must match byte for byte; each chart must be a 640 x 480 GIF87a with
the 16 chart colours whose pixels match the model wherever no text is drawn.
Exit status 1 when any rocket differs.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import model  # noqa: E402
import rockets  # noqa: E402

from PIL import Image  # noqa: E402


MESSAGE = b"Parametricky soubor chybi nebo je chybny.\n"


def gif_header_problem(data):
    if data[:6] != b"GIF87a":
        return "signature %r" % data[:6]
    if data[6:10] != b"\x80\x02\xe0\x01":
        return "screen size bytes %s" % data[6:10].hex()
    if data[10:13] != b"\xb3\x00\x00":
        return "packed/background/aspect %s" % data[10:13].hex()
    table = bytes(c for rgb in model.PALETTE for c in rgb)
    if data[13:61] != table:
        return "colour table %s" % data[13:61].hex()
    return None


def compare_chart(path, chart):
    try:
        data = open(path, "rb").read()
    except OSError as e:
        return ["missing: %s" % e]
    problem = gif_header_problem(data)
    if problem:
        return [problem]
    im = Image.open(path)
    if im.size != (model.WIDTH, model.HEIGHT) or im.mode != "P":
        return ["size %r mode %s" % (im.size, im.mode)]
    got = im.tobytes()
    want, mask = chart.px, chart.mask
    bad = [i for i in range(len(want)) if got[i] != want[i] and not mask[i]]
    if not bad:
        return []
    out = ["%d pixels differ outside text" % len(bad)]
    for i in bad[:12]:
        out.append("  (%d, %d): rkt %d, model %d" % (i % model.WIDTH, i // model.WIDTH,
                                                     got[i], want[i]))
    return out


def first_difference(got, want):
    g, w = got.split(b"\n"), want.split(b"\n")
    for n, (a, b) in enumerate(zip(g, w)):
        if a != b:
            return "line %d:\n  rkt:   %r\n  model: %r" % (n + 1, a, b)
    return "length: rkt %d lines, model %d lines" % (len(g), len(w))


def check(case, rkt):
    """Returns (name, problems, notes)."""
    name, text = case
    data = text.encode() if isinstance(text, str) else text
    try:
        report, charts, notes = model.run(data)
    except model.Malformed:
        report, charts, notes = None, {}, {}
    problems = []
    with tempfile.TemporaryDirectory(prefix="rkt-model-") as d:
        with open(os.path.join(d, "rkt.par"), "wb") as f:
            f.write(data)
        env = dict(os.environ, RKT_DISPLAY="none")
        try:
            proc = subprocess.run([rkt], cwd=d, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  timeout=300)
        except subprocess.TimeoutExpired:
            return name, ["rkt timed out"], notes
        try:
            got = open(os.path.join(d, "rkt.out"), "rb").read()
        except OSError:
            got = None
        if report is None:
            if got is not None:
                problems.append("malformed file, yet rkt.out written")
            if proc.stderr != MESSAGE or proc.returncode != 0:
                problems.append("malformed file: status %d, stderr %r"
                                % (proc.returncode, proc.stderr))
            return name, problems, notes
        want = report.encode()
        if got is None:
            problems.append("rkt.out: missing")
        elif got != want:
            problems.append("rkt.out: " + first_difference(got, want))
        for fname, chart in charts.items():
            if chart is None:
                continue
            for p in compare_chart(os.path.join(d, fname), chart):
                problems.append("%s: %s" % (fname, p))
    return name, problems, notes


def corners(notes):
    """The corners of the charts that a rocket reached, for the summary line."""
    if not notes:
        return ["malformed file"]
    ft = notes["flightTime"]
    out = []
    if not notes["liftedOff"]:
        out.append("never lifts off")
    for limit in (40, 100, 200, 1000, 1800):
        if ft > limit:
            out.append("flight over %d s" % limit)
    if notes["hmax"] >= 10000:
        out.append("apogee in km")
    for label, bound in (("below 1", 1), ("below 5", 5)):
        if notes["maxThrust"] < bound:
            out.append("maxThrust " + label)
    if notes["maxThrust"] > 5000:
        out.append("maxThrust above 5000")
    if notes.get("bestApogee", 0) >= 10000:
        out.append("sweep apogee in km")
    if notes.get("first_pass_end") == "range":
        out.append("first pass %d masses rising" % notes["first_pass_runs"])
    if notes.get("second_pass_end") == "range" and notes.get("markers") == 100:
        out.append("101st mass of second pass dropped")
    if notes.get("second_pass_end") == "stop":
        out.append("second pass stopped")
    if notes.get("second_pass_above_best"):
        out.append("second pass above bestApogee")
    return out


def main(argv=None):
    ap = argparse.ArgumentParser()
    ap.add_argument("--rkt", required=True)
    ap.add_argument("--random", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--no-fixed", action="store_true")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--verbose", action="store_true",
                    help="print what the model found for every rocket")
    ap.add_argument("--show", action="store_true",
                    help="print the rocket file of every failing case")
    args = ap.parse_args(argv)
    args.rkt = os.path.abspath(args.rkt)

    cases = [] if args.no_fixed else rockets.fixed_cases() + rockets.dense_axes()
    cases += rockets.random_cases(args.seed, args.random)
    texts = dict(cases)
    # longest flights first keeps the pool busy to the end
    failed = 0
    seen = {}
    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(check, c, args.rkt) for c in cases]
        for fut in futures:
            name, problems, notes = fut.result()
            if name in rockets.CORNERS:
                field, limit, above = rockets.CORNERS[name]
                value = notes[field]
                side = value > limit if field == "flightTime" else value >= limit
                if side != above:
                    problems = problems + ["model: %s %r is no longer on its side of %r;"
                                           " run tune.py" % (field, value, limit)]
            for key in corners(notes):
                seen[key] = seen.get(key, 0) + 1
            if args.verbose:
                print("%-32s %s" % (name, " ".join(
                    "%s=%.6g" % (k, v) if isinstance(v, float) else "%s=%s" % (k, v)
                    for k, v in sorted(notes.items()))))
            if problems:
                failed += 1
                print("FAIL %s" % name)
                for p in problems:
                    print("  " + p)
                if args.show:
                    print("  --- rkt.par of %s ---" % name)
                    print("".join("  | " + ln + "\n" for ln in texts[name].splitlines()))
    print("%d rockets checked, %d differ" % (len(cases), failed))
    print("corners reached: " + "; ".join("%s %d" % kv for kv in sorted(seen.items())))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
