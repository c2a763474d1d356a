"""The hidden well read and written by hidden_well.py, a second program made
from docs/hidden-well-format.md alone: the document's worked example byte
for byte, and pictures exchanged with quarrow-cli in both directions.

Run by CTest with QUARROW_CLI set to quarrow-cli's path; exits with 77
(skipped) when a Python module it needs is missing.
"""

import hashlib
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile
import unittest

try:
    import nacl.bindings
    import numpy as np
    from PIL import Image
    import hidden_well as hw
except ImportError as missing:
    print("skipped: Python module %s is missing (Debian: python3-nacl, python3-numpy, "
          "python3-pil)" % missing.name)
    sys.exit(77)

DOC = pathlib.Path(__file__).resolve().parents[2] / "docs" / "hidden-well-format.md"


def counting_bytes(start=0):
    """A random source that gives start, start + 1, ... (the example's)."""
    state = [start]

    def draw(count):
        out = bytes((state[0] + i) & 0xFF for i in range(count))
        state[0] += count
        return out
    return draw


def example_picture():
    y, x = np.mgrid[0:48, 0:64]
    return np.stack([(7 * x * x + 3 * y) % 256, (5 * x + 11 * y * y) % 256,
                     (3 * x * y + 97) % 256], axis=-1).astype(np.uint8)


def noisy_cover(w, h, seed):
    """A smooth gradient with seeded noise, busy enough to hide in."""
    y, x = np.mgrid[0:h, 0:w]
    base = np.stack([2 * x + y, 3 * y + x // 2, 128 + x - y], axis=-1)
    noise = np.random.default_rng(seed).integers(-12, 13, size=(h, w, 3))
    return np.clip(base + noise, 0, 255).astype(np.uint8)


def example_section():
    text = DOC.read_text(encoding="utf-8")
    return text[text.index("## Worked example"):]


def hex_after(section, label):
    """The hex bytes given after `label =` in the example, over its lines."""
    match = re.search(r"^%s\s*=\s*((?:[0-9a-f]+[ \n]*)+)" % re.escape(label), section, re.M)
    return bytes.fromhex("".join(re.findall(r"[0-9a-f]+", match.group(1))))


EXAMPLE_PASSWORD = "Пароль 42".encode()
EXAMPLE_RECORD = b"\x00" + "Привет 👋".encode()


class WorkedExample(unittest.TestCase):
    """Every figure of the document's example, from the document's own text."""

    @classmethod
    def setUpClass(cls):
        cls.doc = example_section()
        cls.cover = example_picture()
        cls.keys = hw._Keys(64, 48, EXAMPLE_PASSWORD)
        cls.stego = hw.write(cls.cover, EXAMPLE_PASSWORD, EXAMPLE_RECORD, counting_bytes())

    def test_keys_places_and_columns(self):
        s0 = hashlib.blake2b(hw.D + self.keys.size, digest_size=32).digest()[:16]
        self.assertEqual(s0, hex_after(self.doc, "S0"))
        k0 = hw.argon2id(EXAMPLE_PASSWORD, s0)
        self.assertEqual(k0, hex_after(self.doc, "K0"))
        places = re.search(r"π\(0\) … π\(7\): ([\d\s]+)\.", self.doc).group(1).split()
        self.assertEqual(list(hw.sequence(9216, self.keys.round_keys, 8)), [int(p) for p in places])
        cols = re.search(r"column\(0\) … column\(7\): ([0-9a-f\s]+)", self.doc).group(1).split()
        self.assertEqual(list(hw.columns(self.keys.seed, 8)), [int(c, 16) for c in cols])

    def test_second_key_and_sealed_bytes(self):
        k1 = hw.argon2id(EXAMPLE_PASSWORD, bytes(range(16)))
        self.assertEqual(k1, hex_after(self.doc, "K1"))
        self.assertEqual(struct.pack("<I", hw._length_mask(k1)), hex_after(self.doc, "mask"))
        seg_a = hex_after(self.doc, "segment A")
        self.assertEqual(seg_a, bytes(range(16)) + struct.pack("<I", 18 ^ hw._length_mask(k1)))
        c = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(
            EXAMPLE_RECORD, hw.D + self.keys.size + seg_a, bytes(24), k1[32:])
        self.assertEqual(c, hex_after(self.doc, "C (34 bytes)"))

    def test_writer_makes_the_documents_changes(self):
        listing = re.search(r"The 101 changes.*?```\n(.*?)```", self.doc, re.S).group(1)
        expected = [tuple(map(int, c.split(":"))) for c in listing.split()]
        order = {int(e): j for j, e in enumerate(hw.sequence(9216, self.keys.round_keys, 9216))}
        flat, cover = self.stego.reshape(-1), self.cover.reshape(-1)
        changed = sorted(np.nonzero(flat != cover)[0], key=order.get)
        self.assertEqual([(int(e), int(flat[e])) for e in changed], expected)
        self.assertTrue(all(abs(int(flat[e]) - int(cover[e])) == 1 for e in changed))

    def test_reader_gets_the_record_back(self):
        self.assertEqual(hw.read(self.stego, EXAMPLE_PASSWORD), EXAMPLE_RECORD)

    def test_reader_finds_nothing_with_a_wrong_password_or_in_the_cover(self):
        self.assertIsNone(hw.read(self.stego, "Пароль 43".encode()))
        self.assertIsNone(hw.read(self.cover, EXAMPLE_PASSWORD))


@unittest.skipUnless(os.environ.get("QUARROW_CLI"), "QUARROW_CLI is not set")
class WithQuarrowCli(unittest.TestCase):
    """Pictures exchanged with quarrow-cli, in both directions."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.path = pathlib.Path(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def file(self, name, data):
        (self.path / name).write_bytes(data)
        return str(self.path / name)

    def cli(self, *args, env=None):
        return subprocess.run([os.environ["QUARROW_CLI"], *args], capture_output=True,
                              timeout=120, env=env)

    def cli_hide(self, cover, message, password, env=None):
        Image.fromarray(cover, "RGB").save(self.path / "cover.png")
        out = str(self.path / "out.png")
        done = self.cli("hide", "--seal", str(self.path / "cover.png"), out, "--quiet",
                        "--message-file", self.file("message", message),
                        "--password-file", self.file("password", password), env=env)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        return np.asarray(Image.open(out).convert("RGB"))

    def cli_unhide(self, picture, password):
        Image.fromarray(picture, "RGB").save(self.path / "picture.png")
        return self.cli("unhide", str(self.path / "picture.png"), "--quiet",
                        "--password-file", self.file("password", password))

    MESSAGES = [
        ("ascii", "Meet me at the old mill at nine.".encode()),
        ("cyrillic with CR LF", "Привет,\r\nмир!\r\nДо встречи.".encode()),
        ("emoji", "👋🌍 ok 🎉".encode()),
    ]

    def test_reader_opens_what_quarrow_cli_hid(self):
        password = "секретный пароль".encode()
        for seed, (name, message) in enumerate(self.MESSAGES):
            with self.subTest(name):
                cover = noisy_cover(96, 64, seed)
                picture = self.cli_hide(cover, message, password)
                self.assertEqual(hw.read(picture, password), b"\x00" + message)
                self.assertIsNone(hw.read(picture, "секретный парол".encode()))

    def test_quarrow_cli_changes_each_value_by_one_step(self):
        # The cover has values of 0 and 255, which may only move inwards.
        cover = noisy_cover(96, 64, 5)
        self.assertTrue((cover == 0).any() and (cover == 255).any())
        picture = self.cli_hide(cover, b"one step at a time", b"steps")
        step = picture.astype(int) - cover.astype(int)
        self.assertTrue(np.isin(step, (-1, 0, 1)).all())
        self.assertFalse(((cover == 0) & (step < 0)).any() | ((cover == 255) & (step > 0)).any())
        self.assertEqual(hw.read(picture, b"steps"), b"\x00one step at a time")

    def test_capacity_is_the_documents_figure_less_the_kind_byte(self):
        Image.fromarray(noisy_cover(96, 64, 0), "RGB").save(self.path / "cover.png")
        done = self.cli("capacity", str(self.path / "cover.png"), "--seal")
        self.assertEqual(done.stdout.decode().strip(), str(hw.capacity(3 * 96 * 64) - 1))

    def test_quarrow_cli_shows_only_a_text_record_of_well_formed_utf8(self):
        cases = [  # record, what unhide writes (None: no message)
            (b"\x00", b""),                   # the shortest record, an empty text
            (b"\x00a\nb", b"a\nb"),            # a lone LF is given back as it is
            (b"\x01abc", None),               # a reserved kind
            (b"\x00ab\xff", None),            # not UTF-8
            (b"\x00\xed\xa0\x80", None),        # an encoded surrogate
            (b"\x00\xc0\xaf", None),           # an overlong form
        ]
        cover = noisy_cover(96, 64, 20)
        for record, shown in cases:
            with self.subTest(record=record):
                done = self.cli_unhide(hw.write(cover, b"kinds", record, os.urandom), b"kinds")
                if shown is None:
                    self.assertEqual((done.returncode, done.stdout), (1, b""))
                else:
                    self.assertEqual((done.returncode, done.stdout), (0, shown))

    @unittest.skipUnless(os.environ.get("QUARROW_TEST_RANDOM"), "QUARROW_TEST_RANDOM is not set")
    def test_same_random_bytes_make_the_same_picture(self):
        rng = np.random.default_rng(30)
        salt_and_pepper = rng.integers(0, 256, size=(64, 96, 3)).astype(np.uint8)
        spots = rng.random(salt_and_pepper.shape)
        salt_and_pepper[spots < 0.25], salt_and_pepper[spots > 0.75] = 0, 255
        cases = [
            ("smooth with noise", noisy_cover(96, 64, 31), "Привет,\r\nмир!".encode()),
            # Every cost the same: ties everywhere, broken towards a stego bit
            # of 0 and the lowest final state.
            ("flat", np.full((64, 96, 3), 128, np.uint8), b"a flat grey"),
            # Changes at 0 and 255, which have no choice of sign, take their sign bit too.
            ("salt and pepper", salt_and_pepper, b"values of 0 and 255"),
            ("two blocks", noisy_cover(320, 300, 32), self.LONG),
        ]
        for name, cover, message in cases:
            with self.subTest(name):
                log = self.path / "random.log"
                log.unlink(missing_ok=True)
                env = dict(os.environ, LD_PRELOAD=os.environ["QUARROW_TEST_RANDOM"],
                           QUARROW_TEST_RANDOM_LOG=str(log), ASAN_OPTIONS=os.environ.get(
                               "ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
                picture = self.cli_hide(cover, message, b"same bytes", env=env)
                draws = [bytes.fromhex(line) for line in log.read_text().split()] if log.exists() else []
                self.assertGreaterEqual(len(draws), 2, "quarrow-cli drew no bytes through randombytes_buf")
                # S1 and the sign bytes are the last two draws.
                s1, signs = draws[-2], draws[-1]
                self.assertEqual(len(s1), 16)
                replay = iter([s1, signs])
                mine = hw.write(cover, b"same bytes", b"\x00" + message, lambda count: next(replay))
                self.assertEqual(len(signs), -(-int((mine != cover).sum()) // 8))
                self.assertTrue(np.array_equal(picture, mine), "the two writers made different pictures")

    def test_both_readers_take_a_well_above_the_cap_up_to_half_a_bit_an_element(self):
        # 96 x 64: the reader's bound is 16 x (L + 16) <= 13312, L <= 816.
        cover = noisy_cover(96, 64, 40)
        for length, opens in [(816, True), (817, False)]:
            with self.subTest(length=length):
                record = b"\x00" + b"x" * (length - 1)
                picture = hw.write(cover, b"cap", record, os.urandom, cap=lambda n: length)
                self.assertEqual(hw.read(picture, b"cap"), record if opens else None)
                done = self.cli_unhide(picture, b"cap")
                self.assertEqual((done.returncode, done.stdout), (0, record[1:]) if opens else (1, b""))

    # More than 2^18 elements in segment B: it is cut into two blocks.
    LONG = ("Строка %d.\r\n" * 160 % tuple(range(160))).encode()

    def test_reader_opens_a_well_of_two_blocks(self):
        picture = self.cli_hide(noisy_cover(320, 300, 7), self.LONG, b"two blocks")
        self.assertEqual(hw.read(picture, b"two blocks"), b"\x00" + self.LONG)

    def test_quarrow_cli_opens_a_well_of_two_blocks(self):
        picture = hw.write(noisy_cover(320, 300, 8), b"two blocks", b"\x00" + self.LONG, os.urandom)
        done = self.cli_unhide(picture, b"two blocks")
        self.assertEqual((done.returncode, done.stdout), (0, self.LONG))

    def test_quarrow_cli_opens_what_the_writer_hid(self):
        password = "Пароль для теста".encode()
        for seed, (name, message) in enumerate(self.MESSAGES):
            with self.subTest(name):
                cover = noisy_cover(96, 64, 10 + seed)
                picture = hw.write(cover, password, b"\x00" + message, os.urandom)
                done = self.cli_unhide(picture, password)
                self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
                self.assertEqual(done.stdout, message)
                wrong = self.cli_unhide(picture, "Пароль для теста!".encode())
                self.assertEqual(wrong.returncode, 1)
                self.assertEqual(wrong.stdout, b"")


if __name__ == "__main__":
    unittest.main()
