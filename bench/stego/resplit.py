#!/usr/bin/python3
"""The trained detectors' held-out error again, over several splits of the
photographs into halves, for methods of the last run whose figures lie close
together: one split of 133 held-out tiles moves P_E by about 0.03.

    /usr/bin/python3 bench/stego/resplit.py [--splits K] [--rates R ...]
        [--methods NAME ...] [--features cc spam] [--cache DIR]

Each split is images.prepare_tiles's (whole photographs to one half) with
another seed; seed 19 is the benchmark's own. Prints, per method and rate,
the mean and standard deviation of P_E over the splits, and the mean of the
paired differences from --baseline (same splits, same pictures).
"""

import argparse
import os
import pickle
import sys

import numpy as np

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import detectors  # noqa: E402
import images  # noqa: E402
import stegobench  # noqa: E402


def split_ids(cache, seed, ident_of):
    train, test = images.prepare_tiles(os.path.join(cache, "tiles"), seed=seed)
    return [ident_of[t["path"]] for t in train], [ident_of[t["path"]] for t in test]


def pe(results, key, feat, tr, te):
    clean, got = results["clean"], results[key]
    tr = [i for i in tr if i in got]
    te = [i for i in te if i in got]
    model = detectors.FldEnsemble().fit(np.array([clean[i][feat] for i in tr]),
                                        np.array([got[i][feat] for i in tr]))
    return model.error(np.array([clean[i][feat] for i in te]), np.array([got[i][feat] for i in te]))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--splits", type=int, default=5)
    ap.add_argument("--rates", type=float, nargs="+", default=[0.1])
    ap.add_argument("--methods", nargs="+", help="default: the simulated well and its variants")
    ap.add_argument("--features", nargs="+", default=["cc", "spam"], choices=["cc", "spam"])
    ap.add_argument("--baseline", default=stegobench.WELL_SIM)
    ap.add_argument("--cache", default=os.path.join(stegobench.ROOT, "build", "stego"))
    args = ap.parse_args()
    with open(os.path.join(args.cache, "results.pickle"), "rb") as f:
        run = pickle.load(f)
    results = run["results"]
    train, test = images.prepare_tiles(os.path.join(args.cache, "tiles"))
    ident_of = {t["path"]: i for i, t in enumerate(train + test)}
    methods = args.methods or [m for m in run["methods"] if m.startswith(stegobench.WELL_SIM[:-1])]
    splits = [split_ids(args.cache, 19 + k, ident_of) for k in range(args.splits)]
    print("P_E over %d splits (seed 19 first), mean +- sd; d = mean paired difference from %s"
          % (args.splits, args.baseline))
    print("| method | rate | " + " | ".join("P_E %s | d %s" % (f.upper(), f.upper()) for f in args.features) + " |")
    print("| --- | --- | " + " | ".join("--- | ---" for _ in args.features) + " |")
    for r in args.rates:
        base = {feat: [pe(results, (args.baseline, r), feat, tr, te) for tr, te in splits]
                for feat in args.features}
        for m in methods:
            if (m, r) not in results:
                continue
            cells = []
            for feat in args.features:
                v = base[feat] if m == args.baseline else [pe(results, (m, r), feat, tr, te) for tr, te in splits]
                d = np.array(v) - np.array(base[feat])
                cells += ["%.3f +- %.3f" % (np.mean(v), np.std(v)),
                          "%+.3f +- %.3f" % (d.mean(), d.std() / np.sqrt(len(d)))]
            print("| %s | %g | %s |" % (m, r, " | ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
