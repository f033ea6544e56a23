"""Rocket files for the cross-check: fixed cases and random ones from a seed."""

import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "rkt.par")
MOTOR = os.path.join(HERE, "..", "..", "examples", "example-motor.eng")


def motor_file_curve():
    """The thrust rows of the example motor file (its header line skipped)."""
    rows = []
    header = True
    for line in open(MOTOR):
        if line.startswith(";") or not line.strip():
            continue
        if header:
            header = False
            continue
        rows.append(tuple(float(x) for x in line.split()[:2]))
    return rows


def par(area, launch, prop, site, drag, thrust, rnd=None):
    """The text of an rkt.par.  drag and thrust are lists of (x, y) rows.
    With rnd the layout varies: comments, empty lines, units, CRLF."""
    def num(x):
        return repr(float(x))

    lines = []

    def extra():
        if rnd is not None and rnd.random() < 0.15:
            lines.append(rnd.choice(["", "# note", "   ", "#\t tab comment"]))

    extra()
    lines.append(num(area) + (" m2" if rnd and rnd.random() < 0.3 else ""))
    extra()
    lines.append(num(launch) + (" kg" if rnd and rnd.random() < 0.3 else ""))
    lines.append(num(prop))
    lines.append(num(site))
    extra()
    lines.append("%d" % len(drag))
    for m, c in drag:
        lines.append("%s  %s" % (num(m), num(c)))
        extra()
    lines.append("%d" % len(thrust))
    for t, f in thrust:
        lines.append("%s\t%s" % (num(t), num(f)) if rnd and rnd.random() < 0.2
                     else "%s %s" % (num(t), num(f)))
        extra()
    end = "\r\n" if rnd is not None and rnd.random() < 0.1 else "\n"
    return end.join(lines) + end


def thrust_curve(rnd, rows, burn, impulse, start=0.0):
    """A rising-time curve from start to burn with the given area under it;
    now and then with a stretch of no thrust inside."""
    rows = max(rows, 2)
    inner = sorted(round(rnd.uniform(start, burn), 4) for _ in range(rows - 2))
    times = [start] + inner + [burn]
    for i in range(1, len(times)):
        if times[i] <= times[i - 1]:
            times[i] = times[i - 1] + 1e-3
    burn = times[-1]
    peak_at = rnd.uniform(0.05, 0.5) * burn
    shape = []
    for t in times:
        if t <= peak_at:
            f = 0.2 + 0.8 * t / peak_at
        else:
            f = rnd.uniform(0.4, 0.7) + 0.3 * (burn - t) / burn
        shape.append(f)
    shape[0] = 0.0 if rnd.random() < 0.7 else shape[0] * 0.5
    shape[-1] = 0.0 if rnd.random() < 0.8 else shape[-1]
    if rows > 4 and rnd.random() < 0.15:
        gap = rnd.randint(1, rows - 3)
        shape[gap] = shape[gap + 1] = 0.0
    area = sum((shape[i] + shape[i - 1]) / 2 * (times[i] - times[i - 1])
               for i in range(1, len(times)))
    if area <= 0:
        shape[-1] = 1.0
        area = (times[-1] - times[-2]) / 2
    k = impulse / area
    return [(t, round(f * k, 3)) for t, f in zip(times, shape)]


def drag_table(rnd, rows):
    if rows == 1:
        return [(rnd.choice([0.0, 0.5, 1.0]), round(rnd.uniform(0.3, 0.9), 3))]
    mach = [0.0]
    for _ in range(rows - 1):
        mach.append(round(mach[-1] + rnd.uniform(0.1, 1.0), 3))
    base = rnd.uniform(0.3, 0.8)
    rows_out = []
    for m in mach:
        bump = 0.5 * math.exp(-((m - 1.05) / 0.25) ** 2)
        rows_out.append((m, round(base * (1 + bump) * rnd.uniform(0.9, 1.1), 3)))
    return rows_out


def random_rocket(rnd, big=False):
    if big:
        prop = math.exp(rnd.uniform(math.log(0.5), math.log(40)))
        dry = prop * rnd.uniform(0.4, 3)
        isp = rnd.uniform(180, 250)
        burn = rnd.uniform(2, 15)
        diameter = rnd.uniform(0.05, 0.25)
    else:
        prop = math.exp(rnd.uniform(math.log(0.002), math.log(1.5)))
        dry = prop * rnd.uniform(1.2, 15)
        isp = rnd.uniform(70, 220)
        burn = rnd.uniform(0.2, 5)
        diameter = rnd.uniform(0.012, 0.15)
    launch = round(prop + dry, 5)
    prop = round(prop, 5)
    impulse = prop * isp * 9.81
    rows = rnd.randint(2, 40)
    start = 0.02 if rnd.random() < 0.05 else 0.0
    curve = thrust_curve(rnd, rows, burn, impulse, start)
    peak = max(f for _, f in curve)
    need = launch * 9.81 * rnd.uniform(1.5, 8)
    if peak < need:
        curve = [(t, round(f * need / peak, 3)) for t, f in curve]
    drag = drag_table(rnd, 1 if rnd.random() < 0.4 else rnd.randint(2, 8))
    area = round(math.pi * diameter * diameter / 4, 7)
    site = round(rnd.choice([0.0, rnd.uniform(0, 2500), rnd.uniform(-300, 0)]), 1)
    if rnd.random() < 0.2:
        # unusual but inside the model
        odd = rnd.randrange(5)
        if odd == 0:
            # a thrust curve that dips below 0 at its end
            curve[-1] = (curve[-1][0], -round(rnd.uniform(0.1, 0.5) * peak, 3))
        elif odd == 1:
            # the curve begins before ignition
            shift = round(rnd.uniform(0.01, 0.5), 3)
            curve = [(round(t - shift, 4), f) for t, f in curve]
            if curve[-1][0] <= 0:
                curve.append((curve[-1][0] + 1.0, 0.0))
        elif odd == 2:
            # a launch site high up, above one or both atmosphere breaks
            site = round(rnd.uniform(8000, 14000), 1)
        elif odd == 3:
            # hardly any mass besides the propellant
            launch = prop * rnd.uniform(1.0001, 1.05)
        else:
            # a drag coefficient of 0 somewhere
            drag[-1] = (drag[-1][0], 0.0)
    return par(area, launch, prop, site, drag, curve, rnd)


def simple(area, launch, prop, drag, curve, site=0.0):
    return par(area, launch, prop, site, drag, curve)


def fixed_cases():
    """Named cases that aim at particular corners of the report and charts."""
    cases = [("example", open(EXAMPLE).read())]
    one = [(0.0, 0.5)]
    table = [(0.0, 0.45), (0.8, 0.5), (1.1, 0.75), (2.0, 0.55), (4.0, 0.4)]
    # a rocket that never lifts off: only its report is compared
    cases.append(("never-lifts", simple(4.5e-4, 10.0, 0.01, one,
                                        [(0, 0), (0.2, 14), (0.9, 6), (1.4, 0)])))
    # tiny thrusts: the force labels step 0.1 N and 0.5 N
    cases.append(("thrust-below-1", simple(1e-4, 0.012, 0.002, one,
                                           [(0, 0), (0.1, 0.9), (1.5, 0.4), (2.0, 0)])))
    cases.append(("thrust-below-5", simple(2e-4, 0.05, 0.006, one,
                                           [(0, 0), (0.1, 4.5), (1.2, 2.0), (1.6, 0)])))
    # one-row curve never produces thrust; the first time above 0
    cases.append(("late-start", simple(4.5e-4, 0.09, 0.01, table,
                                       [(0.05, 0), (0.2, 14), (0.9, 6), (1.4, 0)])))
    # last thrust not 0: thrust ends at burnTime all the same
    cases.append(("open-end", simple(4.5e-4, 0.09, 0.01, one,
                                     [(0, 0), (0.2, 14), (0.9, 6), (1.4, 5)])))
    # supersonic with the one-row model and with a table
    cases.append(("supersonic-one-row", simple(0.0008, 1.5, 0.6, [(0.0, 0.4)],
                                               [(0, 0), (0.1, 900), (1.5, 700), (1.8, 0)])))
    # high thrust, above 5000 N, apogee in km
    cases.append(("thrust-above-5000", simple(0.008, 60.0, 25.0, table,
                                              [(0, 0), (0.2, 8000), (5.0, 6500), (6.0, 0)])))
    # maxMass of exactly 10 kg and of 9.99 kg
    cases.append(("maxmass-10", simple(0.003, 3.0, 1.0, table,
                                       [(0, 0), (0.1, 600), (3.0, 500), (3.5, 0)])))
    cases.append(("maxmass-9.99", simple(0.003, 3.0, 0.999, table,
                                         [(0, 0), (0.1, 600), (3.0, 500), (3.5, 0)])))
    # the sweep's apogee rises over the whole range; with 0.007 kg the 21st
    # mass of the first pass ends a hair above maxMass, with 0.003 kg the
    # 101st of the second pass does not
    for prop in (0.002, 0.007, 0.003):
        cases.append(("sweep-rising-%r" % prop,
                      simple(prop, 3 * prop, prop, [(0.0, 0.75)],
                             [(0, 0), (0.05, prop * 4000), (0.3, prop * 3000), (0.4, 0)])))
    # thousands of kilometres: still falling at the 1800 s limit, altitudes
    # wider than their column
    cases.append(("flight-over-400s", simple(0.003, 50.0, 40.0, TABLE, motor(15000, 7))))
    cases.append(("time-limit", simple(0.002, 110.0, 100.0, TABLE, motor(60000, 10))))
    # the example motor's curve as the motor file gives it, from 0.02 s, and
    # with a first row at 0 s
    curve = motor_file_curve()
    cases.append(("motor-file", simple(4.5e-4, 0.0762, 0.0115, one, curve)))
    cases.append(("motor-file-from-0", simple(4.5e-4, 0.0762, 0.0115, table, [(0, 0)] + curve)))
    cases.append(("hot-rod", simple(0.0005, 0.4, 0.1, [(0.0, 0.35)],
                                    [(0, 0), (0.05, 3000), (0.2, 2500), (0.3, 0)])))
    cases.append(("one-row-thrust", simple(4.5e-4, 0.09, 0.01, table, [(1.0, 14)])))
    cases.extend(reader_cases())
    cases.extend(tuned_cases())
    return cases


TABLE = [(0.0, 0.45), (0.8, 0.5), (1.1, 0.75), (2.0, 0.55), (4.0, 0.4)]


def motor(force, burn):
    return [(0, 0), (0.2, force), (burn * 0.8, force * 0.9), (burn, 0)]


def flight_of(dry):
    """A rocket whose flight time grows as its dry mass falls."""
    return simple(0.004, 2 + dry, 2, TABLE, motor(700, 6))


def high_flight_of(dry):
    return simple(0.005, 30 + dry, 30, TABLE, motor(10000, 7))


def sweep_of(area):
    """The sweep depends on the propellant, not the launch mass: vary the area."""
    return simple(area, 40, 30, TABLE, motor(10000, 7))


# Parameters found by tune.py: each pair puts a value just on either side of
# a threshold of the charts.
TUNED = [
    ('flight_of', 14.869970155678491, "flightTime", 40, True),  # 40.000999999997475
    ('flight_of', 14.869970155678493, "flightTime", 40, False),  # 39.99999999999748
    ('high_flight_of', 91.3293385799009, "flightTime", 100, True),  # 100.00000000011343
    ('high_flight_of', 91.32933857990092, "flightTime", 100, False),  # 99.99900000011343
    ('high_flight_of', 29.79281859880064, "flightTime", 200, True),  # 200.00000000059092
    ('high_flight_of', 29.792818598800643, "flightTime", 200, False),  # 199.9990000005909
    ('high_flight_of', 99.76030987045017, "hmax", 10000, True),  # 10000.000000000005
    ('high_flight_of', 99.76030987045019, "hmax", 10000, False),  # 9999.999999999998
    ('sweep_of', 0.02883612969814221, "bestApogee", 10000, True),  # 10000.000000000002
    ('sweep_of', 0.028836129698142213, "bestApogee", 10000, False),  # 9999.999999999995
]

# What each tuned case is meant to show: the value, the threshold, and
# whether the value lies above it (flight times) or at or above it (apogees).
CORNERS = {}


def tuned_cases():
    out = []
    for name, value, field, limit, above in TUNED:
        case = "%s-%r" % (name, value)
        CORNERS[case] = (field, limit, above)
        out.append((case, globals()[name](value)))
    return out


def reader_cases():
    """The example rocket written in the ways the reader has to cope with."""
    ex = open(EXAMPLE).read()
    long_blank = "4.5e-4" + " " * 300 + "\n"
    cases = [
        ("reader-syntax", "\t +4.5E-4 m2\n  .09kg\n1e-2\n 250.\n"
                          "3.7 rows\n0 .6\n\n# c\n0.8\t0.65\n1.2e0  9e-1 x\n"
                          "4.5\n0 0\n0.2 14\n0.9 6\n1.4 0\ntrailing garbage\n"),
        ("reader-crlf", ex.replace("\n", "\r\n")),
        ("reader-no-last-newline", ex.rstrip("\n")),
        ("reader-254-line", "0.00045" + " " * 246 + "\n" + ex.split("\n", 2)[2]),
        ("reader-long-blank", "# model rocket\n" + long_blank + ex.split("\n", 2)[2]),
        ("reader-long-comment-blank", "#" + "x" * 253 + " " * 100 + "\n" + ex),
        # malformed ones: the rest of a long comment is a line of its own
        ("reader-long-comment-text", "#" + "x" * 260 + "\n" + ex),
        ("reader-comma", ex.replace("0.8  0.65", "0.8, 0.65")),
        ("reader-short-curve", ex.replace("\n4\n", "\n5\n")),
        ("reader-indented-comment", " " + ex),
        ("reader-tab-line", ex.replace("\n\n", "\n \t\n")),
        ("reader-zero-rows", ex.replace("\n3\n", "\n0.9\n")),
    ]
    return cases


def dense_axes():
    """Rockets whose value or mass axes carry more labels than they have
    pixel rows or columns, so that many labels share a row."""
    curve = [(0, 0), (0.5, 600000), (60, 550000), (70, 0)]
    return [
        # a 600 kN motor: force labels every 1000 N up to 600000 N
        ("thrust-600kN", simple(0.8, 30000.0, 20000.0, TABLE, curve)),
        # 6000 kg of propellant: mass labels every 100 kg up to 55800 kg
        ("propellant-6000kg", simple(0.5, 9000.0, 6000.0, TABLE,
                                     [(0, 0), (0.5, 200000), (60, 180000), (70, 0)])),
        # 25 mg of dry mass: 9954452 m/s2 at burnout, labels every 100 m/s2
        ("dry-mass-25mg", simple(0.0147765, 0.016875364863025592, 0.01685,
                                 [(0.0, 0.664), (0.967, 0.908), (1.254, 0.79), (1.738, 0.7),
                                  (2.321, 0.701), (3.004, 0.622), (3.837, 0.69)],
                                 [(0.0, 0.0), (0.0196, 2.528), (0.0961, 3.985), (0.1958, 5.884),
                                  (0.3952, 9.681), (0.4274, 10.294), (0.5276, 7.837),
                                  (0.5692, 9.414), (0.5757, 9.222), (0.9806, 8.938),
                                  (0.9971, 9.426), (1.2007, 8.587), (1.2609, 6.11),
                                  (1.4792, 7.869), (1.5584, 5.698), (1.6478, 6.682),
                                  (1.6562, 8.252), (2.2231, 5.075), (2.2324, 7.613),
                                  (2.2761, 6.738), (2.3128, 5.14), (2.4683, 7.281),
                                  (2.640901640013852, 5.506)])),
    ]


def random_cases(seed, count):
    rnd = random.Random(seed)
    out = []
    for i in range(count):
        big = rnd.random() < 0.15
        out.append(("random-%d-%d" % (seed, i), random_rocket(rnd, big)))
    return out
