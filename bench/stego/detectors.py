"""Detectors of hidden messages, written from their papers with numpy/scipy.

Every score is "larger means more likely to hold a message". Pictures are
H x W x 3 uint8 arrays.

- format_scan: the plain format's start marker under any of the 256 shifts.
- zero_run: the plain format's even blue in every third pixel from the start.
- chi_square: Westfeld and Pfitzmann's pairs-of-values test.
- spa: Dumitrescu, Wu and Wang's sample pair analysis (estimated message rate).
- rs: Fridrich, Goljan and Du's RS analysis (estimated message rate).
- spam: Pevny, Bas and Fridrich's second-order SPAM features, T = 3, 686 a
  channel.
- FldEnsemble: Kodovsky, Fridrich and Holub's ensemble of Fisher linear
  discriminants on random subspaces, with out-of-bag error.
"""

import numpy as np
from scipy import stats

START = np.frombuffer(b"#start#", dtype=np.uint8)


def _raster_lsbs(img, pixels):
    flat = img.reshape(-1, 3)[:pixels].astype(np.int64)
    return flat & 1


def format_scan(img):
    """True when the first 7 pixel triples hold "#start#" under some shift.
    The shift adds one key to every code modulo 256, so the codes minus the
    marker are one constant exactly when some key fits: no need to try the
    256 keys one by one."""
    bits = _raster_lsbs(img, 21).reshape(7, 9)[:, :8]
    weights = 1 << np.arange(7, -1, -1)
    codes = (bits * weights).sum(axis=1)
    diff = (codes - START.astype(np.int64)) % 256
    return bool(np.all(diff == diff[0]))


def zero_run(img, triples=24):
    """True when the blue of pixels 2, 5, 8 ... is even for the first
    `triples` triples (a clean picture does so with odds 2^-24)."""
    blue = img.reshape(-1, 3)[2:3 * triples:3, 2]
    return bool(np.all((blue & 1) == 0))


def chi_square(x):
    """Westfeld-Pfitzmann: the histogram's pairs of values (2k, 2k+1) are
    equalised by LSB replacement. Gives -chi2/dof over the pairs that occur
    (stego: close to 0; clean: large), a ranking score."""
    h = np.bincount(np.asarray(x, dtype=np.int64).ravel(), minlength=256).astype(float)
    even, odd = h[0::2], h[1::2]
    expected = (even + odd) / 2
    keep = expected > 4  # the test's usual rule for cells of too few samples
    if keep.sum() < 2:
        return 0.0
    chi2 = (((even[keep] - expected[keep]) ** 2) / expected[keep]).sum()
    return -chi2 / (keep.sum() - 1)


def chi_square_p(x):
    """The test's own p-value (1: pairs perfectly equalised)."""
    h = np.bincount(np.asarray(x, dtype=np.int64).ravel(), minlength=256).astype(float)
    even, odd = h[0::2], h[1::2]
    expected = (even + odd) / 2
    keep = expected > 4
    if keep.sum() < 2:
        return 1.0
    chi2 = (((even[keep] - expected[keep]) ** 2) / expected[keep]).sum()
    return float(stats.chi2.sf(chi2, keep.sum() - 1))


def _spa_counts(u, v):
    u = u.astype(np.int64).ravel()
    v = v.astype(np.int64).ravel()
    even = (v & 1) == 0
    x = np.count_nonzero((even & (u < v)) | (~even & (u > v)))
    y = np.count_nonzero((even & (u > v)) | (~even & (u < v)))
    c0 = np.count_nonzero((u >> 1) == (v >> 1))
    return x, y, c0, u.size


def spa(ch):
    """Sample pair analysis of one channel (2-D array), horizontal and
    vertical pairs: the smaller root p of
        |C0|/2 p^2 + (2|X| - |P|) p + |Y| - |X| = 0,
    the estimated fraction of values that carry message bits (LSB
    replacement changes half of them)."""
    a = _spa_counts(ch[:, :-1], ch[:, 1:])
    b = _spa_counts(ch[:-1, :], ch[1:, :])
    x, y, c0, p = (a[i] + b[i] for i in range(4))
    qa, qb, qc = c0 / 2.0, 2.0 * x - p, float(y - x)
    if qa == 0:
        return 0.0
    disc = qb * qb - 4 * qa * qc
    if disc < 0:
        # No real root, as near a full rate: the vertex is the closest fit.
        return float(-qb / (2 * qa))
    roots = ((-qb - np.sqrt(disc)) / (2 * qa), (-qb + np.sqrt(disc)) / (2 * qa))
    return float(min(roots, key=abs))


def _rs_counts(groups, mask):
    """Regular and singular fractions of groups of 4 under the flipping mask
    (1: F1, -1: F-1, 0: none)."""
    def smooth(g):
        return np.abs(np.diff(g, axis=1)).sum(axis=1)

    f = smooth(groups)
    flipped = groups.copy()
    pos = mask == 1
    neg = mask == -1
    flipped[:, pos] ^= 1
    # F-1 pairs (-1,0), (1,2), ...: x -> ((x + 1) ^ 1) - 1
    flipped[:, neg] = ((flipped[:, neg] + 1) ^ 1) - 1
    g = smooth(flipped)
    n = groups.shape[0]
    return np.count_nonzero(g > f) / n, np.count_nonzero(g < f) / n


def rs(ch):
    """RS analysis of one channel with groups of 4 horizontal neighbours and
    the mask 0 1 1 0: the estimated fraction of values carrying message
    bits, from
        2(d1 + d0) z^2 + (d-0 - d-1 - d1 - 3 d0) z + d0 - d-0 = 0,
    p = z / (z - 1/2)."""
    h, w = ch.shape
    w4 = w // 4 * 4
    groups = ch[:, :w4].astype(np.int64).reshape(-1, 4)
    m = np.array([0, 1, 1, 0])
    r0, s0 = _rs_counts(groups, m)
    rn0, sn0 = _rs_counts(groups, -m)
    inv = groups ^ 1
    r1, s1 = _rs_counts(inv, m)
    rn1, sn1 = _rs_counts(inv, -m)
    d0, d1, dn0, dn1 = r0 - s0, r1 - s1, rn0 - sn0, rn1 - sn1
    qa = 2 * (d1 + d0)
    qb = dn0 - dn1 - d1 - 3 * d0
    qc = d0 - dn0
    if abs(qa) < 1e-12:
        z = -qc / qb if qb else 0.0
    else:
        disc = qb * qb - 4 * qa * qc
        if disc < 0:
            # No real root: the vertex is the closest fit.
            disc = 0.0
        roots = ((-qb - np.sqrt(disc)) / (2 * qa), (-qb + np.sqrt(disc)) / (2 * qa))
        z = min(roots, key=abs)
    if abs(z - 0.5) < 1e-12:
        return 1.0
    return float(z / (z - 0.5))


def top_rows(img, fraction=0.01):
    """The top rows of the picture, at least two, `fraction` of its height."""
    rows = max(2, int(round(img.shape[0] * fraction)))
    return img[:rows]


def classic_scores(img):
    """chi-square, SPA and RS of the whole picture and of its top rows, each
    averaged over the three channels."""
    out = {}
    for tag, part in (("", img), ("_top", top_rows(img))):
        out["chi" + tag] = np.mean([chi_square(part[:, :, c]) for c in range(3)])
        out["spa" + tag] = np.mean([spa(part[:, :, c]) for c in range(3)])
        out["rs" + tag] = np.mean([rs(part[:, :, c]) for c in range(3)])
    return out


# SPAM: 8 directions as (row step, column step).
_STRAIGHT = ((0, 1), (0, -1), (1, 0), (-1, 0))
_DIAGONAL = ((1, 1), (-1, -1), (1, -1), (-1, 1))


def _spam_direction(x, di, dj, t):
    # Reverse the axes so that every direction becomes a step of +1 along
    # rows and/or columns.
    if di < 0:
        x = x[::-1]
        di = -di
    if dj < 0:
        x = x[:, ::-1]
        dj = -dj
    h, w = x.shape
    d = x[:h - di, :w - dj] - x[di:, dj:]
    np.clip(d, -t, t, out=d)
    h2, w2 = d.shape
    a = d[:h2 - 2 * di, :w2 - 2 * dj]
    b = d[di:h2 - di, dj:w2 - dj]
    c = d[2 * di:, 2 * dj:]
    k = 2 * t + 1
    idx = ((a + t) * k + (b + t)) * k + (c + t)
    n = np.bincount(idx.ravel(), minlength=k ** 3).reshape(k, k, k).astype(float)
    # Transition probabilities Pr(c | a, b).
    denom = n.sum(axis=2, keepdims=True)
    return np.divide(n, denom, out=np.zeros_like(n), where=denom > 0).ravel()


def spam_channel(ch, t=3):
    x = ch.astype(np.int16)
    f1 = np.mean([_spam_direction(x, di, dj, t) for di, dj in _STRAIGHT], axis=0)
    f2 = np.mean([_spam_direction(x, di, dj, t) for di, dj in _DIAGONAL], axis=0)
    return np.concatenate([f1, f2])


def spam(img, t=3):
    """SPAM of each channel, concatenated: 3 x 686 features."""
    return np.concatenate([spam_channel(img[:, :, c], t) for c in range(3)])


def auc(clean, stego):
    """Area under the ROC curve of scores (stego larger), ties counted half,
    folded to at least 0.5: a detector that ranks the wrong way round is
    just as useful once its sign is turned."""
    clean = np.asarray(clean, dtype=float)
    stego = np.asarray(stego, dtype=float)
    ranks = stats.rankdata(np.concatenate([clean, stego]))
    r = ranks[len(clean):].sum() - len(stego) * (len(stego) + 1) / 2
    a = r / (len(clean) * len(stego))
    return float(max(a, 1 - a))


class FldEnsemble:
    """Ensemble of Fisher linear discriminants on random feature subspaces,
    each trained on a bootstrap sample of the cover/stego pairs; the decision
    is a majority vote. The subspace size is chosen by out-of-bag error over
    a few candidates."""

    def __init__(self, learners=51, subspaces=(50, 100, 200, 400, 800), seed=1):
        self.learners = learners
        self.subspaces = subspaces
        self.seed = seed

    @staticmethod
    def _fld(xc, xs):
        mc, ms = xc.mean(axis=0), xs.mean(axis=0)
        sw = np.cov(xc, rowvar=False, bias=True) + np.cov(xs, rowvar=False, bias=True)
        sw = np.atleast_2d(sw)
        reg = 1e-10 * max(np.trace(sw), 1e-12)
        for _ in range(8):
            try:
                w = np.linalg.solve(sw + reg * np.eye(sw.shape[0]), ms - mc)
                break
            except np.linalg.LinAlgError:
                reg *= 100
        else:
            w = ms - mc
        pc, ps = xc @ w, xs @ w
        # Threshold that minimises the training error of this learner.
        cand = np.sort(np.concatenate([pc, ps]))
        errs = [(np.count_nonzero(pc >= th) + np.count_nonzero(ps < th)) for th in cand]
        th = cand[int(np.argmin(errs))]
        return w, th

    def _train(self, xc, xs, dsub, rng):
        n, d = xc.shape
        members = []
        votes = np.zeros((n, 2))
        counts = np.zeros(n)
        for _ in range(self.learners):
            feats = rng.choice(d, size=min(dsub, d), replace=False)
            boot = rng.integers(0, n, size=n)
            w, th = self._fld(xc[boot][:, feats], xs[boot][:, feats])
            members.append((feats, w, th))
            oob = np.setdiff1d(np.arange(n), boot)
            votes[oob, 0] += (xc[oob][:, feats] @ w >= th)
            votes[oob, 1] += (xs[oob][:, feats] @ w >= th)
            counts[oob] += 1
        seen = counts > 0
        # Out-of-bag error: each pair judged only by the learners that did not
        # see it.
        err_c = np.mean(votes[seen, 0] > counts[seen] / 2)
        err_s = np.mean(votes[seen, 1] <= counts[seen] / 2)
        return members, (err_c + err_s) / 2

    def fit(self, clean, stego):
        """clean and stego: features of the same training covers, row i of
        one the cover of row i of the other."""
        rng = np.random.default_rng(self.seed)
        mu = clean.mean(axis=0)
        sd = clean.std(axis=0) + stego.std(axis=0) + 1e-12
        self.mu, self.sd = mu, sd
        xc, xs = (clean - mu) / sd, (stego - mu) / sd
        best = None
        for dsub in self.subspaces:
            if dsub > xc.shape[1]:
                continue
            members, oob = self._train(xc, xs, dsub, rng)
            if best is None or oob < best[1]:
                best = (members, oob, dsub)
        self.members, self.oob_error, self.dsub = best
        return self

    def decide(self, x):
        x = (x - self.mu) / self.sd
        votes = sum((x[:, f] @ w >= th).astype(int) for f, w, th in self.members)
        return votes > len(self.members) / 2

    def error(self, clean, stego):
        """P_E = (P_FA + P_MD) / 2 on held-out pictures."""
        return 0.5 * (np.mean(self.decide(clean)) + np.mean(~self.decide(stego)))


def _quantise(r, q, t):
    return np.clip(np.round(r / q), -t, t).astype(np.int64)


def _colour_hist(res, t):
    """Co-occurrence of the three channels' residuals at the same pixel,
    normalised, with (a, b, c) and (-a, -b, -c) merged."""
    k = 2 * t + 1
    idx = ((res[0] + t) * k + (res[1] + t)) * k + (res[2] + t)
    h = np.bincount(idx.ravel(), minlength=k ** 3).astype(float)
    h /= h.sum()
    half = (k ** 3 + 1) // 2
    sym = h[:half] + h[::-1][:half]
    sym[-1] = h[half - 1]  # the all-zero cell is its own mirror
    return sym


def colour_cooccurrence(img, t=2):
    """Colour co-occurrences in the manner of the colour rich models
    (Goljan, Fridrich, Cogranne 2014), cut down: first-order, second-order
    and 3x3 KB residuals of each channel, each at two quantisation steps,
    horizontal and vertical added up; 6 x 63 features. A +-1 change in one
    channel breaks the channels' agreement, which per-channel SPAM cannot
    see."""
    x = img.astype(np.int32)
    xs = [x[:, :, c] for c in range(3)]
    groups = []

    def first(ch, axis):
        return np.diff(ch, axis=axis)

    def second(ch, axis):
        if axis == 1:
            return (ch[:, :-2] - 2 * ch[:, 1:-1] + ch[:, 2:])[1:-1, :]
        return (ch[:-2, :] - 2 * ch[1:-1, :] + ch[2:, :])[:, 1:-1]

    def kb(ch):
        return (-ch[:-2, :-2] + 2 * ch[:-2, 1:-1] - ch[:-2, 2:] + 2 * ch[1:-1, :-2] - 4 * ch[1:-1, 1:-1]
                + 2 * ch[1:-1, 2:] - ch[2:, :-2] + 2 * ch[2:, 1:-1] - ch[2:, 2:])

    for q in (1, 2):
        groups.append(sum(_colour_hist([_quantise(first(ch, a), q, t) for ch in xs], t) for a in (0, 1)))
    for q in (1, 2):
        groups.append(sum(_colour_hist([_quantise(second(ch, a), 2 * q, t) for ch in xs], t) for a in (0, 1)))
    for q in (2, 4):
        groups.append(_colour_hist([_quantise(kb(ch), 2 * q, t) for ch in xs], t))
    return np.concatenate(groups)
