"""Pictures the screen-reader tests load, made here."""

import struct


def write_bmp(path, width, height):
    """A 24-bit BMP of a plain colour."""
    row = (width * 3 + 3) // 4 * 4
    pixels = (bytes([40, 90, 160]) * width + bytes(row - width * 3)) * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)
