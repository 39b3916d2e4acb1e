#!/usr/bin/env python3
"""The era music as note data: one loop per era, written as MIDI for FluidSynth.

    python3 tools/audio/compose_music.py OUT_DIR [ERA ...]

Each loop is written three times in a row (OUT_DIR/<era>.mid) so the renderer
can cut the middle pass: it starts with the previous pass's reverb and release
tails already sounding, exactly as it will when the game loops it.
OUT_DIR/<era>.json gives the loop length in seconds for the cutter.
Everything is deterministic: the same script writes the same files.
"""
import json
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
import smf  # noqa: E402

PASSES = 3
NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
QUALITY = {  # intervals above the root
    "": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
    "maj7": (0, 4, 7, 11), "6": (0, 4, 7, 9), "m6": (0, 3, 7, 9), "dim": (0, 3, 6, 9),
    "5": (0, 7), "sus": (0, 5, 7), "add9": (0, 4, 7, 14), "m9": (0, 3, 7, 10, 14),
    "9": (0, 4, 7, 10, 14),
}
KICK, RIM, SNARE, CLAP, ESNARE = 36, 37, 38, 39, 40
HH, PEDAL, OPEN, CRASH, RIDE, BELL = 42, 44, 46, 49, 51, 53
TOM_LO, TOM_MID, TOM_HI, TAMB, COWBELL, SHAKER = 45, 47, 50, 54, 56, 70
KITS = {"standard": 0, "room": 8, "power": 16, "electronic": 24, "808": 25, "jazz": 32, "brush": 40}


def chord(sym):
    """'Bb7' -> (root pitch class, intervals)."""
    root = NOTE[sym[0]]
    rest = sym[1:]
    if rest[:1] == "b":
        root, rest = root - 1, rest[1:]
    elif rest[:1] == "#":
        root, rest = root + 1, rest[1:]
    return root % 12, QUALITY[rest]


def tones(sym, low, high):
    """All pitches of the chord between low and high."""
    root, ivs = chord(sym)
    pcs = {(root + i) % 12 for i in ivs}
    return [p for p in range(low, high + 1) if p % 12 in pcs]


def voicing(sym, centre, n=4):
    """n chord tones closest to centre, ascending: a close voicing that moves little."""
    ts = sorted(tones(sym, centre - 12, centre + 12), key=lambda p: abs(p - centre))
    return sorted(ts[:n])


def bass_root(sym, low=28, high=45):
    root, _ = chord(sym)
    return next(p for p in range(low, high + 1) if p % 12 == root)


class Song:
    def __init__(self, name, bpm, bars, seed, beats_per_bar=4, swing=0.0):
        self.name, self.bpm, self.bars, self.bpb = name, bpm, bars, beats_per_bar
        self.swing = swing  # 0 straight, 1 full triplet swing of the eighths
        self.parts = {}
        self.rng = random.Random(seed)

    @property
    def beats(self):
        return self.bars * self.bpb

    def seconds(self):
        return self.beats * 60.0 / self.bpm

    def part(self, name, channel, program, vol=100, pan=64, reverb=40, chorus=0, bank=0,
             bend=0):
        self.parts[name] = {"ch": channel, "program": program, "bank": bank, "vol": vol,
                            "pan": pan, "reverb": reverb, "chorus": chorus, "bend": bend,
                            "notes": [], "ccs": []}

    def kit(self, kind, vol=100, reverb=30):
        self.part("drums", 9, KITS[kind], vol=vol, reverb=reverb, bank=128)

    def t(self, beat):
        """Swung time of a beat position: the off-beat eighth moves towards the triplet."""
        whole = int(beat // 1)
        frac = beat - whole
        if self.swing and abs(frac - 0.5) < 1e-6:
            frac = 0.5 + self.swing / 6.0
        elif self.swing and abs(frac - 0.25) < 1e-6:
            frac = 0.25 + self.swing / 12.0
        elif self.swing and abs(frac - 0.75) < 1e-6:
            frac = 0.75 + self.swing / 12.0
        return whole + frac

    def note(self, part, beat, dur, pitch, vel=90, swing=True):
        start = self.t(beat) if swing else beat
        vel = max(1, min(127, int(vel + self.rng.randint(-6, 6))))
        self.parts[part]["notes"].append((start, dur, int(pitch), vel))

    def chord_at(self, part, beat, dur, pitches, vel=80, strum=0.0):
        for i, p in enumerate(pitches):
            self.note(part, beat + i * strum, dur, p, vel)

    def cc(self, part, beat, ctrl, value):
        self.parts[part]["ccs"].append((beat, ctrl, int(value)))

    def grid(self, part, bar, pattern, pitch, vel=95, dur=None):
        """A one-bar step pattern: 'X' accent, 'x' normal, 'o' ghost, '.' rest."""
        steps = len(pattern)
        step = self.bpb / steps
        levels = {"X": vel + 20, "x": vel, "o": vel - 40}
        for i, c in enumerate(pattern):
            if c in levels:
                beat = bar * self.bpb + i * step
                # Triplet grids already swing; the swing map is for straight grids.
                self.note(part, beat, dur or step * 0.9, pitch, levels[c], swing=steps % 3 != 0)

    def drums(self, bars, patterns, vel=95):
        for bar in bars:
            for pitch, pattern in patterns.items():
                self.grid("drums", bar, pattern, pitch, vel)

    def write(self, out_dir):
        tempo_us = round(60_000_000 / self.bpm)
        loop_ticks = self.beats * smf.PPQ
        tracks = []
        for p in self.parts.values():
            ch = p["ch"]
            ev = []
            if p["bank"]:
                ev.append((0, 1, bytes([0xB0 | ch, 0, p["bank"]])))
            ev += [(0, 1, bytes([0xC0 | ch, p["program"]])),
                   (0, 1, bytes([0xB0 | ch, 7, p["vol"]])),
                   (0, 1, bytes([0xB0 | ch, 10, p["pan"]])),
                   (0, 1, bytes([0xB0 | ch, 91, p["reverb"]])),
                   (0, 1, bytes([0xB0 | ch, 93, p["chorus"]]))]
            bend = 8192 + p["bend"]
            ev.append((0, 1, bytes([0xE0 | ch, bend & 0x7F, bend >> 7])))
            for n in range(PASSES):
                off = n * loop_ticks
                for start, dur, pitch, vel in p["notes"]:
                    on = off + round(start * smf.PPQ)
                    ev.append((on, 3, bytes([0x90 | ch, pitch, vel])))
                    ev.append((on + max(1, round(dur * smf.PPQ)), 2, bytes([0x80 | ch, pitch, 0])))
                for beat, ctrl, value in p["ccs"]:
                    ev.append((off + round(beat * smf.PPQ), 1, bytes([0xB0 | ch, ctrl, value])))
            tracks.append(ev)
        end = PASSES * loop_ticks + 4 * smf.PPQ
        smf.write(os.path.join(out_dir, self.name + ".mid"), tempo_us, tracks, end)
        exact = self.beats * tempo_us / 1e6  # what the player plays, tempo rounded to 1 us
        with open(os.path.join(out_dir, self.name + ".json"), "w") as f:
            json.dump({"loop_seconds": exact, "bpm": self.bpm, "bars": self.bars}, f)


# ---- melody ---------------------------------------------------------------------

def melody(song, part, changes, rhythm, low, high, form="AABA", vel=92, scale=None,
           phrase_bars=2, start=0):
    """A tune over the changes: strong beats take chord tones near the last note,
    weak ones step through the scale; phrases marked alike repeat, bent to the chords.

    changes: one chord per half bar; rhythm: (beat, length) cells of one phrase."""
    scale = scale or [0, 2, 4, 5, 7, 9, 11]
    key = chord(changes[0])[0]
    pcs = {(key + s) % 12 for s in scale}
    scale_notes = [p for p in range(low, high + 1) if p % 12 in pcs]
    rng = song.rng
    made = {}
    last = (low + high) // 2
    phrase_beats = phrase_bars * song.bpb
    for i, label in enumerate(form):
        base = start + i * phrase_beats
        cells = []
        for beat, length in rhythm:
            at = base + beat
            sym = changes[int(at // (song.bpb / 2)) % len(changes)]
            strong = beat % 1 == 0 and int(beat) % 2 == 0
            if label in made:
                # Same contour as before, fitted to this phrase's chords.
                pitch = made[label][len(cells)]
                if strong:
                    pitch = min(tones(sym, low, high), key=lambda p: abs(p - pitch))
            elif strong or rng.random() < 0.3:
                cand = tones(sym, low, high)
                pitch = min(cand, key=lambda p: abs(p - last) + rng.random() * 7)
            else:
                idx = min(range(len(scale_notes)), key=lambda k: abs(scale_notes[k] - last))
                idx = max(0, min(len(scale_notes) - 1, idx + rng.choice((-1, 1, 1, -2, 2))))
                pitch = scale_notes[idx]
            cells.append(pitch)
            last = pitch
            song.note(part, at, length, pitch, vel + (10 if strong else 0))
        made.setdefault(label, cells)


def per_half_bar(prog, halves_per_chord=2):
    """Expands a chord list (one chord per bar by default) to one entry per half bar."""
    out = []
    for c in prog:
        out += [c] * halves_per_chord
    return out


# ---- the eras -------------------------------------------------------------------

def era_1920s():
    # Charleston: stride piano, banjo on the off-beats, tuba, brushes, clarinet and trumpet.
    s = Song("1920s", 224, 32, seed=1920, swing=0.45)
    s.part("piano", 0, 3, vol=96, pan=54, reverb=35)      # honky-tonk piano
    s.part("banjo", 1, 105, vol=80, pan=90, reverb=30)
    s.part("tuba", 2, 58, vol=100, pan=64, reverb=25)
    s.part("clarinet", 3, 71, vol=100, pan=40, reverb=45)
    s.part("trumpet", 4, 59, vol=84, pan=84, reverb=45)   # muted trumpet
    s.kit("brush", vol=90)
    prog = ["C", "C", "A7", "A7", "D7", "D7", "G7", "G7",
            "C", "C", "A7", "A7", "D7", "G7", "C", "G7"]
    bars = prog * 2
    for b, c in enumerate(bars):
        beat = b * 4
        root = bass_root(c, 36, 47)
        fifth = root + 7 if root + 7 <= 50 else root - 5
        # Stride: bass on 1 and 3, chord on 2 and 4.
        s.note("piano", beat, 0.9, root - 12 if b % 2 == 0 else root, 96)
        s.chord_at("piano", beat + 1, 0.6, voicing(c, 62, 3), 78)
        s.note("piano", beat + 2, 0.9, fifth, 90)
        s.chord_at("piano", beat + 3, 0.6, voicing(c, 62, 3), 80)
        s.note("tuba", beat, 1.6, root - 12, 100)
        s.note("tuba", beat + 2, 1.6, fifth - 12, 92)
        for k in (1, 3):
            s.chord_at("banjo", beat + k, 0.3, voicing(c, 60, 4), 84, strum=0.02)
        if b % 4 == 0:  # the Charleston figure: dotted quarter, then the "and" of two
            s.chord_at("banjo", beat + 1.5, 0.3, voicing(c, 60, 4), 96, strum=0.02)
        s.drums([b], {SNARE: "o.x.o.x.", 41: "x...x...", PEDAL: "..x...x.", RIDE: "x.xxx.xx"}, 75)
    rhythm = [(0, 1.5), (1.5, 1), (2.5, 1), (4, 0.5), (4.5, 0.5), (5, 0.5), (5.5, 1),
              (6.5, 1.5)]
    melody(s, "clarinet", per_half_bar(bars), rhythm, 62, 84, form="AABAAABACCDCAABA", vel=92)
    # Trumpet answers at the end of each four bars.
    for b in range(3, 32, 4):
        c = bars[b]
        for i, p in enumerate(voicing(c, 72, 3)):
            s.note("trumpet", b * 4 + 1 + i * 0.5, 0.5, p, 90)
        s.note("trumpet", b * 4 + 2.5, 1.2, voicing(c, 76, 1)[0], 96)
    return s


def era_1930s():
    # Swing band: walking bass, four-to-the-bar guitar, ride, brass and sax riffs.
    s = Song("1930s", 164, 16, seed=1930, swing=0.8)
    s.part("bass", 0, 32, vol=108, pan=60, reverb=25)     # upright
    s.part("guitar", 1, 24, vol=72, pan=86, reverb=30)
    s.part("saxes", 2, 65, vol=96, pan=44, reverb=45)     # alto
    s.part("brass", 3, 56, vol=92, pan=80, reverb=50)     # trumpets
    s.part("trombone", 4, 57, vol=88, pan=30, reverb=45)
    s.part("piano", 5, 0, vol=70, pan=64, reverb=35)
    s.kit("jazz", vol=92)
    prog = ["Bb6", "G7", "Cm7", "F7", "Bb6", "G7", "Cm7", "F7",
            "Eb6", "Edim", "Bb6", "G7", "C7", "F7", "Bb6", "F7"]
    for b, c in enumerate(prog):
        beat = b * 4
        nxt = bass_root(prog[(b + 1) % 16], 34, 45)
        root = bass_root(c, 34, 45)
        walk = [root, tones(c, root + 1, root + 9)[0], tones(c, root + 5, root + 12)[0],
                nxt + (1 if nxt < root + 6 else -1)]
        for k, p in enumerate(walk):
            s.note("bass", beat + k, 0.9, p, 100 if k % 2 == 0 else 88)
            s.chord_at("guitar", beat + k, 0.5, voicing(c, 56, 3), 70 if k % 2 else 62)
        s.drums([b], {RIDE: "x..x..x..x..", PEDAL: "...x.....x..", KICK: "o.....o.....",
                      SNARE: ".........o.."}, 80)
        if b % 2 == 1:
            s.chord_at("piano", beat + 1.5, 0.4, voicing(c, 70, 3), 68)
    # The riff: saxes state it, brass hits back on the off-beats.
    riff = [(0, 0.5), (0.5, 0.5), (1, 1), (2.5, 0.5), (3, 1)]
    for b in range(0, 16, 2):
        c = prog[b]
        top = voicing(c, 70, 4)
        for k, (at, ln) in enumerate(riff):
            s.note("saxes", b * 4 + at, ln, top[[0, 1, 2, 1, 3][k]], 96)
        c2 = prog[b + 1]
        for at in (4.5, 6.5):
            s.chord_at("brass", b * 4 + at, 0.4, voicing(c2, 74, 3), 100)
            s.note("trombone", b * 4 + at, 0.4, voicing(c2, 55, 1)[0], 96)
        if b in (6, 14):
            s.note("brass", b * 4 + 7, 1.0, voicing(c2, 82, 1)[0], 110)
    s.drums([7, 15], {SNARE: "..x..x..x.xx"}, 90)
    s.drums([0, 8], {CRASH: "x..........."}, 80)
    return s


def era_1940s():
    # Boogie-woogie: rolling left-hand eights under a twelve-bar blues, clarinet and brass.
    s = Song("1940s", 150, 24, seed=1940, swing=0.9)
    s.part("piano", 0, 0, vol=110, pan=60, reverb=30)
    s.part("bass", 1, 32, vol=96, pan=64, reverb=20)
    s.part("clarinet", 2, 71, vol=98, pan=40, reverb=45)
    s.part("brass", 3, 56, vol=88, pan=88, reverb=50)
    s.part("sax", 4, 66, vol=86, pan=30, reverb=40)       # tenor
    s.kit("room", vol=88)
    blues = ["F7", "F7", "F7", "F7", "Bb7", "Bb7", "F7", "F7", "C7", "Bb7", "F7", "C7"]
    prog = blues * 2
    boogie = [0, 4, 7, 9, 10, 9, 7, 4]
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 29, 40)
        for k, iv in enumerate(boogie):
            s.note("piano", beat + k * 0.5, 0.45, root + 12 + iv, 92 if k % 2 == 0 else 78)
        for k in range(4):
            s.note("bass", beat + k, 0.8, root + boogie[k * 2], 90)
        # Right hand: off-beat chord jabs, a tremolo at the end of the chorus.
        s.chord_at("piano", beat + 1.5, 0.3, voicing(c, 70, 3), 84)
        s.chord_at("piano", beat + 3.5, 0.3, voicing(c, 70, 3), 80)
        s.drums([b], {SNARE: "...x.....x..", KICK: "x.....x.....", RIDE: "x.xx.xx.xx.x",
                      PEDAL: "...x.....x.."}, 80)
        if b % 12 == 11:
            s.drums([b], {SNARE: "......x.xx.x"}, 95)
        if b % 4 == 2:
            for at in (0.5, 1.5):
                s.chord_at("brass", beat + at, 0.4, voicing(c, 72, 3), 100)
    rhythm = [(0, 0.5), (0.5, 0.5), (1, 0.5), (1.5, 1.5), (4, 0.5), (4.5, 0.5), (5, 1),
              (6, 2)]
    blues_scale = [0, 3, 5, 6, 7, 10]
    melody(s, "clarinet", per_half_bar(prog), rhythm, 65, 86, form="AABAAB" + "CCBCCB",
           vel=92, scale=blues_scale)
    for b in range(0, 24, 4):
        s.note("sax", b * 4 + 2, 2, bass_root(prog[b], 46, 57) + 7, 84)
    return s


def era_1950s():
    # Rock'n'roll shuffle: driving backbeat, slap bass, guitar boogie riff, piano triplets, sax.
    s = Song("1950s", 172, 24, seed=1950, swing=0.0)
    s.part("guitar", 0, 29, vol=86, pan=86, reverb=30)    # overdriven, not yet distorted
    s.part("bass", 1, 32, vol=104, pan=64, reverb=15)
    s.part("piano", 2, 1, vol=84, pan=40, reverb=30)
    s.part("sax", 3, 66, vol=104, pan=56, reverb=40)
    s.kit("standard", vol=100, reverb=25)
    blues = ["A7", "A7", "A7", "A7", "D7", "D7", "A7", "A7", "E7", "D7", "A7", "E7"]
    prog = blues * 2
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 33, 44)
        # Shuffle in triplets: long-short, the riff rocks between the fifth and the sixth.
        for k in range(4):
            iv = 7 if k % 2 == 0 else 9
            for sub, ln in ((0, 0.6), (2 / 3, 0.3)):
                s.chord_at("guitar", beat + k + sub, ln, [root + 12, root + 12 + iv], 88)
        walk = [0, 4, 7, 9, 10, 9, 7, 4]
        for k in range(4):
            s.note("bass", beat + k, 0.6, root + walk[(k * 2 + (b % 2) * 4) % 8], 96)
            s.note("bass", beat + k + 2 / 3, 0.25, root + walk[(k * 2 + 1 + (b % 2) * 4) % 8], 80)
        for k in range(12):  # pounded triplet chords
            s.chord_at("piano", beat + k / 3, 0.25, voicing(c, 76, 3), 70 if k % 3 else 84)
        s.drums([b], {KICK: "x.....x.....", SNARE: "...X.....X..", HH: "x.xx.xx.xx.x"}, 92)
        if b % 12 == 11:
            s.drums([b], {SNARE: "...X..x.xXxx"}, 95)
        if b % 12 == 0:
            s.drums([b], {CRASH: "X..........."}, 90)
    # The sax honks in the first chorus and plays a line in the second.
    for b in range(0, 12, 2):
        root = bass_root(prog[b], 45, 56)
        for at in (0, 1.5, 3):
            s.note("sax", b * 4 + at, 0.9, root + 7, 104)
        s.note("sax", b * 4 + 4, 1.5, root + 10, 96)
    rhythm = [(0, 0.66), (0.66, 0.34), (1, 1), (2, 0.66), (2.66, 1.34), (4, 1), (5, 0.66),
              (5.66, 2.34)]
    melody(s, "sax", per_half_bar(prog[12:]), rhythm, 57, 76, form="AABAAB", vel=100,
           scale=[0, 3, 4, 7, 9, 10], start=48)
    return s


def era_1960s():
    # Surf / beat: tremolo-picked reverb guitar in minor, pumping bass, organ, busy drums.
    s = Song("1960s", 164, 16, seed=1960)
    s.part("lead", 0, 27, vol=104, pan=70, reverb=90)     # clean electric, drenched
    s.part("rhythm", 1, 27, vol=76, pan=30, reverb=60)
    s.part("bass", 2, 33, vol=104, pan=64, reverb=20)
    s.part("organ", 3, 17, vol=70, pan=90, reverb=40)     # percussive organ
    s.kit("room", vol=100, reverb=35)
    prog = ["Em", "Em", "C", "C", "D", "D", "B7", "B7",
            "Em", "G", "C", "A", "Em", "D", "B7", "B7"]
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 28, 39)
        for k in range(8):
            s.note("bass", beat + k * 0.5, 0.4, root + (12 if k in (3, 7) else 0), 96)
            s.chord_at("rhythm", beat + k * 0.5, 0.3, voicing(c, 59, 3), 70 if k % 2 else 84)
        s.chord_at("organ", beat + 1, 0.9, voicing(c, 67, 3), 74)
        s.chord_at("organ", beat + 3, 0.9, voicing(c, 67, 3), 74)
        s.drums([b], {KICK: "x.....x.x.......", SNARE: "....x.......x...",
                      TAMB: "x.x.x.x.x.x.x.x.", HH: "..x...x...x...x."}, 92)
        if b % 4 == 3:
            s.drums([b], {SNARE: "........x.x.xxxx", TOM_HI: "............x...",
                          TOM_LO: "..............xx"}, 96)
    # Tremolo-picked line: each melody note repeated in sixteenths, on a chord tone.
    line = [64, 67, 71, 72, 76, 74, 71, 67, 66, 69, 71, 75, 76, 71, 74, 71,
            64, 67, 71, 74, 72, 76, 72, 69, 67, 71, 74, 69, 71, 75, 78, 75]
    for b in range(16):
        for half in range(2):
            target = line[b * 2 + half]
            p = min(tones(prog[b], 60, 79), key=lambda q: abs(q - target))
            for k in range(8):
                s.note("lead", b * 4 + half * 2 + k * 0.25, 0.22, p + 12, 96 if k % 4 == 0 else 80)
    s.drums([0, 8], {CRASH: "x..............."}, 100)
    return s


def era_1970s():
    # Disco: four on the floor, open hi-hat off-beats, octave bass, strings, scratch guitar.
    s = Song("1970s", 120, 16, seed=1970)
    s.part("bass", 0, 33, vol=108, pan=64, reverb=15)
    s.part("strings", 1, 48, vol=92, pan=40, reverb=60)
    s.part("stabs", 2, 49, vol=92, pan=88, reverb=50)
    s.part("guitar", 3, 28, vol=80, pan=96, reverb=25)    # muted, sixteenths
    s.part("piano", 4, 4, vol=78, pan=30, reverb=40)      # electric piano
    s.part("brass", 5, 61, vol=86, pan=70, reverb=40)
    s.kit("standard", vol=104, reverb=25)
    prog = ["Am7", "Am7", "D9", "D9", "Fmaj7", "Fmaj7", "E7", "E7",
            "Am7", "Am7", "D9", "D9", "Fmaj7", "G", "E7", "E7"]
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 33, 44)
        for k in range(8):  # the octave jump
            s.note("bass", beat + k * 0.5, 0.35, root + (12 if k % 2 else 0), 100 if k % 2 else 92)
        for k in range(16):
            if k % 4 != 0:
                s.chord_at("guitar", beat + k * 0.25, 0.12, voicing(c, 64, 3), 72)
        s.chord_at("piano", beat + 0.5, 0.4, voicing(c, 64, 4), 70)
        s.chord_at("piano", beat + 2.5, 0.4, voicing(c, 64, 4), 70)
        if b % 2 == 0:
            s.chord_at("strings", beat, 7.8, voicing(c, 72, 4), 84)
        s.drums([b], {KICK: "x...x...x...x...", CLAP: "....x.......x...",
                      OPEN: "..x...x...x...x.", HH: "x.x.x.x.x.x.x.x.", TAMB: "..x...x...x...x."}, 96)
        if b % 4 == 3:
            s.chord_at("stabs", beat + 2.5, 0.3, voicing(c, 76, 4), 110)
            s.chord_at("stabs", beat + 3.5, 0.3, voicing(c, 76, 4), 110)
    # A string run upwards into each eight bars, and a brass line on top.
    for b in (7, 15):
        for k in range(8):
            s.note("stabs", b * 4 + 2 + k * 0.25, 0.2, 69 + [0, 2, 4, 5, 7, 9, 11, 12][k], 100)
    rhythm = [(0, 0.5), (0.5, 0.5), (1.5, 1), (3, 1), (4.5, 0.5), (5, 0.5), (5.5, 1), (6.5, 1.5)]
    melody(s, "brass", per_half_bar(prog), rhythm, 64, 81, form="ABAC" * 2, vel=90,
           scale=[0, 2, 3, 5, 7, 9, 10])
    s.drums([0, 8], {CRASH: "x..............."}, 96)
    return s


def era_custom_disco():
    # The remix: faster, in C minor, synth bass and synth strings, claps, a filter sweep.
    s = Song("custom-disco", 126, 16, seed=1977)
    s.part("bass", 0, 38, vol=100, pan=64, reverb=10)     # synth bass
    s.part("strings", 1, 50, vol=88, pan=48, reverb=60)   # synth strings
    s.part("lead", 2, 81, vol=82, pan=80, reverb=55, chorus=40)
    s.part("ep", 3, 4, vol=78, pan=30, reverb=45)
    s.part("vox", 4, 54, vol=78, pan=64, reverb=70)       # synth voice
    s.kit("electronic", vol=104, reverb=20)
    prog = ["Cm7", "Cm7", "Fm7", "Fm7", "Abmaj7", "Bb", "Cm7", "G7"] * 2
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 36, 47)
        pattern = [0, 12, 0, 12, 10, 12, 7, 12]
        for k, iv in enumerate(pattern):
            s.note("bass", beat + k * 0.5, 0.3, root + iv, 96 if k % 2 else 104)
        s.chord_at("ep", beat + 1.5, 0.4, voicing(c, 63, 4), 74)
        s.chord_at("ep", beat + 3.5, 0.4, voicing(c, 63, 4), 74)
        s.chord_at("strings", beat, 3.9, voicing(c, 67, 4), 76 + (b % 8) * 3)
        s.drums([b], {KICK: "x...x...x...x...", CLAP: "....x.......x...",
                      OPEN: "..x...x...x...x.", SHAKER: "xxxxxxxxxxxxxxxx", COWBELL: "..........x....."}, 96)
        # A filter opening over each eight bars on the strings.
        for q in range(4):
            s.cc("strings", beat + q, 74, 30 + ((b % 8) * 4 + q) * 3)
    rhythm = [(0, 0.75), (0.75, 0.75), (1.5, 0.5), (2, 1), (3.5, 0.5), (4, 0.75), (4.75, 0.75),
              (5.5, 2.5)]
    melody(s, "lead", per_half_bar(prog), rhythm, 67, 84, form="AB" * 4, vel=88,
           scale=[0, 2, 3, 5, 7, 8, 10])
    for b in range(0, 16, 4):
        s.chord_at("vox", b * 4, 4, voicing(prog[b], 72, 2), 80)
    s.drums([0], {CRASH: "x..............."}, 100)
    s.drums([7, 15], {CLAP: "....x...x.x.xxxx"}, 100)
    return s


def era_1980s():
    # Synth-pop: gated electronic drums, synth bass arpeggios, poly-synth pad, square lead.
    s = Song("1980s", 118, 16, seed=1980)
    s.part("bass", 0, 39, vol=100, pan=64, reverb=15)     # synth bass 2
    s.part("pad", 1, 90, vol=86, pan=40, reverb=70, chorus=60)   # poly-synth pad
    s.part("lead", 2, 80, vol=80, pan=80, reverb=55)      # square lead
    s.part("brass", 3, 62, vol=84, pan=90, reverb=50)     # synth brass
    s.part("arp", 4, 98, vol=66, pan=20, reverb=60)       # crystal
    s.kit("electronic", vol=104, reverb=80)               # big reverb on the snare: the gated sound
    prog = ["Am", "Am", "F", "F", "C", "C", "G", "G"] * 2
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 33, 44)
        for k in range(8):
            s.note("bass", beat + k * 0.5, 0.4, root + [0, 12, 7, 12][k % 4], 100 if k % 2 == 0 else 86)
        if b % 2 == 0:
            s.chord_at("pad", beat, 7.9, voicing(c, 64, 4), 80)
        for k, p in enumerate(voicing(c, 76, 3) * 2 + voicing(c, 76, 3)[:2]):
            s.note("arp", beat + 0.5 * k, 0.4, p, 70)
        s.drums([b], {KICK: "x.......x.x.....", ESNARE: "....X.......X...",
                      HH: "x.x.x.x.x.x.x.x."}, 92)
        if b % 4 == 3:
            s.drums([b], {TOM_HI: "........x.x.....", TOM_MID: "............x.x.",
                          TOM_LO: "..............x."}, 100)
        if b % 8 == 0:
            s.drums([b], {CRASH: "x..............."}, 92)
    rhythm = [(0, 1), (1, 0.5), (1.5, 1.5), (3, 1), (4, 0.5), (4.5, 0.5), (5, 1), (6, 2)]
    melody(s, "lead", per_half_bar(prog), rhythm, 64, 81, form="AABA" * 2, vel=90,
           scale=[0, 2, 3, 5, 7, 8, 10])
    for b in range(8, 16, 2):
        s.chord_at("brass", b * 4 + 3.5, 0.5, voicing(prog[b + 1], 70, 3), 96)
    return s


def era_1990s():
    # Alt-rock: distorted power chords, a quiet verse and a loud chorus, heavy drums.
    s = Song("1990s", 104, 16, seed=1990)
    s.part("gtr", 0, 30, vol=100, pan=30, reverb=25)      # distortion guitar
    s.part("gtr2", 1, 30, vol=92, pan=98, reverb=25, bend=-300)
    s.part("clean", 2, 27, vol=84, pan=70, reverb=55, chorus=60)
    s.part("bass", 3, 34, vol=108, pan=64, reverb=10)     # picked bass
    s.part("lead", 4, 29, vol=88, pan=50, reverb=45)      # overdriven lead
    s.kit("power", vol=110, reverb=35)
    verse = ["E5", "G5", "A5", "C5"] * 2
    chorus = ["E5", "C5", "G5", "D5"] * 2
    prog = verse + chorus
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 28, 39)
        loud = b >= 8
        for k in range(8):
            s.note("bass", beat + k * 0.5, 0.45, root, 100 if loud else 84)
        if loud:
            pc = [root + 12, root + 19, root + 24]
            for at, ln in ((0, 1.4), (1.5, 0.4), (2, 0.9), (3, 0.4), (3.5, 0.4)):
                s.chord_at("gtr", beat + at, ln, pc, 104, strum=0.01)
                s.chord_at("gtr2", beat + at, ln, pc, 100, strum=0.012)
            s.drums([b], {KICK: "x.x...x.x.x.....", SNARE: "....X.......X...",
                          OPEN: "x.x.x.x.x.x.x.x.", CRASH: "x..............." if b % 4 == 0 else "................"}, 100)
        else:
            arp = tones(c.replace("5", ""), 52, 72)
            for k in range(8):
                s.note("clean", beat + k * 0.5, 0.8, arp[[0, 2, 1, 3, 2, 4, 3, 1][k] % len(arp)], 80)
            for k in range(8):  # palm-muted chugs keep the distortion in the verse
                s.chord_at("gtr", beat + k * 0.5, 0.2, [root + 12, root + 19], 76 if k % 2 else 88)
            s.drums([b], {KICK: "x.....x.x.x.....", SNARE: "....X.......X...",
                          HH: "x.x.x.x.x.x.x.x."}, 94)
        if b in (7, 15):
            s.drums([b], {SNARE: "........x.xxXXXX", TOM_LO: "............x.x."}, 104)
    rhythm = [(0, 1.5), (1.5, 0.5), (2, 2), (4, 1), (5, 1), (6, 2)]
    changes = per_half_bar(["Em", "C", "G", "D"] * 2)  # the chorus's power chords, filled in
    melody(s, "lead", changes, rhythm, 59, 76, form="AABA", vel=96,
           scale=[0, 3, 5, 7, 10], start=32)
    return s


def era_2000s():
    # Millennium pop: syncopated R&B beat, bright plucks and saw lead, synth bass, pad.
    s = Song("2000s", 104, 16, seed=2000)
    s.part("bass", 0, 38, vol=104, pan=64, reverb=10)
    s.part("pluck", 1, 45, vol=86, pan=30, reverb=45)     # pizzicato
    s.part("lead", 2, 81, vol=80, pan=76, reverb=50, chorus=50)
    s.part("pad", 3, 89, vol=74, pan=50, reverb=60)       # warm pad
    s.part("bell", 4, 11, vol=70, pan=96, reverb=60)      # vibraphone sparkle
    s.kit("808", vol=108, reverb=20)
    prog = ["C#m", "A", "E", "B"] * 4
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 33, 44)
        for at, ln in ((0, 0.7), (0.75, 0.25), (1.5, 0.5), (2.5, 0.5), (3, 0.25), (3.5, 0.5)):
            s.note("bass", beat + at, ln, root + (12 if at == 3 else 0), 98)
        v = voicing(c, 68, 3)
        for k, at in enumerate((0, 0.75, 1.5, 2, 2.75, 3.5)):
            s.note("pluck", beat + at, 0.3, v[k % 3] + (12 if k == 4 else 0), 86)
        s.chord_at("pad", beat, 3.9, voicing(c, 60, 4), 70)
        s.drums([b], {KICK: "x..x..x...x..x..", CLAP: "....x.......x...",
                      HH: "xxxxxxxxxxxxxxxx", OPEN: "..............x.",
                      RIM: "..x.......x....."}, 94)
        if b % 4 == 3:
            s.drums([b], {HH: "xxxxxxxxxxxxxxxx", CLAP: "....x.......x.xx"}, 96)
        if b % 2 == 1:
            for k, p in enumerate(voicing(c, 84, 3)):
                s.note("bell", beat + 2 + k * 0.25, 0.4, p, 72)
    rhythm = [(0.5, 0.5), (1, 0.5), (1.5, 0.75), (2.5, 0.5), (3, 1), (4.5, 0.5), (5, 0.5),
              (5.5, 0.5), (6, 1.5)]
    melody(s, "lead", per_half_bar(prog), rhythm, 64, 83, form="AABAAABC", vel=90,
           scale=[1, 3, 4, 6, 8, 9, 11])
    return s


def era_2010s():
    # EDM: a build with a rising snare roll, then the drop: four on the floor, supersaw,
    # and the side-chain pump (expression ducked on every beat).
    s = Song("2010s", 128, 16, seed=2010)
    s.part("saw1", 0, 81, vol=72, pan=30, reverb=50, bend=-330)
    s.part("saw2", 1, 81, vol=72, pan=98, reverb=50, bend=330)
    s.part("saw3", 2, 81, vol=64, pan=64, reverb=50)
    s.part("bass", 3, 38, vol=104, pan=64, reverb=10)
    s.part("pluck", 4, 45, vol=82, pan=64, reverb=60)
    s.part("pad", 5, 91, vol=70, pan=64, reverb=80)       # choir pad for the build
    s.kit("electronic", vol=108, reverb=25)
    prog = ["F", "G", "Am", "C"] * 4
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 29, 40)
        if b < 8:  # the build
            v = voicing(c, 72, 3)
            for k in range(8):
                s.note("pluck", beat + k * 0.5, 0.3, v[k % 3] + (12 if k % 4 == 3 else 0), 80)
            s.chord_at("pad", beat, 3.9, voicing(c, 60, 4), 60 + b * 5)
            density = "x...x...x...x..." if b < 4 else ("x.x.x.x.x.x.x.x." if b < 6 else "xxxxxxxxxxxxxxxx")
            s.drums([b], {SNARE: density, HH: "..x...x...x...x."}, 60 + b * 7)
            if b < 6:
                s.drums([b], {KICK: "x.......x......."}, 90)
            for q in range(4):  # the filter on the saws opens over the build
                s.cc("saw3", beat + q, 74, 20 + (b * 4 + q) * 3)
            if b >= 4:
                s.chord_at("saw3", beat, 3.9, voicing(c, 67, 3), 60 + (b - 4) * 10)
        else:  # the drop
            v = voicing(c, 67, 4)
            for at, ln in ((0.5, 0.4), (1.5, 0.4), (2.5, 0.4), (3, 0.25), (3.5, 0.4)):
                for part in ("saw1", "saw2", "saw3"):
                    s.chord_at(part, beat + at, ln, v, 104)
            for k in range(4):
                s.note("bass", beat + k + 0.5, 0.45, root, 110)
                for part in ("saw1", "saw2", "saw3"):
                    s.cc(part, beat + k, 11, 40)
                    s.cc(part, beat + k + 0.25, 11, 90)
                    s.cc(part, beat + k + 0.5, 11, 127)
            s.drums([b], {KICK: "x...x...x...x...", CLAP: "....x.......x...",
                          OPEN: "..x...x...x...x.", HH: "x.x.x.x.x.x.x.x."}, 100)
            if b == 8:
                s.drums([b], {CRASH: "X..............."}, 100)
    # Reset the controllers the build and drop bend, so every pass starts the same.
    for part in ("saw1", "saw2", "saw3"):
        s.cc(part, 0, 11, 127)
    s.cc("saw3", 32, 74, 127)
    s.drums([7], {CRASH: "...............X"}, 80)
    return s


def era_2020s():
    # Trap with lo-fi keys: half-time snare, rolling hi-hats, long 808 bass, Rhodes chords.
    s = Song("2020s", 140, 16, seed=2020)
    s.part("keys", 0, 4, vol=88, pan=50, reverb=60, chorus=50, bend=-120)  # a little flat: tape
    s.part("808", 1, 38, vol=112, pan=64, reverb=5)
    s.part("bell", 2, 8, vol=76, pan=84, reverb=70)       # celesta
    s.part("vox", 3, 53, vol=66, pan=30, reverb=80)       # voice oohs
    s.kit("808", vol=108, reverb=20)
    prog = ["Fmaj7", "Em7", "Dm9", "Am7"] * 4
    for b, c in enumerate(prog):
        beat = b * 4
        root = bass_root(c, 26, 37)
        s.chord_at("keys", beat, 3.8, voicing(c, 62, 4), 70, strum=0.04)
        s.note("808", beat, 1.4, root, 112)
        s.note("808", beat + 1.75, 0.5, root, 100)
        s.note("808", beat + 2.5, 1.4, root + (12 if b % 2 else 0), 104)
        hats = ["x.x.x.x.x.x.x.x.", "x.x.x.x.xxxxx.x.", "x.x.x.x.x.x.xxxx", "x.xxx.x.x.x.x.x."][b % 4]
        s.drums([b], {KICK: "x......x..x.....", CLAP: "........x.......", HH: hats}, 94)
        if b % 4 == 3:  # a triplet roll into the next phrase
            for k in range(6):
                s.note("drums", beat + 3 + k / 6, 0.1, HH, 70 + k * 6, swing=False)
        if b >= 8:
            for k, p in enumerate(voicing(c, 84, 3)):
                s.note("bell", beat + 0.5 + k * 0.75, 0.5, p, 74)
        if b % 4 == 0:
            s.chord_at("vox", beat, 8, voicing(c, 69, 2), 64)
    rhythm = [(0, 0.75), (0.75, 0.75), (1.5, 1), (3, 0.5), (3.5, 0.5), (4, 1.5), (6, 1)]
    melody(s, "bell", per_half_bar(prog[:8]), rhythm, 69, 86, form="AB" * 2, vel=70)
    return s


ERAS = [era_1920s, era_1930s, era_1940s, era_1950s, era_1960s, era_1970s, era_1980s,
        era_1990s, era_2000s, era_2010s, era_2020s, era_custom_disco]


def main():
    out = sys.argv[1]
    want = set(sys.argv[2:])
    os.makedirs(out, exist_ok=True)
    for make in ERAS:
        song = make()
        if want and song.name not in want:
            continue
        song.write(out)
        print(f"{song.name}: {song.bpm} bpm, {song.bars} bars, {song.seconds():.2f} s")


if __name__ == "__main__":
    main()
