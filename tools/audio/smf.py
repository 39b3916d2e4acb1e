"""A minimal Standard MIDI File writer (format 1), standard library only."""
import struct

PPQ = 480


def _vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def _track(events):
    """events: list of (tick, order, bytes). Order breaks ties so note-offs go before note-ons."""
    events.sort(key=lambda e: (e[0], e[1]))
    data = bytearray()
    last = 0
    for tick, _, msg in events:
        data += _vlq(tick - last) + msg
        last = tick
    data += _vlq(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def write(path, tempo_us, tracks, end_tick):
    """tracks: list of event lists (tick, order, bytes); the first holds tempo and the end marker."""
    meta = [(0, 0, b"\xff\x51\x03" + tempo_us.to_bytes(3, "big")),
            (0, 0, b"\xff\x58\x04\x04\x02\x18\x08")]
    # A silent controller at the end keeps the player running until end_tick.
    meta.append((end_tick, 9, bytes([0xB0, 110, 0])))
    body = b"".join(_track(list(t)) for t in [meta] + tracks)
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks) + 1, PPQ) + body)
