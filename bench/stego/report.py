"""The benchmark's table and the choice of the cap rate."""

import numpy as np

import detectors

CLASSIC = ("chi", "spa", "rs", "chi_top", "spa_top", "rs_top")
# Trained detectors: feature name and column.
TRAINED = (("spam", "P_E SPAM"), ("cc", "P_E CC"))
HEADERS = (("method", "rate", "bytes", "n", "scan", "zero") + tuple("AUC " + c for c in CLASSIC)
           + tuple(col for _, col in TRAINED))

# The choice asks for a margin under the 0.60 the issue allows, since AUCs
# over a few hundred pictures move by a few hundredths between runs.
AUC_LIMIT = 0.60
AUC_MARGIN = 0.03


def rows(results, methods, rates, train_ids, test_ids, ensemble):
    """One row a method and rate: the fraction of stego pictures the format
    scan and the zero run flag; the folded AUC of every classic detector over
    every picture (clean against stego); the trained detector's P_E on the
    held-out pictures."""
    out = []
    clean = results["clean"]
    out.append({"method": "clean (no message)", "rate": 0.0, "bytes": 0, "n": len(clean),
                "scan": np.mean([clean[i]["scan"] for i in clean]),
                "zero": np.mean([clean[i]["zero"] for i in clean])})
    for m in methods:
        for r in rates:
            if (m, r) not in results:
                continue
            got = results[(m, r)]
            ids = sorted(got)
            row = {"method": m, "rate": r, "n": len(ids)}
            if len(ids) < 4:
                out.append(row)
                continue
            row["bytes"] = int(np.median([got[i]["bytes"] for i in ids]))
            row["scan"] = np.mean([got[i]["scan"] for i in ids])
            row["zero"] = np.mean([got[i]["zero"] for i in ids])
            for c in CLASSIC:
                row["AUC " + c] = detectors.auc([clean[i][c] for i in ids], [got[i][c] for i in ids])
            tr = [i for i in train_ids if i in got]
            te = [i for i in test_ids if i in got]
            if len(tr) >= 10 and len(te) >= 10:
                for feat, col in TRAINED:
                    model = ensemble().fit(np.array([clean[i][feat] for i in tr]),
                                           np.array([got[i][feat] for i in tr]))
                    row[col] = model.error(np.array([clean[i][feat] for i in te]),
                                           np.array([got[i][feat] for i in te]))
            out.append(row)
    return out


def _cell(v, key):
    if v is None:
        return "-"
    if key == "rate":
        return "%g" % v
    if key in ("bytes", "n"):
        return str(v)
    if isinstance(v, str):
        return v
    return "%.3f" % v


def table(rows_):
    lines = [" | ".join(HEADERS), " | ".join("---" for _ in HEADERS)]
    for row in rows_:
        lines.append(" | ".join(_cell(row.get(h), h) for h in HEADERS))
    return "\n".join("| " + line + " |" for line in lines)


def choose_cap(rows_, well, steghide, rates):
    """The largest rate at which, for this one and every smaller rate, the
    hidden well is flagged by neither the format scan nor the zero run, every
    classic detector has AUC <= 0.60 less the margin, and the trained
    detector's P_E is at least steghide's at that rate (where steghide has a
    figure there). Gives (rate or None, reasons, one a rate)."""
    by = {(r["method"], r["rate"]): r for r in rows_}
    best, notes = None, []
    for rate in sorted(rates):
        row = by.get((well, rate))
        if not row or any(col not in row for _, col in TRAINED):
            notes.append("%g: no figure for %s" % (rate, well))
            break
        fails = []
        if row["scan"] > 0 or row["zero"] > 0:
            fails.append("flagged by the format scan or the zero run")
        worst = max(row["AUC " + c] for c in CLASSIC)
        if worst > AUC_LIMIT - AUC_MARGIN:
            fails.append("a classic AUC of %.3f" % worst)
        sh = by.get((steghide, rate))
        if sh and all(col in sh for _, col in TRAINED):
            for _, col in TRAINED:
                if row[col] < sh[col]:
                    fails.append("%s %.3f below steghide's %.3f" % (col, row[col], sh[col]))
        else:
            fails.append("no steghide figure to compare with (beyond its capacity or not installed)")
        if fails:
            notes.append("%g: fails: %s" % (rate, "; ".join(fails)))
            break
        notes.append("%g: passes (worst classic AUC %.3f, %s)" % (
            rate, worst, ", ".join("%s %.3f" % (col, row[col]) for _, col in TRAINED)))
        best = rate
    return best, notes
