#!/usr/bin/python3
"""Detectability benchmark: how well do the known detectors tell Quarrow's
pictures from clean photographs, rate by rate?

Run with Debian's Python (numpy, scipy and PIL from Debian's packages):

    /usr/bin/python3 bench/stego/stegobench.py [--quick] [--workers N]
        [--plain-cli PATH] [--well-cli PATH] [--out FILE]

Covers: tiles of photographs from Debian's wallpaper packages (images.py).
Methods, at each rate of payload bits per channel element:
  hidden well (simulated)  HILL costs and the optimal +-1 simulator at the
                           payload-limited sender: what syndrome-trellis
                           codes approach closely, not the codes themselves.
  hidden well (cli)        quarrow-cli hide --seal (version 2), up to its cap.
  plain Quarrow            quarrow-cli hide, the same number of message bytes.
  random +-1               LSB matching at random places, no coding.
  steghide                 steghide embed on BMP covers, up to its capacity.
The table goes to standard output and to --out; bench/stego/results.md keeps
the last full run's table (docs/detectability.md gives its command).
"""

import argparse
import os
import pickle
import sys
import time
import zlib
from multiprocessing import Pool

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import detectors  # noqa: E402
import embedders  # noqa: E402
import images  # noqa: E402
import report  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

WELL_SIM = "hidden well (simulated)"
WELL_CLI = "hidden well (cli)"
PLAIN = "plain Quarrow"
PM1 = "random +-1"
STEGHIDE = "steghide"

SHORT = {"sim": WELL_SIM, "cli": WELL_CLI, "plain": PLAIN, "pm1": PM1, "steghide": STEGHIDE}

# Writer-only variants of the simulated well (embedders.COST_RULES and
# SIGN_RULES): how a pixel's channels share costs and signs. The reader reads
# only lowest bits, so any of them keeps the format readable. Not run unless
# named with --only.
SIM_VARIANTS = {"sim-pixel-signs": ("channel", "pixel"),
                "sim-mean-costs": ("mean", "channel"),
                "sim-min-costs": ("min", "channel"),
                "sim-mean-pixel": ("mean", "pixel"),
                "sim-min-pixel": ("min", "pixel"),
                "sim-max-costs": ("max", "channel"),
                "sim-max-pixel": ("max", "pixel")}
VARIANT_NAME = {k: "hidden well (simulated, %s costs, %s signs)" % v for k, v in SIM_VARIANTS.items()}
VARIANT_RULES = {VARIANT_NAME[k]: v for k, v in SIM_VARIANTS.items()}

FULL_RATES = (0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.4)
QUICK_RATES = (0.05, 0.2)

# Bytes a version-2 record needs beyond its text, and the elements its
# header takes (seal/HiddenWell.h): text = floor((3WH - 5120) r / 8) - 17.
WELL_HEADER_ELEMENTS = 5120
WELL_RECORD_EXTRA = 17


def well_text_bytes(cover, rate):
    return int((cover.size - WELL_HEADER_ELEMENTS) * rate / 8) - WELL_RECORD_EXTRA


def features(img):
    f = {"scan": detectors.format_scan(img), "zero": detectors.zero_run(img),
         "spam": detectors.spam(img).astype(np.float32),
         "cc": detectors.colour_cooccurrence(img).astype(np.float32)}
    f.update(detectors.classic_scores(img))
    return f


_ctx = {}


def _init(ctx):
    _ctx.update(ctx)


def _seed(*parts):
    return zlib.crc32(repr(parts).encode())


def _one_picture(task):
    """Every method and rate on one cover; gives (id, clean, {(m, r): f})."""
    ident, path = task
    cover = images.load(path)
    plain = embedders.QuarrowCli(_ctx["plain_cli"], seal=False)
    well = embedders.QuarrowCli(_ctx["well_cli"], seal=True)
    steghide = embedders.Steghide()
    out = {}
    for m in _ctx["methods"]:
        for r in _ctx["rates"]:
            seed = _seed(ident, m, r)
            # The messages are all as long as the text a version-2 picture
            # carries at this rate; the simulators carry the whole payload.
            size = well_text_bytes(cover, r)
            if m == WELL_SIM:
                stego = embedders.well_simulated(cover, r, seed)
                size = embedders.message_bytes(cover, r)
            elif m in VARIANT_RULES:
                # The baseline's seed: with per-channel costs the same values
                # change as in the baseline, and only the signs differ.
                costs, signs = VARIANT_RULES[m]
                stego = embedders.well_simulated(cover, r, _seed(ident, WELL_SIM, r), costs=costs, signs=signs)
                size = embedders.message_bytes(cover, r)
            elif m == PM1:
                stego = embedders.random_pm1(cover, r, seed)
                size = embedders.message_bytes(cover, r)
            elif size < 1:
                stego = None
            elif m == PLAIN:
                stego = plain.hide(cover, r, seed, size=size)
            elif m == STEGHIDE:
                stego = steghide.hide(cover, r, seed, size=size)
            elif m == WELL_CLI:
                # A hair above the cap for rounding: the cli refuses what does not fit.
                stego = None if r > _ctx["well_cap"] + 1e-6 else well.hide(cover, r, seed, size=size)
            if stego is None:
                continue
            f = features(stego)
            f["bytes"] = size
            out[(m, r)] = f
    # A merged run keeps the last run's clean features.
    return ident, (None if _ctx["merge"] else features(cover)), out


def shown(path):
    """A program's path as the results name it: from the repository's root
    when it lies inside, so that no machine's folders go into them."""
    path = os.path.abspath(path)
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path


def well_cap(binary):
    """The cap of a version-2 quarrow-cli: its sealed capacity of a 512 x 512
    picture, turned back into a rate."""
    import tempfile
    from PIL import Image
    with tempfile.TemporaryDirectory() as d:
        p = os.path.join(d, "c.png")
        Image.fromarray(np.zeros((512, 512, 3), np.uint8)).save(p)
        text = embedders.QuarrowCli(binary, seal=True).capacity(p)
    return (text + WELL_RECORD_EXTRA + 1) * 8 / (3 * 512 * 512 - WELL_HEADER_ELEMENTS)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--quick", action="store_true", help="40 pictures, two rates: a few minutes")
    ap.add_argument("--rates", type=float, nargs="+", help="payload bits per channel element")
    ap.add_argument("--limit", type=int, help="most tiles to use (half train, half test)")
    ap.add_argument("--workers", type=int, default=4)
    ap.add_argument("--plain-cli", default=os.path.join(ROOT, "build", "release", "cli", "quarrow-cli"))
    ap.add_argument("--well-cli", help="a quarrow-cli whose --seal writes version 2")
    ap.add_argument("--only", nargs="+", choices=sorted(SHORT) + sorted(SIM_VARIANTS),
                    help="run only these methods (the sim-* variants run only when named)")
    ap.add_argument("--merge", action="store_true",
                    help="add this run's methods to the last run's results (same pictures)")
    ap.add_argument("--cache", default=os.path.join(ROOT, "build", "stego"))
    ap.add_argument("--out", help="table file (default: CACHE/table[-quick].md)")
    ap.add_argument("--report-only", action="store_true",
                    help="the table again from the last run's results, without embedding")
    args = ap.parse_args()
    suffix = "-quick" if args.quick else ""
    saved = os.path.join(args.cache, "results%s.pickle" % suffix)
    if args.report_only:
        with open(saved, "rb") as f:
            run = pickle.load(f)
        finish(args, run, suffix, time.time())
        return

    rates = tuple(args.rates) if args.rates else (QUICK_RATES if args.quick else FULL_RATES)
    limit = args.limit if args.limit else (40 if args.quick else None)
    train, test = images.prepare_tiles(os.path.join(args.cache, "tiles"), limit=limit)
    pics = train + test

    wanted = set(args.only) if args.only else set(SHORT)
    methods, notes = [], []
    for key in sorted(wanted & set(SIM_VARIANTS)):
        methods.append(VARIANT_NAME[key])
        notes.append("%s: as the simulated well, with the writer-only rule costs=%s, signs=%s"
                     % ((VARIANT_NAME[key],) + SIM_VARIANTS[key]))
    if "sim" in wanted:
        methods.append(WELL_SIM)
        notes.append("hidden well (simulated): HILL costs and the optimal +-1 change probabilities "
                     "for the payload (what syndrome-trellis codes approach), not the codes themselves")
    cap = None
    if "cli" in wanted and args.well_cli and os.access(args.well_cli, os.X_OK):
        cap = well_cap(args.well_cli)
        methods.append(WELL_CLI)
        notes.append("hidden well (cli): %s, cap %.4f bits per element; the cli's row at a rate r "
                     "is every picture filled to the whole sealed capacity of a cap of r" % (shown(args.well_cli), cap))
        if cap < max(rates):
            rates = tuple(sorted(set(rates) | {round(cap, 4)}))
    if "plain" in wanted:
        if os.access(args.plain_cli, os.X_OK):
            methods.append(PLAIN)
            notes.append("plain Quarrow: %s hide, letters and digits" % shown(args.plain_cli))
        else:
            notes.append("plain Quarrow: left out, no quarrow-cli at %s" % shown(args.plain_cli))
    if "pm1" in wanted:
        methods.append(PM1)
    if "steghide" in wanted:
        if embedders.Steghide().available():
            methods.append(STEGHIDE)
            notes.append("steghide: embed -cf cover.bmp, random bytes")
        else:
            notes.append("steghide: not installed, left out")

    ctx = {"methods": methods, "rates": rates, "plain_cli": args.plain_cli,
           "well_cli": args.well_cli, "well_cap": cap if cap is not None else 0.0, "merge": args.merge}
    started = time.time()
    results = {"clean": {}}
    tasks = [(i, p["path"]) for i, p in enumerate(pics)]
    with Pool(args.workers, initializer=_init, initargs=(ctx,)) as pool:
        for k, (ident, clean, out) in enumerate(pool.imap_unordered(_one_picture, tasks)):
            if clean is not None:
                results["clean"][ident] = clean
            for key, f in out.items():
                results.setdefault(key, {})[ident] = f
            if (k + 1) % 20 == 0:
                print("  %d/%d pictures, %.0f s" % (k + 1, len(tasks), time.time() - started), file=sys.stderr)
    run = {"results": results, "train": set(range(len(train))), "test": set(range(len(train), len(pics))),
           "methods": methods, "rates": rates, "notes": notes,
           "pictures": len(pics), "sources": len({p["source"] for p in pics})}
    if args.merge:
        with open(saved, "rb") as f:
            old = pickle.load(f)
        if old["pictures"] != run["pictures"]:
            raise SystemExit("--merge: the last run had %d pictures, this one %d" % (old["pictures"], run["pictures"]))
        for key, value in results.items():
            if key != "clean":
                old["results"][key] = value
        old["methods"] = [m for m in old["methods"] if m not in methods] + methods
        old["rates"] = tuple(sorted(set(old["rates"]) | set(rates)))
        old["notes"] = [n for n in old["notes"] if not any(n.startswith(m + ":") for m in methods)] + notes
        run = old
    with open(saved, "wb") as f:
        pickle.dump(run, f)
    finish(args, run, suffix, started)


def finish(args, run, suffix, started):
    results, methods, rates, notes = run["results"], run["methods"], run["rates"], run["notes"]
    rows_ = report.rows(results, methods, rates, run["train"], run["test"], detectors.FldEnsemble)
    well = WELL_CLI if WELL_CLI in methods else WELL_SIM
    chosen, why = report.choose_cap(rows_, well, STEGHIDE, rates)
    if well == WELL_CLI:
        # Rates above the cli's cap have only the simulator's figure.
        sim, sim_why = report.choose_cap(rows_, WELL_SIM, STEGHIDE, rates)
        why += ["simulator: " + w for w in sim_why]
    text = "\n".join([
        "Detectability of hidden messages: %d photograph tiles of 512x512 (%d train, %d held out), "
        "from %d photographs" % (run["pictures"], len(run["train"]), len(run["test"]), run["sources"]),
        "rate: payload bits per channel element; bytes: message size (median): for the cli and steghide "
        "the text a version-2 picture carries at the rate, floor((3WH - 5120) r / 8) - 17, for the "
        "simulators the whole payload, r 3WH / 8; n: pictures it fitted",
        "scan, zero: fraction of pictures flagged; AUC: clean against stego over all pictures, "
        "folded to >= 0.5, channels averaged, _top = top 1% of rows;",
        "P_E SPAM: held-out error of an FLD ensemble on second-order SPAM (T=3, 3x686) trained per row;",
        "P_E CC: the same on colour co-occurrences of residuals (6x63, a cut-down colour rich model)",
        ""] + ["note: " + n for n in notes] + ["", report.table(rows_), ""] +
        ["cap (%s): %s" % (well, w) for w in why] +
        ["RECOMMENDED_CAP_RATE = %s" % ("none" if chosen is None else "%g" % chosen),
         "took %.0f s" % (time.time() - started)])
    print(text)
    out = args.out or os.path.join(args.cache, "table%s.md" % suffix)
    with open(out, "w") as f:
        f.write(text + "\n")


if __name__ == "__main__":
    main()
