#!/usr/bin/env python3
"""felktool's exports read back by Python's own strict readers.

Imports the example file (identifiers, per-subject doses, actual times, a byte-order mark,
';' with decimal commas, BLQ and missing cells), computes, exports the wide and long CSV,
the JSON and the summary, and checks that every numeric column holds numbers only and that
the JSON holds numbers or null where numbers belong. Works in a temporary folder it removes.

usage: export_readback_test.py FELKTOOL EXAMPLE.csv
"""
import csv
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

TEXT_COLUMNS = {"region", "usubjid", "algorithm", "weight", "model_name", "nca_flags", "warnings"}
TEXT_SUFFIXES = ("_label", "_unit", "_reason")


def run(tool, *args):
    done = subprocess.run([tool, *args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"felktool {' '.join(args)}: exit {done.returncode}\n{done.stderr}")
    return done.stdout


def strict_rows(text):
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    widths = {len(r) for r in rows}
    assert len(widths) == 1, f"rows of different widths: {widths}"
    return rows


def is_number(cell):
    try:
        return math.isfinite(float(cell))
    except ValueError:
        return False


def check_numeric(rows, numeric):
    header = rows[0]
    for col, name in enumerate(header):
        if not numeric(name):
            continue
        for row in rows[1:]:
            assert row[col] == "" or is_number(row[col]), f"{name}: {row[col]!r}"


def main():
    tool, example = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="felktool-readback-")
    try:
        os.chdir(work)
        shutil.copy(example, "oral.csv")
        run(tool, "import", "oral.csv", "--name", "ORAL", "--route", "oral", "--dose-unit", "mg/kg",
            "--nominal-times", "0,0.25,0.5,1,2,3.5,5,7,9,12,24")
        run(tool, "compute", "ORAL", "--auto", "--batch", "7/3")

        wide = strict_rows(run(tool, "export", "ORAL", "--points", "--auc-interval", "0,12"))
        check_numeric(wide, lambda n: n not in TEXT_COLUMNS and not n.endswith(TEXT_SUFFIXES))
        ids = {row[wide[0].index("usubjid")] for row in wide[1:]}
        assert ids == {"", "S-101", "S-102", "S-103", "S-104"}, ids

        long_rows = strict_rows(run(tool, "export", "ORAL", "--layout", "long"))
        check_numeric(long_rows, lambda n: n in {"RECORD", "GROUP", "SUBJECT", "DATANO", "MODEL",
                                                 "PPORRES", "PPSE", "PPCVPCT", "PPTIME"})
        codes = {row[10] for row in long_rows[1:]}
        for code in ("CMAX", "TMAX", "AUCLST", "AUCIFO", "LAMZ", "LAMZHL", "CLFO", "VZFO"):
            assert code in codes, code

        study = json.loads(run(tool, "export", "ORAL", "--format", "json", "--points"))
        structured = {"reasons", "nca_units", "lambda_z_window", "points", "nca_flags", "warnings"}
        for record in study["records"]:
            for key, value in record.items():
                if key in structured:
                    continue
                text = key in TEXT_COLUMNS or key.endswith(("_label", "_unit"))
                allowed = (str,) if text else (int, float)
                assert value is None or isinstance(value, allowed), (key, value)
            assert isinstance(record["reasons"], dict)
            warnings = record["warnings"]
            assert warnings is None or all(isinstance(w, str) for w in warnings), warnings
            assert all(isinstance(v, str) for v in record["reasons"].values())

        summary = strict_rows(run(tool, "summary", "ORAL", "--format", "csv"))
        check_numeric(summary, lambda n: n not in {"kind", "parameter", "unit"})
        print(f"read back: {len(wide) - 1} wide rows, {len(long_rows) - 1} long rows, "
              f"{len(study['records'])} JSON records, {len(summary) - 1} summary rows")
    finally:
        os.chdir("/")
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
