"""The test image and the files made from it.

Every part of the run loads the same 64 KB of pseudo-random bytes (a fixed
seed, so that runs compare), written once as Intel HEX with 16 and with 32
bytes a record, once as a 16 MiB Intel HEX file that writes them over and
over, and once as a raw binary file."""
import os
import random

IMAGE_SIZE = 65536


def random_image(seed=42):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(IMAGE_SIZE))


def hex_text(image, per_record):
    """Intel HEX: data records of per_record bytes from address 0, upper case,
    LF line ends, then the end record."""
    lines = []
    for at in range(0, len(image), per_record):
        chunk = image[at:at + per_record]
        fields = bytes([len(chunk), (at >> 8) & 0xFF, at & 0xFF, 0]) + chunk
        checksum = (-sum(fields)) & 0xFF
        lines.append(":" + (fields + bytes([checksum])).hex().upper())
    lines.append(":00000001FF")
    return "\n".join(lines) + "\n"


def crc16_arc(data):
    """CRC-16/ARC, the box's check: reflected 0xA001, initial 0, no final XOR."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


# The large file of part 1: the 16 B/record text of the image over and over
# up to this size, then the end record: 64 KB of data in a file of 16 MiB, as
# a build that appends to its output, or a tool that writes the same
# addresses many times, leaves one.
LARGE_HEX_BYTES = 16 * 1024 * 1024


def repeated_hex_text(image, size):
    """The image's data records (16 bytes a record) repeated until the text
    holds at least size characters, then one end record."""
    body = hex_text(image, 16)[:-len(":00000001FF\n")]
    return body * (size // len(body) + 1) + ":00000001FF\n"


class TestFiles:
    """The image and its files in folder: .hex per record size, and .bin."""

    def __init__(self, folder, per_record_sizes=(16, 32)):
        self.image = random_image()
        self.crc = crc16_arc(self.image)
        self.hex = {}
        for size in per_record_sizes:
            path = os.path.join(folder, f"image{size}.hex")
            with open(path, "w", newline="\n") as f:
                f.write(hex_text(self.image, size))
            self.hex[size] = path
        self.large_hex = os.path.join(folder, "large.hex")
        with open(self.large_hex, "w", newline="\n") as f:
            f.write(repeated_hex_text(self.image, LARGE_HEX_BYTES))
        self.bin = os.path.join(folder, "image.bin")
        with open(self.bin, "wb") as f:
            f.write(self.image)
