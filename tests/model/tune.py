"""Finds the parameters of the threshold cases in rockets.TUNED with the model.

Run it by hand after a change to the model or the cases and paste its output
into rockets.py.  Each case bisects one parameter until two values, a few
ulps apart, fall on either side of a threshold.
"""

import sys
import os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import model  # noqa: E402
import rockets  # noqa: E402


def bisect(lo, hi, above, rounds=80):
    """above(lo) differs from above(hi); returns the two ends after bisection."""
    a_lo = above(lo)
    assert a_lo != above(hi)
    for _ in range(rounds):
        mid = (lo + hi) / 2
        if mid in (lo, hi):
            break
        if above(mid) == a_lo:
            lo = mid
        else:
            hi = mid
    return lo, hi


def report_summary(text):
    return model.simulate(model.read_parameters(text.encode()), 0.001)


def best_apogee(text):
    notes = {}
    r = model.read_parameters(text.encode())
    try:
        model.apogee_chart(r, {"cd": 0.0, "Fe": 0.0}, notes)
    except ValueError:
        pass
    return notes["bestApogee"]


def main():
    out = []
    # flight times on either side of the label and tick boundaries
    for seconds, make, lo, hi in ((40, rockets.flight_of, 10.0, 15.0), (100, rockets.high_flight_of, 80.0, 100.0),
                                  (200, rockets.high_flight_of, 29.0, 31.0)):
        a, b = bisect(lo, hi, lambda d: report_summary(make(d)).flightTime > seconds)
        for d in (a, b):
            s = report_summary(make(d))
            out.append((make.__name__, d, "flight time %r" % s.flightTime))
    # the report flight's apogee on either side of 10000 m
    a, b = bisect(80.0, 100.0, lambda d: report_summary(rockets.high_flight_of(d)).hmax >= 10000)
    for d in (a, b):
        out.append(("high_flight_of", d, "hmax %r" % report_summary(rockets.high_flight_of(d)).hmax))
    # the sweep's best apogee on either side of 10000 m
    a, b = bisect(0.02, 0.05, lambda d: best_apogee(rockets.sweep_of(d)) >= 10000)
    for d in (a, b):
        out.append(("sweep_of", d, "bestApogee %r" % best_apogee(rockets.sweep_of(d))))
    for make, d, what in out:
        print("    (%r, %s, ...),  # %s" % (make, repr(d), what))


if __name__ == "__main__":
    main()
