"""Sealed format version 2, the hidden well: a reader and a writer written
from docs/hidden-well-format.md alone, as a second description of it.

A picture is a numpy uint8 array of shape (H, W, 3), RGB, row 0 at the top.
read(picture, password) gives the payload record (bytes) or None;
write(picture, password, record, random_bytes) gives the new picture, with
random_bytes(count) -> bytes the writer's only source of chance.
"""

import hashlib
import struct

import numpy as np
import nacl.bindings
import nacl.pwhash

D = b"quarrow hidden well 2"
SEG_A = 5120              # sequence positions of segment A
SEG_A_BITS = 160          # its 20 bytes
MIN_ELEMENTS = SEG_A + 16 * 17
BLOCK_LIMIT = 1 << 18     # most elements in one block of segment B
CAP_PER_MILLE = 100       # writer's cap: 0.1 payload bits per element of B
U64 = (1 << 64) - 1


# --- building blocks -------------------------------------------------------

def argon2id(password, salt):
    return nacl.pwhash.argon2id.kdf(64, password, salt, opslimit=2, memlimit=64 << 20)


def mix(z):
    """The Mix bijection on uint64 numpy arrays (wrapping arithmetic)."""
    z = np.asarray(z, dtype=np.uint64)
    with np.errstate(over="ignore"):
        z = z ^ (z >> np.uint64(30))
        z = z * np.uint64(0xBF58476D1CE4E5B9)
        z = z ^ (z >> np.uint64(27))
        z = z * np.uint64(0x94D049BB133111EB)
        z = z ^ (z >> np.uint64(31))
    return z


def _chacha_block(key, counter, nonce12, rounds_only=False):
    def rotl(v, c):
        return ((v << c) & 0xFFFFFFFF) | (v >> (32 - c))

    def qr(s, a, b, c, d):
        s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 16)
        s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 12)
        s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 8)
        s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 7)

    init = list(struct.unpack("<4I", b"expand 32-byte k") + struct.unpack("<8I", key)
                + ((counter,) if counter is not None else ()) + struct.unpack(
                    "<%dI" % (len(nonce12) // 4), nonce12))
    s = list(init)
    for _ in range(10):
        qr(s, 0, 4, 8, 12); qr(s, 1, 5, 9, 13); qr(s, 2, 6, 10, 14); qr(s, 3, 7, 11, 15)
        qr(s, 0, 5, 10, 15); qr(s, 1, 6, 11, 12); qr(s, 2, 7, 8, 13); qr(s, 3, 4, 9, 14)
    if rounds_only:
        return s
    return struct.pack("<16I", *((a + b) & 0xFFFFFFFF for a, b in zip(s, init)))


def xchacha20_keystream(key, nonce24, length):
    """XChaCha20 keystream (length <= 64): ChaCha20 under HChaCha20's subkey."""
    s = _chacha_block(key, None, nonce24[:16], rounds_only=True)
    subkey = struct.pack("<8I", *(s[0:4] + s[12:16]))
    return _chacha_block(subkey, 0, b"\0" * 4 + nonce24[16:])[:length]


# --- places and the code ---------------------------------------------------

def sequence(n, round_keys, count):
    """Elements pi(0) .. pi(count - 1) of the keyed order."""
    b = max(2, (n - 1).bit_length())
    lo = b // 2
    hi = b - lo
    lo_mask, hi_mask = np.uint64((1 << lo) - 1), np.uint64((1 << hi) - 1)
    keys = [np.uint64(k) for k in round_keys]

    def e(x):
        a, bb = x >> np.uint64(lo), x & lo_mask
        for r, k in enumerate(keys):
            if r % 2 == 0:
                a = a ^ (mix(bb ^ k) & hi_mask)
            else:
                bb = bb ^ (mix(a ^ k) & lo_mask)
        return (a << np.uint64(lo)) | bb

    x = e(np.arange(count, dtype=np.uint64))
    while True:
        out = x >= np.uint64(n)
        if not out.any():
            return x.astype(np.int64)
        x[out] = e(x[out])


def columns(seed, width):
    k = np.arange(width, dtype=np.uint64)
    return (0x41 | ((mix(np.uint64(seed) ^ k) >> np.uint64(59)) << np.uint64(1))).astype(np.int64)


def block_starts(length, parts):
    return [i * length // parts for i in range(parts + 1)]


def syndrome(y, m, seed):
    """The m message bits carried by cover bits y (one block)."""
    n_ = len(y)
    col = columns(seed, -(-n_ // m))
    s = block_starts(n_, m)
    a, bits = 0, []
    for i in range(m):
        for k in range(s[i + 1] - s[i]):
            if y[s[i] + k]:
                a ^= int(col[k])
        bits.append(a & 1)
        a >>= 1
    return bits


def embed(y, rho, msg, seed):
    """Stego bits of least total cost rho over changed positions whose
    syndrome is msg: the Viterbi algorithm over the 128 trellis states.
    Equal costs are settled as quarrow-cli settles them (any choice reads
    back the same): a stego bit of 0 before 1, the lowest final state."""
    n_, m = len(y), len(msg)
    col = columns(seed, -(-n_ // m))
    s = block_starts(n_, m)
    states = np.arange(128)
    cost = np.full(128, np.inf)
    cost[0] = 0.0
    took_one = np.zeros((n_, 128), dtype=bool)
    for i in range(m):
        for k in range(s[i + 1] - s[i]):
            j = s[i] + k
            zero = cost + (rho[j] if y[j] else 0.0)
            one = cost[states ^ col[k]] + (0.0 if y[j] else rho[j])
            took_one[j] = one < zero
            cost = np.where(took_one[j], one, zero)
        nxt = np.full(128, np.inf)
        nxt[:64] = cost[msg[i] + 2 * np.arange(64)]
        cost = nxt
    state = int(np.argmin(cost))
    out = np.zeros(n_, dtype=np.uint8)
    for i in reversed(range(m)):
        state = 2 * state + msg[i]
        for k in reversed(range(s[i + 1] - s[i])):
            j = s[i] + k
            if took_one[j][state]:
                out[j] = 1
                state ^= int(col[k])
    return out


def bits_of(data):
    return [(data[t // 8] >> (t % 8)) & 1 for t in range(8 * len(data))]


def bytes_of(bits):
    return bytes(sum(bits[8 * i + t] << t for t in range(8)) for i in range(len(bits) // 8))


# --- the format -----------------------------------------------------------

class _Keys:
    def __init__(self, w, h, password):
        self.size = struct.pack("<II", w, h)
        s0 = hashlib.blake2b(D + self.size, digest_size=32).digest()[:16]
        k0 = argon2id(password, s0)
        self.round_keys = struct.unpack("<6Q", k0[:48])
        self.seed = struct.unpack("<Q", k0[48:56])[0]


def _segment_b(n, length):
    bits = 8 * (length + 16)
    nb = min(n - SEG_A, 64 * bits)
    count = -(-nb // BLOCK_LIMIT)
    return bits, nb, count


def _length_mask(k1):
    return struct.unpack("<I", xchacha20_keystream(k1[:32], bytes(24), 4))[0]


def read(picture, password):
    h, w, _ = picture.shape
    n = 3 * w * h
    if n < MIN_ELEMENTS:
        return None
    keys = _Keys(w, h, password)
    flat = picture.reshape(-1)
    pi_a = sequence(n, keys.round_keys, SEG_A)
    seg_a = bytes_of(syndrome(flat[pi_a] & 1, SEG_A_BITS, keys.seed))
    k1 = argon2id(password, seg_a[:16])
    length = struct.unpack("<I", seg_a[16:20])[0] ^ _length_mask(k1)
    if length < 1 or 16 * (length + 16) > n - SEG_A:
        return None
    bits, nb, count = _segment_b(n, length)
    pi = sequence(n, keys.round_keys, SEG_A + nb)
    y = flat[pi[SEG_A:]] & 1
    p, q = block_starts(nb, count), block_starts(bits, count)
    msg = []
    for i in range(count):
        msg += syndrome(y[p[i]:p[i + 1]], q[i + 1] - q[i], keys.seed)
    try:
        return nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
            bytes_of(msg), D + keys.size + seg_a, bytes(24), k1[32:])
    except nacl.exceptions.CryptoError:
        return None


def capacity(n):
    """Largest payload record a writer puts in n elements."""
    return max(0, (n - SEG_A) * CAP_PER_MILLE // 8000 - 16)


def hill_costs(picture):
    """Cost of changing each element, flattened like the picture's values.
    Mirroring repeats the edge value (d c b a | a b c d), again and again
    where a window is wider than the picture."""
    def mean(a, size):
        p = np.pad(a, size // 2, mode="symmetric")
        hh, ww = a.shape
        return sum(p[dy:dy + hh, dx:dx + ww] for dy in range(size) for dx in range(size)) / size ** 2

    kernel = np.array([[-1, 2, -1], [2, -4, 2], [-1, 2, -1]], dtype=np.float64)
    out = np.empty(picture.shape, dtype=np.float64)
    for c in range(3):
        x = picture[:, :, c].astype(np.float64)
        p = np.pad(x, 1, mode="symmetric")
        hh, ww = x.shape
        r = sum(kernel[dy, dx] * p[dy:dy + hh, dx:dx + ww] for dy in range(3) for dx in range(3))
        out[:, :, c] = mean(1.0 / (mean(np.abs(r), 3) + 1e-4), 15)
    return out.reshape(-1)


def write(picture, password, record, random_bytes, costs=hill_costs, cap=capacity):
    h, w, _ = picture.shape
    n = 3 * w * h
    if len(record) < 1 or len(record) > cap(n):
        raise ValueError("record does not fit")
    keys = _Keys(w, h, password)
    s1 = random_bytes(16)
    k1 = argon2id(password, s1)
    seg_a = s1 + struct.pack("<I", len(record) ^ _length_mask(k1))
    c = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(
        record, D + keys.size + seg_a, bytes(24), k1[32:])
    bits, nb, count = _segment_b(n, len(record))
    pi = sequence(n, keys.round_keys, SEG_A + nb)
    flat = picture.reshape(-1)
    rho = costs(picture)[pi]
    y = flat[pi] & 1
    stego = [embed(y[:SEG_A], rho[:SEG_A], bits_of(seg_a), keys.seed)]
    p, q = block_starts(nb, count), block_starts(bits, count)
    msg = bits_of(c)
    for i in range(count):
        part = slice(SEG_A + p[i], SEG_A + p[i + 1])
        stego.append(embed(y[part], rho[part], msg[q[i]:q[i + 1]], keys.seed))
    changed = pi[np.concatenate(stego) != y]
    # Every change takes its sign bit, also at 0 and 255 where it is unused.
    signs = bits_of(random_bytes(-(-len(changed) // 8)))
    out = flat.copy()
    for k, e in enumerate(changed):
        v = int(out[e])
        out[e] = 1 if v == 0 else 254 if v == 255 else v + (1 if signs[k] else -1)
    return out.reshape(picture.shape)
