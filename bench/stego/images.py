"""Cover pictures for the detectability benchmark.

Photographs come from Debian's wallpaper packages (scripts/install-deps
--with-stego-bench installs them). Each photograph is downscaled with a
Lanczos filter by at least 1.5 (which washes out the traces of its JPEG
compression), cut into square tiles without overlap and kept as 8-bit RGB
PNG in a cache folder. Tiles of one photograph all land in the same half of a
seeded split, so the trained detector is never tested on a photograph it has
seen in training.
"""

import hashlib
import os
import random

import numpy as np
from PIL import Image

# Photographs only: the packages' drawings, renders and gradients are left
# out, since the benchmark is about what a camera's noise hides.
PLASMA = "/usr/share/wallpapers/{}/contents/images"
PHOTOS = {
    "plasma-workspace-wallpapers": [
        PLASMA.format(name) for name in (
            "BytheWater", "ColdRipple", "ColorfulCups", "DarkestHour",
            "EveningGlow", "FallenLeaf", "Grey", "Kite", "OneStandsOut",
            "Path", "summer_1am")
    ],
    "lomiri-wallpapers-16.04 lomiri-wallpapers-20.04": [
        "/usr/share/backgrounds/" + name for name in (
            "Picture_1A_by_freespace.jpg", "Wine_by_Jakkub_Mede.jpg",
            "greentock_by_Peter_Nerlich.jpg", "seeding_by_Clements_Engelhardt.jpg",
            "aitzgorri_by_Aitzol_Berasategi.jpg", "Kleiber_by_Lukas_Baubkus.jpg",
            "Dragonfly_by_Bolly.jpg", "friends_by_Aitzol_Berasategi.jpg",
            "sunset_by_Aitzol_Berasategi.jpg", "free_by_Peter_Nerlich.jpg",
            "picosdeeuropa_by_Aitzol_Berasategi.jpg", "Picture_0B_by_freespace.jpg",
            "Infinite-Sea_by_Aury88.jpg", "life_by_Aitzol_Berasategi.jpg",
            "analogpattern_by_Peter_Nerlich.jpg", "Bridge_by_Sander_Klootwijk.jpg")
    ],
    "mate-backgrounds": [
        "/usr/share/backgrounds/mate/nature/" + name for name in (
            "Garden.jpg", "Dune.jpg", "Wood.jpg", "Aqua.jpg", "TwoWings.jpg",
            "Storm.jpg", "GreenMeadow.jpg", "RainDrops.jpg", "Blinds.jpg",
            "FreshFlower.jpg", "LadyBird.jpg", "YellowFlower.jpg")
    ],
}

MIN_DOWNSCALE = 1.5


def _largest_file(path):
    """A folder of one picture at several sizes gives its largest file."""
    if not os.path.isdir(path):
        return path
    files = [os.path.join(path, f) for f in os.listdir(path)]
    files = [f for f in files if os.path.isfile(f)]
    if not files:
        return None
    return max(files, key=lambda f: Image.open(f).size[0] * Image.open(f).size[1])


def photographs():
    """(source path, package) for every listed photograph that is installed."""
    found = []
    for package, paths in PHOTOS.items():
        for path in paths:
            if os.path.exists(path):
                f = _largest_file(path)
                if f:
                    found.append((f, package))
    return found


def _tiles_of(path, short_sides, tile):
    with Image.open(path) as im:
        im = im.convert("RGB")
        w, h = im.size
        for short in short_sides:
            factor = min(w, h) / short
            if factor < MIN_DOWNSCALE:
                continue
            size = (round(w / factor), round(h / factor))
            small = np.asarray(im.resize(size, Image.LANCZOS))
            rows, cols = size[1] // tile, size[0] // tile
            # Centred grid: the borders of a wallpaper are often its flattest part.
            y0 = (size[1] - rows * tile) // 2
            x0 = (size[0] - cols * tile) // 2
            for r in range(rows):
                for c in range(cols):
                    yield short, r, c, small[y0 + r * tile:y0 + (r + 1) * tile,
                                             x0 + c * tile:x0 + (c + 1) * tile]


def prepare_tiles(cache_dir, tile=512, short_sides=(1024, 1536), limit=None, seed=19):
    """Writes the tiles into cache_dir (once) and gives (train, test): lists of
    dicts with 'path' (PNG), 'source' and 'package'. limit caps the number of
    tiles, taken evenly from both halves; None keeps all."""
    os.makedirs(cache_dir, exist_ok=True)
    sources = photographs()
    if not sources:
        raise SystemExit("no wallpaper photographs installed: run scripts/install-deps --with-stego-bench")
    per_source = {}
    for src, package in sorted(sources):
        tag = hashlib.sha1(f"{src}|{tile}|{short_sides}".encode()).hexdigest()[:12]
        stem = os.path.splitext(os.path.basename(src))[0]
        if stem in ("2560x1600", "2560x1440", "3840x2160", "5120x2880", "3200x2000"):
            stem = src.split("/")[-4]
        listing = os.path.join(cache_dir, f"{stem}-{tag}.list")
        if not os.path.exists(listing):
            names = []
            for short, r, c, pixels in _tiles_of(src, short_sides, tile):
                name = f"{stem}-{tag}-{short}-{r}-{c}.png"
                Image.fromarray(pixels).save(os.path.join(cache_dir, name))
                names.append(name)
            with open(listing + ".tmp", "w") as f:
                f.write("\n".join(names) + "\n")
            os.replace(listing + ".tmp", listing)
        with open(listing) as f:
            per_source[src] = [{"path": os.path.join(cache_dir, name), "source": src,
                                "package": package} for name in f.read().split()]
    # Seeded order, each photograph to the half that has fewer tiles so far:
    # halves of about the same size without splitting a photograph.
    rng = random.Random(seed)
    order = sorted(per_source)
    rng.shuffle(order)
    sets = {"train": [], "test": []}
    for src in order:
        side = "train" if len(sets["train"]) <= len(sets["test"]) else "test"
        sets[side].extend(per_source[src])
    if limit is not None:
        for key in sets:
            rng2 = random.Random(seed + len(key))
            rng2.shuffle(sets[key])
            sets[key] = sorted(sets[key][:max(1, limit // 2)], key=lambda t: t["path"])
    return sets["train"], sets["test"]


def load(path):
    """The tile as a H x W x 3 uint8 array."""
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB")).copy()
