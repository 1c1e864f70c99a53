#!/usr/bin/env python3
"""Writes the small starting inputs of every harness into tests/fuzz/seeds/NAME/. All are made
here, from the formats' own layouts: no third-party files. Run again after changing it."""
import os
import struct
import sys

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def mvhd(created, version=0, scale=1000, duration=5000):
    if version == 1:
        return box(b"mvhd", bytes([1, 0, 0, 0]) + struct.pack(">QQIQ", created, created, scale, duration) + bytes(80))
    return box(b"mvhd", bytes(4) + struct.pack(">IIII", created, created, scale, duration) + bytes(80))


def tkhd(w, h):
    return box(b"tkhd", bytes(4) + bytes(72) + struct.pack(">II", w << 16, h << 16))


def adts_frame(length=64, rate_index=4, channels=2):
    b = bytearray(length)
    b[0] = 0xFF
    b[1] = 0xF1
    b[2] = (1 << 6) | (rate_index << 2) | (channels >> 2)
    b[3] = ((channels & 3) << 6) | (length >> 11)
    b[4] = (length >> 3) & 0xFF
    b[5] = ((length & 7) << 5) | 0x1F
    b[6] = 0xFC
    return bytes(b)


def ts_packet(pid, stream, pts, payload=b""):
    t = pts
    pes = b"\0\0\x01" + bytes([stream]) + bytes(2) + b"\x80\x80\x05" + bytes(
        [0x21 | (t >> 29 & 0x0E), t >> 22 & 0xFF, (t >> 14 | 1) & 0xFF, t >> 7 & 0xFF, (t << 1 | 1) & 0xFF]) + payload
    p = bytes([0x47, 0x40 | pid >> 8, pid & 0xFF, 0x10]) + pes
    return p + b"\xFF" * (188 - len(p))


def asf_stream(kind, data):
    body = kind + bytes(16) + bytes(8) + struct.pack("<IIHI", len(data), 0, 1, 0) + data
    return b"\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65" + struct.pack("<Q", 24 + len(body)) + body


def asf(objects, count):
    return (b"\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C" + struct.pack("<QI", 30 + len(objects), count)
            + b"\x01\x02" + objects)


def jpeg(w, h, eoi=True):
    sof = b"\xFF\xC0" + struct.pack(">HBHHB", 11, 8, h, w, 1) + b"\x01\x11\x00"
    return b"\xFF\xD8" + b"\xFF\xE0" + struct.pack(">H", 16) + b"JFIF\x00" + bytes(9) + sof + (b"\xFF\xD9" if eoi else b"")


def tiff(little, w, h):
    e = "<" if little else ">"
    entries = struct.pack(e + "HHII", 256, 3, 1, w if little else w << 16) + struct.pack(e + "HHII", 257, 4, 1, h)
    return (b"II" if little else b"MM") + struct.pack(e + "HI", 42, 8) + struct.pack(e + "H", 2) + entries + bytes(4)


def id3(version, frames, flags=0):
    def size(n, safe):
        return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127]) if safe else struct.pack(">I", n)
    body = b"".join(i + size(len(d), version == 4) + b"\0\0" + d for i, d in frames) + bytes(16)
    return b"ID3" + bytes([version, 0, flags]) + size(len(body), True) + body + b"\xFF\xFB\x90\xC0" + bytes(413)


def exif_jpeg(ifd0, exif=(), marker=None):
    """A JPEG whose APP1 holds a little-endian TIFF: IFD0 entries, then an Exif IFD. Entries are
    (tag, type, count, value bytes); values longer than 4 bytes go after the IFDs."""
    def ifd(entries, start):
        out, data = struct.pack("<H", len(entries)), b""
        data_at = start + 2 + 12 * len(entries) + 4
        for tag, typ, count, value in entries:
            if len(value) <= 4:
                out += struct.pack("<HHI", tag, typ, count) + value.ljust(4, b"\0")
            else:
                out += struct.pack("<HHII", tag, typ, count, data_at + len(data))
                data += value + b"\0" * (len(value) % 2)
        return out + bytes(4) + data
    first = ifd(list(ifd0) + ([(0x8769, 4, 1, b"")] if exif else []), 8)
    if exif:  # the Exif IFD follows IFD0 and its data
        first = ifd(list(ifd0) + [(0x8769, 4, 1, struct.pack("<I", 8 + len(first)))], 8)
        first += ifd(list(exif), 8 + len(first))
    tiff = b"II*\0" + struct.pack("<I", 8) + first
    app1 = b"\xFF\xE1" + struct.pack(">H", len(tiff) + 8) + b"Exif\0\0" + tiff
    lead = b"" if marker is None else b"\xFF" + bytes([marker]) + struct.pack(">H", len(app1) + 2)
    return b"\xFF\xD8" + lead + app1 + jpeg(64, 48)[2:]


def ascii(tag, text):
    return (tag, 2, len(text) + 1, text + b"\0")


def sps(w, h):
    """An HEVC sequence parameter set NAL unit (type 33) as far as the picture size, then zeros."""
    bits = "0000" + "000" + "1" + "0" * 96  # VPS id, one layer, nesting; profile, tier and level
    ue = lambda v: "0" * (len(bin(v + 1)) - 3) + bin(v + 1)[2:]
    bits += ue(0) + ue(1) + ue(w) + ue(h)  # SPS id, 4:2:0, width, height
    bits += "1" + "0" * (-(len(bits) + 1) % 8)
    return bytes([33 << 1, 1]) + int(bits, 2).to_bytes(len(bits) // 8, "big") + bytes(4)


def full(kind, version, payload):
    return box(kind, bytes([version, 0, 0, 0]) + payload)


def heif(items, data, configs):
    """A HEIF file: items [(id, type, method, offset, length)], their data in mdat (method 0, offsets
    from mdat's payload) or idat (method 1), HEVC configurations [(w, h)]."""
    head = box(b"ftyp", b"heic" + bytes(4) + b"mif1heic")
    infe = b"".join(full(b"infe", 2, struct.pack(">HH", i, 0) + t + b"\0") for i, t, *_ in items)
    hvcc = b"".join(box(b"hvcC", bytes([1]) + bytes(20) + bytes([0xF3, 1, 0x21]) + struct.pack(">HH", 1, len(sps(w, h))) + sps(w, h))
                    for w, h in configs)
    ipco = box(b"ipco", hvcc + full(b"ispe", 0, struct.pack(">II", 64, 64)))
    idat = box(b"idat", data[1])

    def meta(mdat_at):
        locs = b"".join(struct.pack(">HHHHII", i, m, 0, 1, (mdat_at if m == 0 else 0) + o, n) for i, _, m, o, n in items)
        iloc = full(b"iloc", 1, bytes([0x44, 0x00]) + struct.pack(">H", len(items)) + locs)
        return full(b"meta", 0, full(b"hdlr", 0, bytes(4) + b"pict" + bytes(13)) + full(b"pitm", 0, struct.pack(">H", items[0][0])) +
                    full(b"iinf", 0, struct.pack(">H", len(items)) + infe) + iloc + box(b"iprp", ipco) + idat)

    at = len(head) + len(meta(0)) + 8
    return head + meta(at) + box(b"mdat", data[0])


def heif_properties(ipco, items, wide=False):
    """A HEIF file as far as its primary item's properties: item 1, associated as `items` says
    [(item, [property indexes])], in ipma's narrow or wide layout."""
    entries = struct.pack(">I", len(items))
    for item, indexes in items:
        entries += struct.pack(">IB" if wide else ">HB", item, len(indexes))
        entries += b"".join(struct.pack(">H", 0x8000 | i) if wide else bytes([i]) for i in indexes)
    pitm = full(b"pitm", 1, struct.pack(">I", 1)) if wide else full(b"pitm", 0, struct.pack(">H", 1))
    ipma = box(b"ipma", bytes([1, 0, 0, 1] if wide else [0, 0, 0, 0]) + entries)
    return box(b"ftyp", b"heic" + bytes(4) + b"mif1heic") + full(b"meta", 0, pitm + box(b"iprp", box(b"ipco", ipco) + ipma))


def t(secs):
    return struct.pack("<q", secs)


seeds = {
    "mp4": {
        "movie": box(b"ftyp", b"isom\0\0\0\0") + box(b"moov", mvhd(3786912000) + box(b"trak", tkhd(1920, 1080))),
        "movie_v1": box(b"ftyp", b"isom\0\0\0\0") + box(b"moov", mvhd(3786912000, 1) + box(b"trak", tkhd(640, 480))),
        "large_size": struct.pack(">I", 1) + b"mdat" + struct.pack(">Q", 24) + bytes(8) + box(b"moov", mvhd(1)),
        "lying_moov": box(b"ftyp", b"isom\0\0\0\0") + struct.pack(">I", 64 << 20) + b"moov" + bytes(16),
        "beyond_calendar": box(b"moov", mvhd(0x7FFFFFFF00000000, 1)),
    },
    "adts": {
        "frames": adts_frame() * 8,
        "id3": b"ID3\x04\x00\x00\x00\x00\x00\x0A" + bytes(10) + adts_frame(100, 3, 1) * 4,
        "one_frame": adts_frame(32, 11, 7),
    },
    "stream_headers": {
        "ts_ac3": ts_packet(0x1100, 0xBD, 45000, b"\x0B\x77\0\0\x58\x40\xF9\x70") + ts_packet(0x1011, 0xE0, 52200)
        + ts_packet(0x1100, 0xBD, 90000, b"\xFF\xF1\x50\x80\0\x1F\xFC"),
        "m2ts_mp3": b"".join(bytes(4) + p for p in (ts_packet(0x101, 0xC0, 9000, b"\xFF\xFB\x90\xC0"), ts_packet(0x101, 0xC0, 99000))),
        "asf": asf(asf_stream(b"\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B", bytes(73))
                   + asf_stream(b"\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B",
                                struct.pack("<HHIIHHH", 0x161, 2, 22050, 2501, 929, 16, 0)), 2),
        "wav": b"RIFF" + struct.pack("<I", 4 + 24 + 8 + 16) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16)
        + b"data" + struct.pack("<I", 16) + bytes(16),
    },
    "id3": {
        "v23_latin1": id3(3, [(b"TPE1", b"\0Orvel"), (b"TIT2", b"\0Silver Lights 1"), (b"TALB", b"\0Album 0"), (b"TRCK", b"\x001/12")]),
        "v23_utf16": id3(3, [(b"TPE1", b"\x01\xFF\xFE" + "Ärger".encode("utf-16-le")), (b"TYER", b"\x001999"), (b"TDAT", b"\x003112"), (b"TIME", b"\x002359"), (b"TXXX", b"\0Replay\0gain")]),
        "v24_utf8": id3(4, [(b"TPE1", "\x03日本".encode()), (b"TDRC", b"\x032001-02-03T04:05"), (b"TCON", b"\x03Synthwave\0Rock"), (b"TBPM", b"\x03127.5")]),
        "v24_utf16be": id3(4, [(b"TIT2", b"\x02" + "Title".encode("utf-16-be")), (b"TPOS", b"\x031/2"), (b"APIC", bytes(200))]),
    },
    "image_header": {
        "png": b"\x89PNG\r\n\x1a\n" + box(b"IHDR", struct.pack(">IIBBBBB", 640, 480, 8, 2, 0, 0, 0))[0:8] + struct.pack(">II", 640, 480) + bytes(9),
        "gif": b"GIF89a" + struct.pack("<HH", 320, 200) + bytes(16),
        "jpeg": jpeg(800, 600),
        "jpeg_cut": jpeg(800, 600, False),
        "webp_vp8": b"RIFF" + struct.pack("<I", 30) + b"WEBPVP8 " + struct.pack("<I", 10) + bytes(3) + b"\x9d\x01\x2a" + struct.pack("<HH", 100, 50),
        "webp_vp8l": b"RIFF" + struct.pack("<I", 30) + b"WEBPVP8L" + struct.pack("<I", 5) + b"\x2f" + struct.pack("<I", 99 | 49 << 14),
        "webp_vp8x": b"RIFF" + struct.pack("<I", 30) + b"WEBPVP8X" + struct.pack("<I", 10) + bytes(4) + (99).to_bytes(3, "little") + (49).to_bytes(3, "little"),
        "bmp": b"BM" + bytes(12) + struct.pack("<Iii", 40, 64, -32) + bytes(16),
        "tiff_le": tiff(True, 300, 200),
        "tiff_be": tiff(False, 300, 200),
        "heif_turned": heif_properties(full(b"ispe", 0, struct.pack(">II", 320, 240)) + box(b"irot", b"\x01")
                                       + box(b"clap", struct.pack(">IIIIiIiI", 200, 1, 100, 1, 0, 1, 0, 1)), [(2, [1]), (1, [1, 2, 3])]),
        "heif_wide": heif_properties(full(b"ispe", 0, struct.pack(">II", 640, 480)), [(1, [1])], wide=True),
        "bigtiff": b"II" + struct.pack("<HHHQ", 43, 8, 0, 16) + struct.pack("<Q", 1) + struct.pack("<HHQQ", 256, 16, 1, 77) + bytes(8),
    },
    "jpeg_exif": {
        "camera": exif_jpeg([ascii(0x010F, b"Canon"), ascii(0x0110, b"EOS R6"), (0x0112, 3, 1, struct.pack("<H", 6))],
                            [(0x829A, 5, 1, struct.pack("<II", 1, 125)), ascii(0x9003, b"2023:07:14 18:30:05"),
                             ascii(0x9291, b"25"), (0x9209, 3, 1, struct.pack("<H", 0x19)), ascii(0xA434, b"RF24-105mm")]),
        "make_only": exif_jpeg([ascii(0x010F, b"Nikon")]),
        "no_exif": jpeg(64, 48),
        # A marker Exiv2 reads no length after, with two bytes that would skip the first Exif segment.
        "lengthless_marker": exif_jpeg([ascii(0x010F, b"A")], marker=0xF0) + exif_jpeg([ascii(0x010F, b"B")])[2:],
    },
    "pending": {
        "batch": b"vorl unfinished batch 1\nbegin 2\n6:/a/one10:/a/.vorl-1 2049 77\n4:/a/b4:/a/c 1 2\nend\n",
        "undo_torn": b"vorl unfinished undo 1\nbegin 1\n2:/x2:/y 3 4\nend\nbegin 1\n2:/p",
        "torn_begin": b"vorl unfinished batch 1\nbeg",
        "odd_names": b"vorl unfinished batch 1\nbegin 1\n3:a\nb5: end\n 0 18446744073709551615\nend\n",
    },
    "file_list": {
        "lines": b"a.txt\nfolder/b c.jpg\n\n/abs/d\r\n",
        "nul": b"one\0two\nlines\0\0three",
        "empty": b"\n\n",
    },
    "csv": {
        "plain": b"a.txt,renamed.txt\ndir/b.jpg,\"with, comma.jpg\"\r\n",
        "tabs": b"a.txt\tnew\n/abs/c\t\"quote \"\"x\"\"\"\n",
        "hostile": b"a.txt,..\ndir/b.jpg,a/b\n/abs/c,.\nx,\n",
    },
    "filter": {
        "wildcard": b"\x00*.jpg size>10k",
        "regex": b"\x01^IMG_\\d+ modified>=2024-01-01 kind:image",
        "terms": b"\x00len<=20 pathlen>3 created<2020-02-29 kind:audio,video",
    },
    "template": {
        "tokens": b"{artist} - {title}",
        "optional": b"[{track:02} ]{name}[ ({year})]",
        "dates": b"{modified:%Y-%m-%d %H:%M:%S%.3f %:z} {created:%A %e %B}",
        "numbers": b"{size:.2} {width:05}x{height}",
    },
    "heif_sizes": {
        # One HEVC image whose data repeats its parameter set, in two extents' worth of mdat.
        "hevc": heif([(1, b"hvc1", 0, 0, 0)], (struct.pack(">I", len(sps(640, 480))) + sps(640, 480), b""), [(640, 480)]),
        # A 2 × 2 grid (its description in idat) of two tiles' items, sharing one configuration.
        "grid": heif([(1, b"grid", 1, 0, 8), (2, b"hvc1", 0, 0, 4), (3, b"hvc1", 0, 4, 4)],
                     (bytes(8), struct.pack(">BBBBHH", 0, 0, 1, 1, 1024, 768)), [(512, 384)]),
    },
    "datefmt": {
        "iso": t(1700000000) + b"%Y-%m-%dT%H:%M:%S%.6f%:z",
        "words": t(-86400 * 366) + b"%A, %-d %B %Y %I:%M %p %j %U %W %G-W%V-%u %s",
        "plain": t(0) + b"2024-02-29",
        "far": t(0x7FFFFFFFFFFFFFFF) + b"%c",
        "padding": t(1234567890) + b"%_m/%-d/%0e %::z %#Z %%",
        "int64_min": t(-(2**63)),  # once overflowed the time of day
    },
    "journal": {
        "object": b'{\n  "pairs": [\n    ["/a/1.txt", "/a/2.txt"]\n  ],\n  "copy": false,\n  "times": [\n    ["/a/2.txt", {"secs_since_epoch": 1, "nanos_since_epoch": 2}, {"secs_since_epoch": 3, "nanos_since_epoch": 4}]\n  ]\n}\n',
        "array": b'[["/x/a", "/x/b"], ["/x/c", "/x/d"]]',
        "times_arrays": b'{"copy": true, "pairs": [], "times": [["/p", [5, 1000000001], [6, 0]]], "extra": [[{}]]}',
    },
    "steps": {
        "object": b'{"steps": [{"type": "replace", "find": "a", "with": "b", "case_sensitive": true}], "sort": ["Name", false]}',
        "positional": b'[["add", "x", {"At": 2}], ["translate", "a=b"], ["case", "Lower"]]',
        "options": b'[{"type": "extension", "mode": {"Set": ".JPG"}}, {"type": "number", "start": -5, "step": 1, "pad": 3, "pos": "Suffix", "sep": "", "carry": true}]',
        "date": b'[{"type": "date", "source": "Modified", "format": "%Y-%m-%d", "pos": "Prefix", "sep": " "}]',
    },
}

for harness, files in seeds.items():
    d = os.path.join(root, harness)
    os.makedirs(d, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
print(f"seeds written to {root}", file=sys.stderr)
