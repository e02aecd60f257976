#!/usr/bin/env python3
"""Writes the Michaelis-Menten validation set: single-dose profiles of models 10 (i.v.
injection), 11 (i.v. infusion) and 12 (extravascular), one-compartment elimination at the rate
Vm C / (Km + C), with proportional noise of 5-15 %, in the format of make_validation_set.py
(p1..p4 are Vm, Km, V and Ka).

    tests/validation/make_mm_set.py > tests/validation/mm_profiles.csv

The curves are integrated by the classical Runge-Kutta scheme with steps of at most 0.002 h that
end on every sampling time and on the end of the infusion. Standard library only, fixed seed.
"""

import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_validation_set as typical  # noqa: E402

SEED = 20270102
PROFILES_PER_MODEL = 24
ROUTE = {10: 0, 11: 1, 12: 2}
MAX_STEP = 0.002


def rate(route, p, dose, tinf, t, c):
    vm, km, v, ka = p
    dc = -vm * c / (km + c)
    if route == 1 and t < tinf:
        dc += dose / (v * tinf)
    elif route == 2:
        dc += ka * dose * math.exp(-ka * t) / v
    return dc


def concentrations(route, p, dose, tinf, times):
    """C at each time, integrated from C(0) = dose / V (injection) or 0."""
    t, c = 0.0, dose / p[2] if route == 0 else 0.0
    ends = sorted(set(times + ([tinf] if route == 1 else [])))
    at = {}
    for end in ends:
        while t < end:
            h = min(MAX_STEP, end - t)
            k1 = rate(route, p, dose, tinf, t, c)
            k2 = rate(route, p, dose, tinf, t + h / 2, c + h * k1 / 2)
            k3 = rate(route, p, dose, tinf, t + h / 2, c + h * k2 / 2)
            k4 = rate(route, p, dose, tinf, t + h, c + h * k3)
            c += h * (k1 + 2 * k2 + 2 * k3 + k4) / 6
            t = end if end - t <= h else t + h
        at[end] = c
    return [at[x] for x in times]


def true_parameters(rng, dose):
    v = typical.log_uniform(rng, 8, 80)
    km = dose / v * typical.log_uniform(rng, 0.05, 1.0)  # saturated over much of the curve
    vm = km * math.log(2) / typical.log_uniform(rng, 1.5, 6)
    ka = math.log(2) / typical.log_uniform(rng, 0.1, 0.8)
    return [vm, km, v, ka]


def design(rng, route):
    first = {0: [0.083, 0.117, 0.167, 0.25], 1: [0.25, 0.5], 2: [0.25, 0.333, 0.5]}[route]
    first_time = rng.choice(first)
    last_time = rng.choice([24, 36, 48])
    grid = [t for t in typical.TIME_GRID if first_time <= t <= last_time]
    n = min(len(grid), rng.randint(10, 16))
    return sorted({grid[round(i * (len(grid) - 1) / (n - 1))] for i in range(n)})


def profile(rng, model):
    route = ROUTE[model]
    while True:
        dose = rng.choice(typical.DOSES)
        tinf = rng.choice([0.5, 1, 2]) if route == 1 else 0.0
        p = true_parameters(rng, dose)
        times = design(rng, route)
        exact = concentrations(route, p, dose, tinf, times)
        peak = max(exact)
        peak_at = exact.index(peak)
        kept = [(t, c) for i, (t, c) in enumerate(zip(times, exact))
                if i <= peak_at or c >= peak / 1000]
        if len(kept) >= 8:
            break
    cv = rng.uniform(0.05, 0.15)
    observed = []
    for t, c in kept:
        z = max(-3.0, min(3.0, rng.gauss(0, 1)))
        observed.append((t, typical.significant(c * (1 + cv * z))))
    return dose, tinf, cv, p, observed


def main(out):
    rng = random.Random(SEED)
    out.write("# FELK Michaelis-Menten validation set: single-dose profiles of models 10-12,\n")
    out.write("# written by make_mm_set.py (seed %d). One profile a line; p1..p4 are the true\n" % SEED)
    out.write("# Vm, Km, V and Ka; times and concentrations are blank-separated.\n")
    out.write("id,model,route,dose,infusion_time,cv,p1,p2,p3,p4,p5,p6,times,concentrations\n")
    number = 0
    for model in (10, 11, 12):
        for _ in range(PROFILES_PER_MODEL):
            number += 1
            dose, tinf, cv, p, observed = profile(rng, model)
            typical.write_profile(out, number, model, ROUTE[model], dose, tinf, cv, p, observed)


if __name__ == "__main__":
    main(sys.stdout)
