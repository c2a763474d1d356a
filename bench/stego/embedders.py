"""The ways of hiding a message that the benchmark compares.

Rates are payload bits per channel element (a W x H picture has 3WH
elements). Each embedder takes a cover (H x W x 3 uint8), a rate and a seed
and gives the stego picture, or None when the message does not fit.
"""

import os
import shutil
import subprocess
import tempfile

import numpy as np
from PIL import Image
from scipy import ndimage

# HILL (Li, Wang, Huang, Li 2014): KB high-pass, 3x3 then 15x15 averages.
_KB = np.array([[-1, 2, -1], [2, -4, 2], [-1, 2, -1]], dtype=float)


def hill_costs(ch):
    """HILL cost of a +-1 change at each value of one channel (2-D)."""
    x = ch.astype(float)
    r = np.abs(ndimage.convolve(x, _KB, mode="reflect"))
    r = ndimage.uniform_filter(r, size=3, mode="reflect")
    rho = 1.0 / (r + 1e-10)
    return ndimage.uniform_filter(rho, size=15, mode="reflect")


def _binary_entropy(p):
    p = np.clip(p, 1e-300, 1 - 1e-16)
    q = 1 - p
    return -(p * np.log2(p) + q * np.log2(q))


def change_probabilities(costs, payload_bits):
    """p_i = e^(-l rho_i) / (1 + e^(-l rho_i)), l found by bisection so that
    the binary entropy of the p_i adds up to the payload: the payload-limited
    sender that syndrome-trellis codes come close to."""
    rho = costs.ravel()
    n = rho.size
    if payload_bits >= n:
        return np.full(costs.shape, 0.5)

    def probs(lam):
        return 1.0 / (1.0 + np.exp(np.minimum(lam * rho, 700)))

    lo, hi = 0.0, 1.0
    while _binary_entropy(probs(hi)).sum() > payload_bits:
        hi *= 2
        if hi > 1e12:
            break
    for _ in range(40):
        mid = (lo + hi) / 2
        if _binary_entropy(probs(mid)).sum() > payload_bits:
            lo = mid
        else:
            hi = mid
    return probs(hi).reshape(costs.shape)


def _apply_pm1(cover, change, rng, signs="channel"):
    """+-1 where change is True; 0 goes up, 255 down. signs "channel": a
    random sign for each value; "pixel": one random sign a pixel, taken by
    every changed channel of it (the reader never sees the sign, only the
    lowest bits)."""
    x = cover.astype(np.int16)
    shape = x.shape if signs == "channel" else x.shape[:2] + (1,)
    sign = np.where(rng.random(shape) < 0.5, -1, 1).astype(np.int16)
    sign = np.broadcast_to(sign, x.shape).copy()
    sign[x == 0] = 1
    sign[x == 255] = -1
    x[change] += sign[change]
    return x.astype(np.uint8)


# Writer-only rules for the simulated well: how the three channels of a pixel
# share their costs. None of them changes what a reader reads.
COST_RULES = ("channel", "mean", "min", "max")
SIGN_RULES = ("channel", "pixel")


def colour_costs(cover, rule="channel"):
    """HILL costs of the three channels (H x W x 3); "mean" and "min" give
    every channel of a pixel the mean or the least of its three costs, so
    the changes gather on the same pixels; "max" the greatest, so a value
    changes only where all three channels of its pixel are busy."""
    costs = np.stack([hill_costs(cover[:, :, c]) for c in range(3)], axis=2)
    if rule == "mean":
        costs = np.repeat(costs.mean(axis=2, keepdims=True), 3, axis=2)
    elif rule == "min":
        costs = np.repeat(costs.min(axis=2, keepdims=True), 3, axis=2)
    elif rule == "max":
        costs = np.repeat(costs.max(axis=2, keepdims=True), 3, axis=2)
    elif rule != "channel":
        raise ValueError("cost rule " + rule)
    return costs


def well_simulated(cover, rate, seed, costs="channel", signs="channel"):
    """The hidden well, simulated: HILL costs (shared across a pixel's
    channels by `costs`), one pool of all 3WH elements, optimal change
    probabilities for rate * 3WH bits, signs drawn by `signs`. The defaults
    are what quarrow-cli writes."""
    rng = np.random.default_rng(seed)
    p = change_probabilities(colour_costs(cover, costs), rate * cover.size)
    return _apply_pm1(cover, rng.random(cover.shape) < p, rng, signs)


def random_pm1(cover, rate, seed):
    """LSB matching without coding at random places: a fraction `rate` of
    the elements carries a bit each, half of them need a change."""
    rng = np.random.default_rng(seed)
    return _apply_pm1(cover, rng.random(cover.shape) < rate / 2, rng)


def message_bytes(cover, rate):
    return int(rate * cover.size / 8)


def _text(n, rng):
    # Letters, digits and spaces: a message the plain format takes as it is.
    alphabet = np.frombuffer(b"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789.,", dtype=np.uint8)
    return alphabet[rng.integers(0, alphabet.size, size=n)].tobytes()


class _Work:
    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="stego-bench-")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)


def _password(work, rng):
    p = work.path("pw")
    with open(p, "w") as f:
        f.write("bench-%d\n" % rng.integers(1 << 40))
    return p


def _read(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB")).copy()


class QuarrowCli:
    """quarrow-cli as a whole process: hide with or without --seal."""

    def __init__(self, binary, seal):
        self.binary = binary
        self.seal = seal

    def available(self):
        return self.binary is not None and os.access(self.binary, os.X_OK)

    def capacity(self, cover_path):
        args = [self.binary, "capacity", cover_path] + (["--seal"] if self.seal else [])
        out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
        return int("".join(ch for ch in out.split()[0] if ch.isdigit()))

    def hide(self, cover, rate, seed, size=None):
        rng = np.random.default_rng(seed)
        n = message_bytes(cover, rate) if size is None else size
        with _Work() as work:
            src = work.path("cover.png")
            Image.fromarray(cover).save(src)
            msg = work.path("msg")
            with open(msg, "wb") as f:
                f.write(_text(n, rng))
            out = work.path("out.png")
            args = [self.binary, "hide", src, out, "--message-file", msg,
                    "--password-file", _password(work, rng), "--quiet"]
            if self.seal:
                args.append("--seal")
            r = subprocess.run(args, capture_output=True)
            if r.returncode != 0:
                return None
            return _read(out)


class Steghide:
    """steghide as a whole process, on BMP covers, with a random message
    (which its compression cannot shrink)."""

    def __init__(self):
        self.binary = shutil.which("steghide")

    def available(self):
        return self.binary is not None

    def hide(self, cover, rate, seed, size=None):
        rng = np.random.default_rng(seed)
        n = message_bytes(cover, rate) if size is None else size
        with _Work() as work:
            src = work.path("cover.bmp")
            Image.fromarray(cover).save(src)
            msg = work.path("msg")
            with open(msg, "wb") as f:
                f.write(rng.bytes(n))
            out = work.path("out.bmp")
            r = subprocess.run([self.binary, "embed", "-cf", src, "-ef", msg,
                                "-p", "bench-%d" % rng.integers(1 << 40),
                                "-sf", out, "-q", "-f"],
                               capture_output=True, stdin=subprocess.DEVNULL, timeout=600)
            if r.returncode != 0 or not os.path.exists(out):
                return None
            return _read(out)
