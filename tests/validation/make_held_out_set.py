#!/usr/bin/env python3
"""Writes the held-out set: profiles of models 1-9 drawn once with a seed of their own, half of
the typical kind of make_validation_set.py, half hard cases of make_hard_set.py. It is kept for
measuring, never for tuning: felk_validation prints it only when asked (--held-out).

    tests/validation/make_held_out_set.py > tests/validation/held_out_profiles.csv
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_hard_set as hard  # noqa: E402
import make_validation_set as typical  # noqa: E402

SEED = 2074336919  # drawn once from os.urandom
TYPICAL_PER_MODEL = 18
HARD_PER_MODEL = 18


def main(out):
    rng = random.Random(SEED)
    out.write("# FELK held-out set: single-dose profiles of models 1-9, written by\n")
    out.write("# make_held_out_set.py (seed %d). One profile a line; p1..p6 are the true\n" % SEED)
    out.write("# parameters in the package's order, times and concentrations are blank-separated.\n")
    out.write("id,model,route,dose,infusion_time,cv,p1,p2,p3,p4,p5,p6,times,concentrations\n")
    number = 0
    for model in range(1, 10):
        for index in range(TYPICAL_PER_MODEL + HARD_PER_MODEL):
            number += 1
            if index < TYPICAL_PER_MODEL:
                dose, tinf, cv, p, observed = typical.profile(rng, model)
            else:
                dose, tinf, cv, p, observed = hard.profile(rng, model, index)
            typical.write_profile(out, number, model, typical.ROUTE[model], dose, tinf, cv, p, observed)


if __name__ == "__main__":
    main(sys.stdout)
