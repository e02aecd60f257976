#!/usr/bin/env python3
"""Writes the validation set: single-dose profiles of the linear models 1-9 with PK-typical
designs and proportional noise, one CSV line per profile.

    tests/validation/make_validation_set.py > tests/validation/profiles.csv

Standard library only, fixed seed: the same file comes out on every machine. Times, doses and
concentrations are rounded as a laboratory reports them (concentrations to four significant
digits) and then to single precision, the precision in which the study files keep them.
"""

import math
import random
import struct
import sys

SEED = 20261224
PROFILES_PER_MODEL = 36

# Sampling times a clinical protocol picks from, in hours (2 min to 48 h).
TIME_GRID = [0.033, 0.05, 0.083, 0.117, 0.167, 0.25, 0.333, 0.5, 0.75, 1, 1.25, 1.5, 2, 2.5,
             3, 4, 5, 6, 8, 10, 12, 16, 24, 30, 36, 48]
DOSES = [25, 50, 100, 200, 250, 500]
ROUTE = {1: 0, 2: 0, 3: 0, 4: 1, 5: 1, 6: 2, 7: 2, 8: 2, 9: 2}
LN2 = math.log(2)


def single(x):
    """The nearest single-precision value, as the study files store it."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def text(x):
    """The shortest text that gives back the single-precision value exactly."""
    value = single(x)
    for digits in range(1, 10):
        shown = repr(float("%.*g" % (digits, value)))
        if single(float(shown)) == value:
            return shown[:-2] if shown.endswith(".0") else shown
    return "%.9g" % value


def significant(x, digits=4):
    if x == 0:
        return 0.0
    return round(x, digits - 1 - int(math.floor(math.log10(abs(x)))))


def log_uniform(rng, lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def rate(rng, half_life_lo, half_life_hi):
    return LN2 / log_uniform(rng, half_life_lo, half_life_hi)


# Curves, in the parameter order the package uses (A first, rates after their coefficients).
def curve(model, p, t, tinf):
    def inf_term(a, k):
        if t < tinf:
            return a * (1 - math.exp(-k * t))
        return a * (math.exp(-k * (t - tinf)) - math.exp(-k * t))

    if model == 1:
        c = p[0] * math.exp(-p[1] * t)
    elif model == 2:
        c = p[0] * math.exp(-p[1] * t) + p[2] * math.exp(-p[3] * t)
    elif model == 3:
        c = sum(p[i] * math.exp(-p[i + 1] * t) for i in (0, 2, 4))
    elif model == 4:
        c = inf_term(p[0], p[1])
    elif model == 5:
        c = inf_term(p[0], p[1]) + inf_term(p[2], p[3])
    elif model in (6, 7):
        tau = t - (p[3] if model == 6 else 0)
        c = p[0] * (math.exp(-p[1] * tau) - math.exp(-p[2] * tau))
    else:
        tau = t - (p[5] if model == 8 else 0)
        c = (p[0] * math.exp(-p[1] * tau) + p[2] * math.exp(-p[3] * tau)
             - (p[0] + p[2]) * math.exp(-p[4] * tau))
    return max(c, 0.0)


def true_parameters(rng, model, dose, tinf):
    volume = log_uniform(rng, 8, 80)
    c0 = dose / volume
    if model in (1, 4):
        k = rate(rng, 1.5, 12)
        a = c0 if model == 1 else dose / tinf / (volume * k)
        return [a, k]
    if model in (2, 5):
        alpha, beta = rate(rng, 0.15, 1.2), rate(rng, 4, 20)
        fa = rng.uniform(0.4, 0.85)
        coefs = [fa * c0, (1 - fa) * c0]
        if model == 5:  # an infusion of rate dose/T: each term's plateau is R0 a_i / lambda_i
            coefs = [coefs[0] / tinf / alpha, coefs[1] / tinf / beta]
        return [coefs[0], alpha, coefs[1], beta]
    if model == 3:
        k1, k2, k3 = rate(rng, 0.04, 0.15), rate(rng, 0.6, 2.5), rate(rng, 8, 24)
        f1 = rng.uniform(0.35, 0.6)
        f2 = rng.uniform(0.2, 0.9 - f1)
        return [f1 * c0, k1, f2 * c0, k2, (1 - f1 - f2) * c0, k3]
    if model in (6, 7):
        k = rate(rng, 2, 12)
        # Absorption faster than elimination in most profiles, slower (flip-flop) in a third.
        ka = rate(rng, 0.1, 1.0) if rng.random() < 0.67 else k * rng.uniform(0.2, 0.5)
        a = dose * ka / (volume * (ka - k))
        lag = rng.uniform(0, 1) if model == 6 else 0.0
        return [a, k, ka, lag]
    # Models 8 and 9: distribution, elimination and absorption with k21 between beta and alpha.
    alpha, beta = rate(rng, 0.3, 2), rate(rng, 5, 20)
    k21 = beta + rng.uniform(0.2, 0.8) * (alpha - beta)
    if rng.random() < 0.67:
        ka = alpha * rng.uniform(2.5, 8)  # faster than distribution
    else:
        ka = math.sqrt(alpha * beta) * rng.uniform(0.7, 1.4)  # between the two phases
    scale = ka * dose / volume
    a = scale * (k21 - alpha) / ((ka - alpha) * (beta - alpha))
    b = scale * (k21 - beta) / ((ka - beta) * (alpha - beta))
    lag = rng.uniform(0, 1) if model == 8 else 0.0
    return [a, alpha, b, beta, ka, lag]


def design(rng, model):
    """Sampling times from minutes to 24-48 h, spread evenly over the protocol grid."""
    first = {0: (0.033, 0.083), 1: (0.25, 0.25), 2: (0.25, 0.5)}[ROUTE[model]]
    if model == 3:
        first = (0.033, 0.05)
    first_time = rng.choice([t for t in TIME_GRID if first[0] <= t <= first[1]])
    last_time = rng.choice([24, 36, 48])
    grid = [t for t in TIME_GRID if first_time <= t <= last_time]
    n = min(len(grid), rng.randint(12 if model in (3, 8, 9) else 8, 16))
    picked = sorted({grid[round(i * (len(grid) - 1) / (n - 1))] for i in range(n)})
    if ROUTE[model] == 2 and rng.random() < 0.3:
        picked = [0.0] + picked  # a pre-dose sample, reported as 0
    return picked


def profile(rng, model):
    while True:
        dose = rng.choice(DOSES)
        tinf = rng.choice([0.5, 1, 2]) if ROUTE[model] == 1 else 0.0
        p = true_parameters(rng, model, dose, tinf)
        times = design(rng, model)
        exact = [curve(model, p, t, tinf) for t in times]
        peak = max(exact)
        # Samples below the quantification limit after the peak are not reported.
        peak_at = exact.index(peak)
        kept = [(t, c) for i, (t, c) in enumerate(zip(times, exact))
                if i <= peak_at or c >= peak / 1000]
        zeros = sum(1 for _, c in kept if c == 0)
        if len(kept) - zeros >= 8 and zeros <= 3 and len(kept) <= 30:
            break
    cv = rng.uniform(0.05, 0.20)
    observed = []
    for t, c in kept:
        z = max(-3.0, min(3.0, rng.gauss(0, 1)))
        observed.append((t, significant(c * (1 + cv * z))))
    return dose, tinf, cv, p, observed


def write_profile(out, number, model, route, dose, tinf, cv, p, observed):
    """One profile as a line of a validation set: the true parameters padded to six."""
    p = (p + [0.0] * 6)[:6]
    fields = [str(number), str(model), str(route), text(dose), text(tinf),
              "%.3f" % cv] + ["%.6g" % v for v in p]
    fields.append(" ".join(text(t) for t, _ in observed))
    fields.append(" ".join(text(c) for _, c in observed))
    out.write(",".join(fields) + "\n")


def main(out):
    rng = random.Random(SEED)
    out.write("# FELK validation set: single-dose profiles of models 1-9, written by\n")
    out.write("# make_validation_set.py (seed %d). One profile a line; p1..p6 are the true\n" % SEED)
    out.write("# parameters in the package's order, times and concentrations are blank-separated.\n")
    out.write("id,model,route,dose,infusion_time,cv,p1,p2,p3,p4,p5,p6,times,concentrations\n")
    number = 0
    for model in range(1, 10):
        for _ in range(PROFILES_PER_MODEL):
            number += 1
            write_profile(out, number, model, ROUTE[model], *profile(rng, model))


if __name__ == "__main__":
    main(sys.stdout)
