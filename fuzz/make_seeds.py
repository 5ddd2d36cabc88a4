#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets whose inputs are not plain
files a user would write by hand: the instrument replies and the viewer's
shared-memory records are laid out the way the targets' FuzzedDataProvider
takes them apart, and the ".ram", curve and ELF seeds are binary or long.
Run from the repository root; the files it writes are checked in."""
import os
import struct
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


class Provider:
    """Builds input for FuzzedDataProvider: byte runs are taken from the
    front, integers from the back (most significant byte first)."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()

    def integer(self, value, low, high, size):
        span = high - low
        count = 0
        while count < size and (span >> (8 * count)) > 0:
            count += 1
        x = value - low
        for i in reversed(range(count)):
            self.back.append((x >> (8 * i)) & 0xFF)

    def run(self, data):
        self.front += bytes(data)

    def data(self):
        return bytes(self.front) + bytes(reversed(self.back))


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- instrument replies --------------------------------------------------

def answer(p, parts, fail_looks=0, line_errors=False):
    shape = len(parts) & 3
    if fail_looks:
        shape |= 0x04 | ((fail_looks & 3) << 3)
    if line_errors:
        shape |= 0x20 | 0x40
    p.integer(shape, 0, 255, 1)
    for delay, data in parts:
        p.integer(delay, 0, 1600, 8)
        p.integer(len(data), 0, 600, 8)
        p.run(data)


def meter_reply(display=b" 1.0000 ", sign=b"+", digit=b"0"):
    r = bytearray(22)
    r[0], r[1] = 0x10, 0x02
    r[4], r[5] = 0x06, 0x00
    r[8:16] = display
    r[17] = sign[0]
    r[18] = digit[0]
    r[20], r[21] = 0x10, 0x03
    return bytes(r)


def instrument_seed(operation, step=1, early=None, answers=(), extra=None):
    p = Provider()
    p.integer(step, 1, 64, 8)
    answer(p, early or [])
    p.integer(operation, 0, 7, 4)
    if extra:
        extra(p)
    for parts in answers:
        answer(p, *parts) if isinstance(parts, tuple) else answer(p, parts)
    return p.data()


def instrument_seeds():
    t = "instrument_reply_fuzz"
    com = lambda p: p.integer(2, 0, 15, 4)
    # Calibrator probe: "*OPT" and CR, each answered with its echo.
    write(t, "fluke_echo", instrument_seed(0, extra=com, answers=[[(5, b"*OPT")], [(5, b"\r\n")]]))
    # Power supply: three quiet commands, then the identity in two parts.
    ident = b"HEWLETT-PACKARD,E3631A,0,2.1-5.0-1.0\r\n"
    write(t, "power_identity", instrument_seed(1, extra=com, early=[(0, b"noise")],
                                               answers=[[], [], [], [], [(100, ident[:10]), (300, ident[10:])]]))
    # Chamber: read of one word at 16.
    write(t, "chamber_ok", instrument_seed(2, extra=com, answers=[[(20, b"\x0201RSD,OK,0001\r\n")]]))
    # Meters: a whole reply, one in two parts, one with no exponent digit.
    meter = lambda p: p.integer(3, 0, 5, 4)
    write(t, "meter_whole", instrument_seed(3, extra=meter, answers=[[(30, meter_reply())]]))
    r = meter_reply(b"-0.0312 ", b"-", b"3")
    write(t, "meter_split", instrument_seed(3, extra=meter, answers=[[(30, r[:14]), (250, r[14:])]]))
    write(t, "meter_bad_exponent", instrument_seed(3, extra=meter,
                                                   answers=[([(30, meter_reply(digit=b"x"))], 2, True)]))
    # A line that trickles in and one that never ends.
    write(t, "line_trickle", instrument_seed(6, early=[(100, b"5.0000"), (900, b"V\r")]))
    write(t, "line_endless", instrument_seed(6, early=[(0, b"A" * 600)]))

    def chamber_read(p):
        p.integer(3, 0, 99, 4)
        p.integer(0x0102, 0, 0xFFFF, 2)
    write(t, "chamber_words", instrument_seed(4, extra=chamber_read,
                                              answers=[[(10, b"\x0201RSD,OK,0001,FE70,7FFF\r\n")]]))

    def chamber_write(p):
        for v in (-400, 1, 65535, 0):
            p.integer(v, -32768, 65535, 4)
        p.integer(0x0101, 0, 0xFFFF, 2)
        p.integer(2, 0, 4, 8)
    write(t, "chamber_write", instrument_seed(5, extra=chamber_write, answers=[[(10, b"\x0201WSD,OK\r\n")]]))


# ---- viewer shared-memory records -----------------------------------------

def record(kind, payload=b"", channel=0, parameter=0, time=0, length=None):
    n = len(payload) if length is None else length
    return struct.pack("<B3xBBHI", channel, kind, parameter, n, time) + payload


def viewer_seed(start, looks, steady=False):
    p = Provider()
    p.integer(start, 0, 0xFFFFFFFF, 4)
    p.integer(1 if steady else 0, 0, 255, 1)  # ConsumeBool: the low bit
    for step, mapping in looks:
        p.integer(step, 0, 255, 1)
        p.integer(len(mapping), 0, 2100, 8)
        p.run(mapping)
    return p.data()


def viewer_seeds():
    t = "viewer_link_fuzz"
    samples = lambda ch, t0, n: record(1, b"".join(struct.pack("<i", 1000 * ch + i) for i in range(n)), ch, 0, t0)
    run = [(0, record(2, parameter=7, time=1000))]
    for k in range(6):
        run.append((20, samples(k % 5, 1000 + 20 * (k + 1), 16)))
    run.append((0x80 | 70, record(4, struct.pack("<7d", 1.5, 0.5, 0.1, 17.2, 0.4, 0.2, 18.0))))
    run.append((0, record(6)))
    run.append((5, record(3)))
    write(t, "run", viewer_seed(1000, run))
    # Joined in the middle of a run, a record cut short and a length past the end.
    odd = [(10, samples(2, 50, 4)), (60, samples(2, 120, 3)), (0, record(1, b"\x01\x02", 7)),
           (0, record(1, b"\x00" * 8, 0, length=500)), (0, b"\x01\x00"), (0, record(4, b"\x00" * 20))]
    write(t, "odd", viewer_seed(0, odd))
    # The same where the viewer's millisecond clock is about to wrap.
    write(t, "odd_wrap", viewer_seed(0xFFFFFF00, odd))
    # A steady producer, packets every 10 ms on two channels, once far from
    # and once across the wrap of the millisecond clock.
    steady = [(0, record(2, parameter=3))]
    for k in range(120):
        steady.append((10 if k % 2 == 0 else 0, samples(k % 2, 0, 4)))
    write(t, "steady", viewer_seed(0x10000000, steady, steady=True))
    write(t, "steady_wrap", viewer_seed(0xFFFFFEA1, steady, steady=True))


# ---- files -----------------------------------------------------------------

def ram_seeds():
    t = "ram_file_fuzz"
    lines = ["%02X" % ((a * 37) & 0xFF) if a % 9 else "-" for a in range(512)]
    for a in range(512):
        mark, hint = (a % 5 == 0), (a % 7 == 0)
        lines += [" %d %d" % (mark, hint), str(0x0000FF if mark else 0), "hint %d" % a if hint else ""]
    write(t, "marked.ram", ("\r\n".join(lines) + "\r\n").encode())
    write(t, "short.ram", ("\r\n".join(lines[:700]) + "\r\n").encode())
    bad = list(lines)
    bad[512 + 3 * 4 + 1] = "red"
    write(t, "bad_colour.ram", ("\n".join(bad)).encode())


def curve_seeds():
    t = "curve_file_fuzz"
    recs = b"".join(struct.pack("<iii", i % 5, 1000 - i, 10 * i) for i in range(120))
    write(t, "run.ccf", recs)
    write(t, "odd_channels.ccf", struct.pack("<iiiiiiiii", 261, 5, 2147483647, -1, 7, -2147483648, 4, 0, 3))
    write(t, "cut.ccf", recs[:25])


def elf_seed():
    text = (b"TYPELIB 1\nlibid={9E1B3C52-5A77-4C35-9B6F-3D2A7A1E6F10}\nname=Corvanta\n"
            b"helpstring=Serial port set-up\nversion=1.0\nlcid=0\nsyskind=win64\nflags=8\n")
    write("type_library_fuzz", "library.tlb", text)
    write("type_library_fuzz", "no_help.tlb", b"TYPELIB 1\nname=X\nlibid={00000000-0000-0000-0000-000000000001}\n"
          b"version=65535.0\nlcid=ffffffff\nsyskind=mac\nfuture=1\n")
    with tempfile.TemporaryDirectory() as d:
        src, obj, sec = (os.path.join(d, n) for n in ("e.s", "e.o", "t.bin"))
        open(src, "w").close()
        with open(sec, "wb") as f:
            f.write(text + b"\0\0\0")
        subprocess.run(["as", "-o", obj, src], check=True)
        subprocess.run(["objcopy", "--add-section", ".typelib=" + sec, obj], check=True)
        subprocess.run(["strip", "--strip-all", "--keep-section=.typelib", obj], check=True)
        with open(obj, "rb") as f:
            write("type_library_fuzz", "embedded.o", f.read())


def hid_seeds():
    t = "hid_descriptor_fuzz"
    write(t, "vendor64", bytes.fromhex("0600ff0901a10115002600ff75089540" "09018102954009019102c0"))
    write(t, "numbered", bytes.fromhex("0600ff0901a1018501750895080901a4" "95208102b495108102850291020901"
                                       "9510b102fe0201aabbc0"))
    write(t, "cut", bytes.fromhex("0600ff0901a101750896"))


if __name__ == "__main__":
    instrument_seeds()
    viewer_seeds()
    ram_seeds()
    curve_seeds()
    elf_seed()
    hid_seeds()
