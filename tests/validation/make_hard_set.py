#!/usr/bin/env python3
"""Writes the set of hard cases: single-dose profiles of the linear models 1-9 whose designs and
parameters break fits that work on typical data, in the format of make_validation_set.py.

    tests/validation/make_hard_set.py > tests/validation/hard_profiles.csv

The cases: a concentration above 0 at time 0 together with a lag time; 10-12 samples with only
two in the absorption phase; distribution faster than absorption (alpha > ka); flip-flop
(ka < k); three-exponential sums whose rates lie within a factor of 2-3; sparse last intervals
(12, 24, 48 h). Standard library only, fixed seed. `--seed N --per-model M --title TEXT` make
another draw of the same kind (the held-out set is one).
"""

import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_validation_set as typical  # noqa: E402

SEED = 20270101
PROFILES_PER_MODEL = 36
ROUTE = typical.ROUTE
LN2 = math.log(2)

DENSE = [0.033, 0.05, 0.083, 0.117, 0.167, 0.25, 0.333, 0.5, 0.75, 1, 1.25, 1.5, 2, 2.5, 3, 4,
         5, 6, 8]
AFTER_PEAK = sorted(set(typical.TIME_GRID + [0.625, 0.875, 1.75, 2.25, 3.5, 4.5, 7, 9, 11]))
SPARSE_TAILS = [[12, 24], [12, 24, 48], [24, 48], [12, 48]]


def curve(model, p, t, tinf):
    return typical.curve(model, p, t, tinf)


def near_degenerate_rates(rng, count, slowest_half_life):
    """Rates each 2-3 times the one before, the slowest with the given half-life range."""
    rates = [typical.rate(rng, *slowest_half_life)]
    for _ in range(count - 1):
        rates.append(rates[-1] * rng.uniform(2, 3))
    return rates


def iv_parameters(rng, model, dose, tinf, hard):
    volume = typical.log_uniform(rng, 8, 80)
    c0 = dose / volume
    if model in (1, 4):
        k = typical.rate(rng, 1, 16)
        return [c0 if model == 1 else dose / tinf / (volume * k), k]
    if model in (2, 5):
        if hard:
            beta, alpha = near_degenerate_rates(rng, 2, (3, 16))
        else:
            alpha, beta = typical.rate(rng, 0.15, 1.2), typical.rate(rng, 4, 20)
        fa = rng.uniform(0.3, 0.8)
        coefs = [fa * c0, (1 - fa) * c0]
        if model == 5:
            coefs = [coefs[0] / tinf / alpha, coefs[1] / tinf / beta]
        return [coefs[0], alpha, coefs[1], beta]
    slow, mid, fast = near_degenerate_rates(rng, 3, (2, 12))
    f_slow = rng.uniform(0.3, 0.5)
    f_mid = rng.uniform(0.2, 0.9 - f_slow)
    return [(1 - f_slow - f_mid) * c0, fast, f_mid * c0, mid, f_slow * c0, slow]


def oral_parameters(rng, model, dose, hard):
    volume = typical.log_uniform(rng, 8, 80)
    lag = rng.uniform(0.1, 0.6) if model in (6, 8) else 0.0
    if model in (6, 7):
        if hard:  # flip-flop: the terminal phase is absorption
            k = typical.rate(rng, 1, 4)
            ka = k * rng.uniform(0.2, 0.6)
        else:
            k, ka = typical.rate(rng, 2, 12), typical.rate(rng, 0.1, 1.0)
        return [dose * ka / (volume * (ka - k)), k, ka, lag]
    alpha, beta = typical.rate(rng, 0.3, 2), typical.rate(rng, 5, 20)
    k21 = beta + rng.uniform(0.2, 0.8) * (alpha - beta)
    if hard:
        ka = max(beta * 1.5, alpha * rng.uniform(0.15, 0.6))  # distribution faster than absorption
    else:
        ka = alpha * rng.uniform(2.5, 8)
    scale = ka * dose / volume
    a = scale * (k21 - alpha) / ((ka - alpha) * (beta - alpha))
    b = scale * (k21 - beta) / ((ka - beta) * (alpha - beta))
    return [a, alpha, b, beta, ka, lag]


def peak_time(model, p, tinf, last):
    """The time of the largest concentration, on a fine grid."""
    best_t, best_c = 0.0, -1.0
    steps = 4000
    for i in range(1, steps + 1):
        t = last * (i / steps) ** 2
        c = curve(model, p, t, tinf)
        if c > best_c:
            best_t, best_c = t, c
    return best_t


def iv_design(rng, model):
    first = rng.choice([0.033, 0.05, 0.083]) if ROUTE[model] == 0 else 0.25
    early = [t for t in DENSE if first <= t <= 8]
    n_early = min(len(early), rng.randint(6, 9))
    picked = sorted({early[round(i * (len(early) - 1) / (n_early - 1))] for i in range(n_early)})
    return picked + rng.choice(SPARSE_TAILS)


def oral_design(rng, model, p, lag):
    """10-12 samples, only two of them between the lag time and the peak."""
    tail = rng.choice(SPARSE_TAILS)
    tmax = peak_time(model, p, 0.0, tail[-1])
    rising = [t for t in typical.TIME_GRID if lag < t < tmax]
    if len(rising) < 2:
        return None
    two = sorted(rng.sample(rising, 2))
    after = [t for t in AFTER_PEAK if tmax < t < tail[0]]
    n_after = rng.randint(10, 12) - 2 - len(tail)
    if len(after) < n_after:
        return None
    after = sorted({after[round(i * (len(after) - 1) / (n_after - 1))] for i in range(n_after)})
    return two + after + tail


def profile(rng, model, index):
    """A hard profile; `index` alternates the cases of the model."""
    while True:
        dose = rng.choice(typical.DOSES)
        tinf = rng.choice([0.5, 1, 2]) if ROUTE[model] == 1 else 0.0
        # Half the profiles of each model carry its hard shape; all have a sparse tail.
        hard = index % 2 == 0
        if ROUTE[model] == 2:
            p = oral_parameters(rng, model, dose, hard)
            times = oral_design(rng, model, p, p[3] if model == 6 else p[5] if model == 8 else 0)
            if times is None:
                continue
        else:
            p = iv_parameters(rng, model, dose, tinf, hard)
            times = iv_design(rng, model)
        exact = [curve(model, p, t, tinf) for t in times]
        peak = max(exact)
        if min(exact) < peak / 1000 or len(times) < 8 or len(times) > 30:
            continue
        break
    cv = rng.uniform(0.05, 0.20)
    observed = []
    for t, c in zip(times, exact):
        z = max(-3.0, min(3.0, rng.gauss(0, 1)))
        observed.append((t, typical.significant(c * (1 + cv * z))))
    if model in (6, 8) and index % 2 == 1:
        # A pre-dose sample above 0 (carry-over or assay noise) before a lagged absorption.
        observed = [(0.0, typical.significant(peak * rng.uniform(0.01, 0.08)))] + observed
    elif ROUTE[model] == 2 and rng.random() < 0.3:
        observed = [(0.0, 0.0)] + observed
    return dose, tinf, cv, p, observed


def write_set(out, seed, per_model, title):
    rng = random.Random(seed)
    out.write("# FELK %s: single-dose profiles of models 1-9, written by\n" % title)
    out.write("# make_hard_set.py (seed %d). One profile a line; p1..p6 are the true\n" % seed)
    out.write("# parameters in the package's order, times and concentrations are blank-separated.\n")
    out.write("id,model,route,dose,infusion_time,cv,p1,p2,p3,p4,p5,p6,times,concentrations\n")
    number = 0
    for model in range(1, 10):
        for index in range(per_model):
            number += 1
            dose, tinf, cv, p, observed = profile(rng, model, index)
            typical.write_profile(out, number, model, ROUTE[model], dose, tinf, cv, p, observed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seed", type=int, default=SEED)
    parser.add_argument("--per-model", type=int, default=PROFILES_PER_MODEL)
    parser.add_argument("--title", default="set of hard cases")
    args = parser.parse_args()
    write_set(sys.stdout, args.seed, args.per_model, args.title)


if __name__ == "__main__":
    main()
