"""Independent model of rkt: parameter file, flight, report and the three charts.

Everything is plain Python floats (IEEE doubles) with the operations in the
order the program performs them.  Charts are 640 x 480 arrays of colour
indices; every text drawn is recorded as a rectangle in a mask instead of
being rendered, so a comparison skips those pixels.
"""

import math
import re
from fractions import Fraction

WIDTH, HEIGHT = 640, 480

BLACK, DARK_GREEN, DARK_RED, DARK_YELLOW, GREY = 0, 2, 4, 6, 7
BLUE, GREEN, RED, YELLOW, WHITE = 9, 10, 12, 14, 15

PALETTE = [
    (0, 0, 0), (0, 0, 160), (0, 160, 0), (0, 160, 160),
    (160, 0, 0), (160, 0, 160), (160, 160, 0), (160, 160, 160),
    (96, 96, 96), (0, 0, 255), (0, 255, 0), (0, 255, 255),
    (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255),
]


class Malformed(Exception):
    pass


# ---------------------------------------------------------------- reading

_FLOAT = re.compile(
    rb"[ \t\n\v\f\r]*([+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?"
    rb"|(?i:inf(?:inity)?|nan)))")
_INT = re.compile(rb"[ \t\n\v\f\r]*([+-]?\d+)")


def _scan_doubles(line, count):
    """sscanf with count %lf conversions separated by white space."""
    values = []
    pos = 0
    for _ in range(count):
        m = _FLOAT.match(line, pos)
        if not m:
            break
        values.append(float(m.group(1)))
        pos = m.end()
    return values


def _lines(data):
    """fgets(buf, 255, f): at most 254 bytes, the line end included if it fits."""
    pos = 0
    while pos < len(data):
        end = data.find(b"\n", pos, pos + 254)
        end = pos + 254 if end < 0 else end + 1
        end = min(end, len(data))
        yield data[pos:end]
        pos = end


def _significant(lines):
    for line in lines:
        if line[:1] == b"#":
            continue
        line = line.rstrip(b"\r\n ")
        if line:
            yield line
    # the file ended before a significant line
    while True:
        raise Malformed("end of file")


class Rocket:
    pass


def read_parameters(data):
    """Returns a Rocket, or raises Malformed."""
    lines = _significant(_lines(data))
    r = Rocket()
    scalars = []
    for _ in range(5):
        v = _scan_doubles(next(lines), 1)
        if len(v) < 1:
            raise Malformed("scalar")
        scalars.append(v[0])
    r.referenceArea, r.launchMass, r.propellantMass, r.siteAltitude = scalars[:4]
    n = int(scalars[4])  # truncation toward zero
    if not 1 <= n <= 8191:
        raise Malformed("drag rows")
    r.mach, r.cdv = [], []
    for _ in range(n):
        v = _scan_doubles(next(lines), 2)
        if len(v) < 2:
            raise Malformed("drag row")
        r.mach.append(v[0])
        r.cdv.append(v[1])
    m = _INT.match(next(lines))
    if not m:
        raise Malformed("thrust count")
    k = int(m.group(1))
    if not 1 <= k <= 8191:
        raise Malformed("thrust rows")
    r.times, r.thrusts = [], []
    for _ in range(k):
        v = _scan_doubles(next(lines), 2)
        if len(v) < 2:
            raise Malformed("thrust row")
        r.times.append(v[0])
        r.thrusts.append(v[1])
    r.maxThrust = 0.0
    for f in r.thrusts:
        if f > r.maxThrust:
            r.maxThrust = f
    r.burnTime = r.times[-1]
    return r


# ---------------------------------------------------------------- flight

class Summary:
    pass


def simulate(r, dt, observer=None, state=None):
    """One flight.  observer(t, Fg, Fe, Fa, F, a, v, h) is called once per
    step; state carries cd and Fe from one flight to the next."""
    if state is None:
        state = {"cd": 0.0, "Fe": 0.0}
    S = r.referenceArea
    L = r.launchMass
    pm = r.propellantMass
    site = r.siteAltitude
    X, C = r.mach, r.cdv
    nd = len(X)
    T, P = r.times, r.thrusts
    nt = len(T)
    burn = r.burnTime
    tlast = T[-1]
    sqrt, pw, ex = math.sqrt, math.pow, math.exp
    cd = state["cd"]
    Fe = state["Fe"]
    if nd == 1:
        cd0 = C[0]
        hi = 1.67 * cd0
        lo = 1.33 * cd0

    t = h = v = 0.0
    amax = tA = Pmax = tP = vmax = tV = hmax = tH = 0.0
    Ic = E = gI = gE = aI = aE = 0.0
    lifted = False
    while h >= 0:
        ds = dt * v
        H = site + h
        if H < 0:
            H = 0.0
        c = 340 - (40 * H) / 10000 if H < 10000 else 300.0
        x = abs(v) / c
        if nd == 1:
            if x < 0.99:
                cd = cd0 / sqrt(1 - x * x)
            elif x <= 1.01:
                cd = hi
            else:
                cd = cd0 / sqrt((x * x - 1) / 9)
            if cd > hi:
                cd = hi
            if x > 1 and cd < lo:
                cd = lo
        elif x >= X[nd - 1]:
            cd = C[nd - 1]
        else:
            for k in range(1, nd):
                if X[k - 1] <= x and x <= X[k]:
                    cd = (C[k] - C[k - 1]) * (x - X[k - 1]) / (X[k] - X[k - 1]) + C[k - 1]
                    break
        if t <= 0:
            Fe = 0.0
        elif t >= burn:
            Fe = 0.0
        else:
            for k in range(1, nt):
                if T[k - 1] <= t and t <= T[k]:
                    Fe = (P[k] - P[k - 1]) * (t - T[k - 1]) / (T[k] - T[k - 1]) + P[k - 1]
                    break
        Ic = Fe * dt + Ic
        E = Fe * ds + E
        if t <= 0:
            left = pm
        elif t >= burn:
            left = 0.0
        else:
            left = pm - (pm * t) / tlast
        m = left + (L - pm)
        if H <= 11000:
            rho = pw(1 - 2.2558e-05 * H, 4.2556) * 1.225
        else:
            rho = ex((H - 11000) * (-0.0001576884144)) * 0.36394
        Fg = -m * 9.81
        Fa = 0.5 * S * cd * rho * v * v
        if v > 0:
            Fa = -Fa
            gI = Fg * dt + gI
            gE = Fg * ds + gE
            aI = Fa * dt + aI
            aE = Fa * ds + aE
        F = (Fe + Fg) + Fa
        if not lifted:
            if F < 0:
                F = 0.0
            else:
                lifted = True
        a = F / m
        if a > amax:
            amax, tA = a, t
        pwr = Fe * v
        if pwr > Pmax:
            Pmax, tP = pwr, t
        if observer is not None:
            observer(t, Fg, Fe, Fa, F, a, v, h)
        t = dt + t
        v = a * dt + v
        if v > vmax:
            vmax, tV = v, t
        h = v * dt + h
        if h > hmax:
            hmax, tH = h, t
        if t > 1800:
            break
        if not lifted and t > burn:
            break
    state["cd"], state["Fe"] = cd, Fe
    s = Summary()
    s.amax, s.tAmax, s.Pmax, s.tPmax = amax, tA, Pmax, tP
    s.vmax, s.tVmax, s.hmax, s.tHmax = vmax, tV, hmax, tH
    s.Ic, s.E = Ic, E
    s.gravityImpulseLoss, s.gravityEnergyLoss = gI, gE
    s.aeroImpulseLoss, s.aeroEnergyLoss = aI, aE
    s.flightTime, s.impactVelocity = t, v
    s.Isp = Ic / (pm * 9.81) if pm != 0 else 0.0
    s.liftedOff = lifted
    return s


# ---------------------------------------------------------------- report

ROW = "%6.1f%9.2f%9.2f%9.2f%9.2f%8.2f%9.2f%9.2f\n"


def whole_ms(t):
    """Whole milliseconds of the exact product t * 1000."""
    p = t * 1000
    ms = int(p)
    if p == ms and Fraction(t) * 1000 < ms:
        ms -= 1
    return ms


def write_report(r, state):
    out = ["%6s%9s%9s%9s%9s%8s%9s%9s\n" % (
        "t[s]", "Fg[N]", "Fe[N]", "Fa[N]", "F[N]", "a[m/s2]", "v[m/s]", "h[m]")]

    def row(t, Fg, Fe, Fa, F, a, v, h):
        ms = whole_ms(t)
        if (Fe > 0 and ms % 100 == 0) or ms % 1000 == 0:
            out.append(ROW % (t, Fg, Fe, Fa, F, a, v, h))

    s = simulate(r, 0.001, row, state)
    asc = s.hmax / s.tHmax if s.tHmax != 0 else 0.0
    rest = s.flightTime - s.tHmax
    desc = s.hmax / rest if rest != 0 else 0.0
    out.append("\nMaxima nekterych velicin a dopadova rychlost :\n")
    out.append(" amax =%12.3f m/s2  t =%10.3f s\n" % (s.amax, s.tAmax))
    out.append(" Pmax =%12.3f W     t =%10.3f s\n" % (s.Pmax, s.tPmax))
    out.append(" vmax =%12.3f m/s   t =%10.3f s\n" % (s.vmax, s.tVmax))
    out.append(" hmax =%12.3f m     t =%10.3f s\n" % (s.hmax, s.tHmax))
    out.append(" vdop =%12.3f m/s   t =%10.3f s\n\n" % (-s.impactVelocity, s.flightTime))
    out.append("Prumerna rychlost :\n")
    out.append(" vzestupna :%8.3f m/s   sestupna :%8.3f m/s\n\n" % (asc, desc))
    out.append("Motor :\n")
    out.append(" Ic =%8.1f Ns  Isp =%6.1f s   E =%10.0f Nm\n\n" % (s.Ic, s.Isp, s.E))
    out.append("Ztraty behem vzestupneho letu :\n")
    out.append(" gravitacni :     I =%8.1f Ns  E =%10.0f Nm\n"
               % (-s.gravityImpulseLoss, -s.gravityEnergyLoss))
    out.append(" aerodynamicke :  I =%8.1f Ns  E =%10.0f Nm\n"
               % (-s.aeroImpulseLoss, -s.aeroEnergyLoss))
    return "".join(out), s


# ---------------------------------------------------------------- canvas

def coord(x):
    """A real as a 16-bit pixel coordinate, truncated toward zero.  Values
    beyond the 16-bit range stay far off the picture."""
    if x != x:
        return -40000
    if x >= 32768 or x <= -32769:
        return 40000 if x > 0 else -40000
    return int(x)


class Chart:
    def __init__(self):
        self.px = bytearray(WIDTH * HEIGHT)
        self.mask = bytearray(WIDTH * HEIGHT)

    def point(self, x, y, c):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.px[y * WIDTH + x] = c

    def line(self, x1, y1, x2, y2, c):
        dx, dy = abs(x2 - x1), abs(y2 - y1)
        pt = self.point
        if dy <= dx:
            d, i1, i2 = 2 * dy - dx, 2 * dy, 2 * (dy - dx)
            if x1 > x2:
                x, y, end, dirn = x2, y2, x1, -1
            else:
                x, y, end, dirn = x1, y1, x2, 1
            ystep = 1 if (y2 - y1) * dirn > 0 else -1
            pt(x, y, c)
            while x < end:
                x += 1
                if d < 0:
                    d += i1
                else:
                    y += ystep
                    d += i2
                pt(x, y, c)
        else:
            d, i1, i2 = 2 * dx - dy, 2 * dx, 2 * (dx - dy)
            if y1 > y2:
                x, y, end, dirn = x2, y2, y1, -1
            else:
                x, y, end, dirn = x1, y1, y2, 1
            xstep = 1 if (x2 - x1) * dirn > 0 else -1
            pt(x, y, c)
            while y < end:
                y += 1
                if d < 0:
                    d += i1
                else:
                    x += xstep
                    d += i2
                pt(x, y, c)

    def fill(self, x1, y1, x2, y2, c):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.point(x, y, c)

    def _masked(self, x1, y1, x2, y2):
        x1, y1 = max(x1, 0), max(y1, 0)
        x2, y2 = min(x2, WIDTH - 1), min(y2, HEIGHT - 1)
        for y in range(y1, y2 + 1):
            self.mask[y * WIDTH + x1:y * WIDTH + x2 + 1] = b"\1" * max(0, x2 - x1 + 1)

    def text(self, x, y, s):
        if s:
            self._masked(x, y - 4, x + 8 * len(s) - 1, y + 11)

    def halo_text(self, x, y, s):
        if s:
            self._masked(x - 2, y - 6, x + 8 * len(s) + 1, y + 13)


def first_step(value, table, last):
    for bound, step in table:
        if value < bound:
            return step
    return last


def tick_step(ft):
    step = 5
    if ft > 40:
        step = 10
    if ft > 100:
        step = 20
    if ft > 200:
        step = 50
    if ft > 400:
        step = 100
    if ft > 1000:
        step = 200
    return step


class TimeAxis:
    def __init__(self, left, span, ft):
        self.left, self.span, self.ft = left, span, ft

    def x(self, t):
        return coord(self.span * t / self.ft + self.left)

    def draw(self, ch):
        ch.line(self.left, 240, 620, 240, GREY)
        s = 0.0
        while s <= self.ft:
            n = int(s + 0.5)
            d = 4 if n % 10 == 0 else 3 if n % 5 == 0 else 2
            x = self.x(s)
            if self.ft < 100 or d == 4:
                ch.line(x, 240 - d, x, 240 + d, GREY)
            s += 1

    def label(self, ch):
        step = tick_step(self.ft)
        t = step
        while t <= self.ft:
            s = "%.0f" % t
            x = self.x(t)
            if x < 560:
                ch.halo_text(x - 4 * len(s), 248, s)
            t += step
        if self.ft < 100:
            ch.halo_text(600, 248, "t[s]")
        else:
            ch.halo_text(592, 248, "t[10s]")


def label_value_axis(ch, X, LX, colour, M, scale, table, last, mirrored, divisor):
    step = first_step(M, table, last)
    L = 0.0
    while L <= M:
        s = "%5.0f" % (L / divisor)
        y = coord(240 - L * scale)
        ch.line(X - 4, y, X + 4, y, colour)
        ch.text(LX, y - 4, s)
        if mirrored and L != 0:
            s = "%5.0f" % -L
            y = coord(L * scale + 240)
            ch.line(X - 4, y, X + 4, y, colour)
            ch.text(LX, y - 4, s)
        L += step


FORCE_STEPS = [(1, 0.1), (5, 0.5), (10, 1), (50, 5), (100, 10), (500, 50),
               (1000, 100), (5000, 500)]
A_STEPS = [(10, 1), (50, 5), (100, 10), (500, 50)]
V_STEPS = [(10, 1), (50, 5), (100, 10), (500, 50), (1000, 100), (5000, 500)]
H_STEPS = [(100, 10), (500, 50), (1000, 100), (5000, 500), (10000, 1000),
           (50000, 5000), (100000, 10000), (500000, 50000)]
MASS_STEPS = [(0.1, 0.01), (0.5, 0.05), (1, 0.1), (2, 0.2), (5, 0.5), (10, 1),
              (20, 2), (50, 5), (100, 10), (200, 20), (500, 50)]
APOGEE_STEPS = [(1000, 100), (2000, 200), (5000, 500), (10000, 1000),
                (20000, 2000), (50000, 5000), (100000, 10000), (200000, 20000),
                (500000, 50000), (1000000, 100000)]


def time_charts(r, prev, state):
    """Force and kinematics charts.  Both size their axes from the summary of
    the flight before them; with identical flights that is the report's, so
    one flight plots both."""
    ft = prev.flightTime
    f = Chart()
    fx = TimeAxis(50, 570, ft)
    scaleF = 220 / r.maxThrust
    fx.draw(f)
    f.line(50, 20, 50, 460, GREY)
    label_value_axis(f, 50, 4, GREY, r.maxThrust, scaleF, FORCE_STEPS, 1000, True, 1)
    f.halo_text(16, 10, "F[N]")
    for i, s in enumerate(["Tah motoru", "Odpor vzduchu", "Gravitace", "Soucet"]):
        f.text(512, 30 + 16 * i, s)

    k = Chart()
    kx = TimeAxis(150, 470, ft)
    kx.draw(k)
    scaleA = 200 / prev.amax
    scaleV = 200 / prev.vmax
    scaleH = 200 / prev.hmax
    k.line(50, 20, 50, 460, DARK_RED)
    label_value_axis(k, 50, 4, DARK_RED, prev.amax, scaleA, A_STEPS, 100, True, 1)
    k.halo_text(4, 10, "a[m/s2]")
    k.line(100, 20, 100, 460, DARK_YELLOW)
    label_value_axis(k, 100, 54, DARK_YELLOW, prev.vmax, scaleV, V_STEPS, 1000, True, 1)
    k.halo_text(64, 10, "v[m/s]")
    km = prev.hmax >= 10000
    k.line(150, 20, 150, 460, DARK_GREEN)
    label_value_axis(k, 150, 104, DARK_GREEN, prev.hmax, scaleH, H_STEPS, 100000,
                     False, 1000 if km else 1)
    k.halo_text(124, 10, "h[km]" if km else "h[m]")
    for i, s in enumerate(["Zrychleni", "Rychlost", "Vyska"]):
        k.halo_text(512, 30 + 16 * i, s)

    fp, kp = f.px, k.px
    fspan, kspan = 570, 470

    def plot(t, Fg, Fe, Fa, F, a, v, h):
        x = coord(fspan * t / ft + 50)
        if 0 <= x < WIDTH:
            for val, col, cond in ((Fa, BLUE, True), (Fe, RED, Fe > 0.001),
                                   (Fg, GREEN, True), (F, WHITE, True)):
                if cond:
                    y = coord(240 - val * scaleF)
                    if 0 <= y < HEIGHT:
                        fp[y * WIDTH + x] = col
        x = coord(kspan * t / ft + 150)
        if 0 <= x < WIDTH:
            for val, scale, col in ((a, scaleA, RED), (v, scaleV, YELLOW), (h, scaleH, GREEN)):
                y = coord(240 - val * scale)
                if 0 <= y < HEIGHT:
                    kp[y * WIDTH + x] = col

    s = simulate(r, 0.001, plot, state)
    fx.label(f)
    kx.label(k)
    return f, k, s


def apogee_chart(r, state, notes):
    pm = r.propellantMass
    saved = r.launchMass
    maxMass = 10 * pm
    ch = Chart()
    r.launchMass = 1.1 * pm
    step = (maxMass - r.launchMass) / 20
    best = 0.0
    runs = 0
    notes["first_pass_end"] = "range"
    while r.launchMass <= maxMass:
        s = simulate(r, 0.01, None, state)
        runs += 1
        if s.hmax <= best:
            notes["first_pass_end"] = "fall"
            break
        best = s.hmax
        r.launchMass = r.launchMass + step
    notes["first_pass_runs"] = runs
    notes["bestApogee"] = best
    if best <= 0:
        r.launchMass = saved
        raise ValueError("no apogee: chart outside the model")
    scaleH = 440 / best
    ch.line(40, 460, 620, 460, WHITE)
    fmt = "%.2f" if maxMass < 10 else "%.1f" if maxMass < 100 else "%.0f"
    mstep = first_step(maxMass, MASS_STEPS, 100)
    L = 0.0
    while L <= maxMass:
        s = fmt % L
        x = coord(580 * L / maxMass + 40)
        if x > 580:
            break
        ch.line(x, 20, x, 455, GREY)
        ch.line(x, 456, x, 464, WHITE)
        ch.text(x - 10, 468, s)
        L += mstep
    ch.text(600, 468, "m[kg]")
    ch.line(40, 20, 40, 460, WHITE)
    hstep = first_step(best, APOGEE_STEPS, 500000)
    km = best >= 10000
    H = 0.0
    while H <= best:
        s = "%4.0f" % (H / 1000 if km else H)
        y = coord(460 - H * scaleH)
        if H > 0:
            ch.line(45, y, 620, y, GREY)
        ch.line(36, y, 44, y, WHITE)
        ch.text(4, y - 4, s)
        H += hstep
    ch.halo_text(10, 10, "h[km]" if km else "h[m]")
    x = coord(580 * pm / maxMass + 40)
    ch.line(x, 456, x, 460, YELLOW)
    ch.line(x, 20, x, 455, DARK_YELLOW)
    ch.text(x - 12, 10, "TPH")
    for i, s in enumerate(["Dostup", "v zavislosti", "na hmotnosti."]):
        ch.halo_text(480, 48 + 16 * i, s)
    r.launchMass = 1.1 * pm
    step = (maxMass - r.launchMass) / 100
    markers = 0
    top = 0.0
    notes["second_pass_end"] = "range"
    while r.launchMass <= maxMass:
        s = simulate(r, 0.01, None, state)
        if s.hmax <= 0 or s.flightTime < r.burnTime:
            notes["second_pass_end"] = "stop"
            break
        top = max(top, s.hmax)
        x = coord(580 * r.launchMass / maxMass + 40)
        y = coord(460 - s.hmax * scaleH)
        ch.fill(x - 3, y - 3, x + 3, y + 3, BLACK)
        ch.fill(x - 1, y - 1, x + 1, y + 1, GREEN)
        markers += 1
        r.launchMass = r.launchMass + step
    notes["markers"] = markers
    notes["second_pass_above_best"] = top > best
    r.launchMass = saved
    return ch


def run(par_bytes):
    """The whole run.  Returns (report text, {name: Chart or None}, notes);
    a chart is None where the rocket lies outside the model for it."""
    r = read_parameters(par_bytes)
    state = {"cd": 0.0, "Fe": 0.0}
    notes = {}
    report, s = write_report(r, state)
    notes["flightTime"] = s.flightTime
    notes["hmax"] = s.hmax
    notes["maxThrust"] = r.maxThrust
    notes["liftedOff"] = s.liftedOff
    charts = {"rkt1.gif": None, "rkt2.gif": None, "rkt3.gif": None}
    if s.liftedOff and s.hmax > 0 and r.maxThrust > 0 and s.amax > 0 and s.vmax > 0:
        f, k, s2 = time_charts(r, s, state)
        charts["rkt1.gif"], charts["rkt2.gif"] = f, k
    try:
        charts["rkt3.gif"] = apogee_chart(r, state, notes)
    except ValueError:
        pass
    return report, charts, notes
