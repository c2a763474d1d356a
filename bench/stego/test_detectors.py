"""Small checks of the benchmark's detectors and simulator on pictures made
here: /usr/bin/python3 -m unittest discover -s bench/stego -p 'test_*.py'"""

import os
import sys
import unittest

import numpy as np
from scipy import ndimage

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import detectors  # noqa: E402
import embedders  # noqa: E402


def natural(seed, shape=(256, 256)):
    """A smooth random scene with sensor-like noise, 8-bit."""
    rng = np.random.default_rng(seed)
    scene = ndimage.gaussian_filter(rng.normal(size=shape), 8)
    scene = (scene - scene.min()) / (scene.max() - scene.min()) * 200 + 25
    return np.clip(np.round(scene + rng.normal(scale=2.0, size=shape)), 0, 255).astype(np.uint8)


def lsb_replace(x, rate, seed):
    """Message bits into a fraction `rate` of the values at random places."""
    rng = np.random.default_rng(seed)
    carry = rng.random(x.shape) < rate
    bits = rng.integers(0, 2, size=x.shape).astype(np.uint8)
    return np.where(carry, (x & 0xFE) | bits, x).astype(np.uint8)


def plain_frame(img, text, key):
    """The plain format's layout of `text` shifted by `key`, from pixel 0."""
    flat = img.reshape(-1, 3).copy()
    for k, ch in enumerate(text):
        code = (ch + key) % 256
        bits = [(code >> (7 - i)) & 1 for i in range(8)]
        p = 3 * k
        flat[p] = (flat[p] & 0xFE) | bits[0:3]
        flat[p + 1] = (flat[p + 1] & 0xFE) | bits[3:6]
        flat[p + 2, 0:2] = (flat[p + 2, 0:2] & 0xFE) | bits[6:8]
        flat[p + 2, 2] &= 0xFE
    return flat.reshape(img.shape)


class StructuralEstimators(unittest.TestCase):
    def test_spa_and_rs_estimate_the_rate_of_lsb_replacement(self):
        for rate in (0.0, 0.3, 0.7):
            x = lsb_replace(natural(1), rate, 2)
            for name, estimate in (("spa", detectors.spa), ("rs", detectors.rs)):
                with self.subTest(rate=rate, detector=name):
                    self.assertAlmostEqual(estimate(x), rate, delta=0.05)

    def test_chi_square_sees_pairs_of_values_equalised(self):
        x = natural(3)
        full = lsb_replace(x, 1.0, 4)
        # A histogram with every value even: as unequal as pairs can be.
        self.assertLess(detectors.chi_square_p(x & 0xFE), 1e-6)
        self.assertGreater(detectors.chi_square_p(full), 0.01)
        self.assertGreater(detectors.chi_square(full), detectors.chi_square(x & 0xFE))


class FormatDetectors(unittest.TestCase):
    def test_scan_and_zero_run_find_the_plain_frame_under_any_key(self):
        rng = np.random.default_rng(5)
        clean = rng.integers(0, 256, size=(64, 64, 3), dtype=np.uint8)
        for key in (0, 77, 255):
            with self.subTest(key=key):
                stego = plain_frame(clean, b"#start#0000000005hello#end#", key)
                self.assertTrue(detectors.format_scan(stego))
                self.assertTrue(detectors.zero_run(stego))
        self.assertFalse(detectors.format_scan(clean))
        self.assertFalse(detectors.zero_run(clean))


class ColourCooccurrence(unittest.TestCase):
    def test_a_change_in_one_channel_moves_mass_off_the_grey_diagonal(self):
        grey = np.repeat(natural(10)[:, :, None], 3, axis=2)
        clean = detectors.colour_cooccurrence(grey)
        stego = detectors.colour_cooccurrence(embedders.random_pm1(grey, 0.2, 11))
        # Residuals of a grey picture agree in all three channels: with T = 2,
        # cells (a, a, a) are at 31a + 62 before the fold.
        diagonal = [31 * a + 62 for a in (-2, -1, 0)]
        first = slice(0, 63)
        self.assertAlmostEqual(clean[first][diagonal].sum(), 2.0, places=6)
        self.assertLess(stego[first][diagonal].sum(), 1.9)


class Simulator(unittest.TestCase):
    def test_change_probabilities_carry_the_payload(self):
        costs = embedders.hill_costs(natural(6))
        for bits in (500.0, 5000.0):
            p = embedders.change_probabilities(costs, bits)
            self.assertAlmostEqual(embedders._binary_entropy(p).sum() / bits, 1.0, delta=0.01)
            # Busy places (low cost) change more often than flat ones.
            self.assertGreater(p.ravel()[np.argmin(costs)], p.ravel()[np.argmax(costs)])

    def test_changes_are_plus_or_minus_one_and_stay_in_range(self):
        img = np.stack([natural(7), np.zeros((256, 256), np.uint8), np.full((256, 256), 255, np.uint8)], axis=2)
        stego = embedders.well_simulated(img, 0.4, 8)
        d = stego.astype(int) - img.astype(int)
        self.assertTrue(np.all(np.abs(d) <= 1))
        self.assertGreater(np.count_nonzero(d), 0)

    def test_writer_rules_share_signs_and_costs_within_a_pixel(self):
        img = np.stack([natural(10), natural(11), natural(12)], axis=2)
        img[:8] = 0
        img[-8:] = 255
        for rule in embedders.COST_RULES:
            costs = embedders.colour_costs(img, rule)
            if rule != "channel":
                self.assertTrue(np.all(costs == costs[:, :, :1]), rule)
            for signs in embedders.SIGN_RULES:
                stego = embedders.well_simulated(img, 0.4, 13, costs=rule, signs=signs)
                d = stego.astype(int) - img.astype(int)
                self.assertTrue(np.all(np.abs(d) <= 1) and np.count_nonzero(d) > 0, (rule, signs))
                if signs == "pixel":
                    # Away from 0 and 255, no pixel has both a +1 and a -1.
                    inner = (img[8:-8] > 0) & (img[8:-8] < 255)
                    dd = np.where(inner, d[8:-8], 0)
                    self.assertFalse(np.any((dd.max(axis=2) > 0) & (dd.min(axis=2) < 0)), rule)
        # The defaults are the writer's own rule, draw for draw.
        self.assertTrue(np.array_equal(embedders.well_simulated(img, 0.1, 14),
                                       embedders.well_simulated(img, 0.1, 14, "channel", "channel")))


class Ensemble(unittest.TestCase):
    def test_separates_shifted_clouds_and_not_identical_ones(self):
        rng = np.random.default_rng(9)
        clean = rng.normal(size=(200, 60))
        shifted = clean + 0.5 + rng.normal(scale=0.5, size=clean.shape)
        model = detectors.FldEnsemble(learners=15, subspaces=(20,)).fit(clean[:100], shifted[:100])
        self.assertLess(model.error(clean[100:], shifted[100:]), 0.1)
        same = rng.normal(size=(200, 60))
        model = detectors.FldEnsemble(learners=15, subspaces=(20,)).fit(clean[:100], same[:100])
        self.assertGreater(model.error(clean[100:], same[100:]), 0.35)

    def test_auc_is_folded_and_counts_ties_half(self):
        self.assertEqual(detectors.auc([0, 1], [2, 3]), 1.0)
        self.assertEqual(detectors.auc([2, 3], [0, 1]), 1.0)
        self.assertEqual(detectors.auc([1, 1], [1, 1]), 0.5)


if __name__ == "__main__":
    unittest.main()
