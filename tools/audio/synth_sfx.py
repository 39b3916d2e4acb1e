#!/usr/bin/env python3
"""The sound effects: synthesised here, except the fanfare and the sad trombone, which
are written as MIDI for the soundfont.

    python3 tools/audio/synth_sfx.py OUT_DIR

Writes OUT_DIR/<cue>.wav (mono, 22050 Hz, unlevelled) and OUT_DIR/<cue>.mid for the
soundfont cues. Deterministic: noise comes from a seeded generator.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import smf  # noqa: E402
import wavtools  # noqa: E402

RATE = 22050
rng = np.random.default_rng(13)


def t_axis(seconds):
    return np.arange(int(seconds * RATE)) / RATE


def env(seconds, attack, decay):
    """Fast attack, exponential decay (decay = time to fall by 60 dB)."""
    t = t_axis(seconds)
    a = np.minimum(1.0, t / max(attack, 1e-4))
    return a * np.exp(-t * 6.9 / decay)


def sweep(f0, f1, seconds, curve="exp"):
    """Phase of a sine gliding from f0 to f1."""
    t = t_axis(seconds)
    if curve == "exp":
        f = f0 * (f1 / f0) ** (t / seconds)
    else:
        f = f0 + (f1 - f0) * t / seconds
    return 2 * np.pi * np.cumsum(f) / RATE


def tone(freq, seconds, partials=((1, 1.0),)):
    t = t_axis(seconds)
    return sum(a * np.sin(2 * np.pi * freq * m * t) for m, a in partials)


def noise(seconds):
    return rng.standard_normal(int(seconds * RATE))


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be an array (a moving filter)."""
    cutoff = np.broadcast_to(np.asarray(cutoff, dtype=float), x.shape)
    a = np.exp(-2 * np.pi * cutoff / RATE)
    y = np.empty_like(x)
    s = 0.0
    for i in range(x.shape[0]):
        s = (1 - a[i]) * x[i] + a[i] * s
        y[i] = s
    return y


def bandpass(x, centre, q=0.5):
    """State-variable band-pass; centre may be an array (a sweeping filter). Smaller q is
    narrower."""
    f = 2 * np.sin(np.pi * np.broadcast_to(np.asarray(centre, dtype=float), x.shape) / RATE)
    y = np.empty_like(x)
    low = band = 0.0
    for i in range(x.shape[0]):
        low += f[i] * band
        high = x[i] - low - q * band
        band += f[i] * high
        y[i] = band
    return y


def place(total, *parts):
    """Mixes (start seconds, signal) pairs into one buffer."""
    out = np.zeros(int(total * RATE))
    for start, sig in parts:
        i = int(start * RATE)
        n = min(sig.shape[0], out.shape[0] - i)
        out[i:i + n] += sig[:n]
    return out


BELL = ((1, 1.0), (2.76, 0.35), (5.4, 0.15), (8.93, 0.06))
SOFT = ((1, 1.0), (2, 0.3), (3, 0.1))


def cue_tap():
    # Start of the run: a bright upward pluck pair.
    a = tone(660, 0.25, SOFT) * env(0.25, 0.003, 0.2)
    b = tone(990, 0.35, SOFT) * env(0.35, 0.003, 0.3)
    return place(0.45, (0, a), (0.07, b))


def cue_click():
    # A button press: a tiny filtered tick, barely a tone.
    click = bandpass(noise(0.06), 3500) * env(0.06, 0.0005, 0.02)
    blip = tone(1800, 0.06) * env(0.06, 0.0005, 0.04) * 0.5
    return click + blip


def cue_right():
    # The right piece: a two-note bell chime, a major third up.
    a = tone(1318.5, 0.7, BELL) * env(0.7, 0.002, 0.6)
    b = tone(1661.2, 0.8, BELL) * env(0.8, 0.002, 0.7)
    return place(0.9, (0, a), (0.08, b))


def cue_wrong():
    # The wrong piece: a low detuned buzz that sags.
    t = t_axis(0.38)
    ph1 = sweep(130, 110, 0.38)
    ph2 = sweep(137, 116, 0.38)
    saw = lambda ph: 2 * ((ph / (2 * np.pi)) % 1.0) - 1  # noqa: E731
    x = saw(ph1) + saw(ph2)
    x = lowpass(x, 2500)
    shape = np.minimum(1, t / 0.005) * np.where(t < 0.3, 1.0, np.maximum(0, 1 - (t - 0.3) / 0.08))
    return x * shape


def whoosh(seconds, f0, f1):
    t = t_axis(seconds)
    centre = f0 * (f1 / f0) ** (t / seconds)
    air = bandpass(bandpass(noise(seconds), centre, 0.4), centre, 0.4)  # two poles: a clear band
    body = np.sin(sweep(f0 / 4, f1 / 4, seconds)) * 0.25
    shape = np.sin(np.pi * np.minimum(1, t / seconds)) ** 1.5
    return (air + body) * shape


def cue_slowmo_in():
    # Time slows: the air falls.
    return whoosh(0.8, 3000, 250)


def cue_slowmo_out():
    # Time returns: the air rises, a little quicker.
    return whoosh(0.6, 300, 3200)


def cue_timer_tick():
    # The last second: a dry wood tick.
    body = tone(1250, 0.08, ((1, 1.0), (2.3, 0.4))) * env(0.08, 0.0005, 0.05)
    snap = bandpass(noise(0.08), 4000) * env(0.08, 0.0002, 0.015)
    return body + 0.6 * snap


def cue_grade_card():
    # A card lands: a soft thud under a ding.
    thud = np.sin(sweep(140, 60, 0.25)) * env(0.25, 0.002, 0.2)
    ding = tone(1046.5, 0.5, BELL) * env(0.5, 0.002, 0.45) * 0.5
    return place(0.55, (0, thud), (0.015, ding))


def cue_bar_fill():
    # The ending bar fills: a rising shimmer.
    d = 1.2
    t = t_axis(d)
    ph = sweep(300, 1400, d)
    trem = 0.75 + 0.25 * np.sin(2 * np.pi * 14 * t)
    x = (np.sin(ph) + 0.3 * np.sin(2 * ph) + 0.15 * np.sin(3 * ph)) * trem
    shape = np.minimum(1, t / 0.05) * (0.4 + 0.6 * t / d) * np.minimum(1, (d - t) / 0.05)
    return x * shape


def cue_heart():
    # A heart appears: a round pop.
    pop = np.sin(sweep(380, 1100, 0.12)) * env(0.12, 0.001, 0.12)
    return place(0.16, (0, pop))


def cue_kick():
    # The companion's kick: a hard low thump with a slap on top.
    thump = np.sin(sweep(160, 42, 0.35)) * env(0.35, 0.001, 0.3)
    slap = bandpass(noise(0.05), 1800) * env(0.05, 0.0003, 0.03) * 0.7
    return place(0.4, (0, thump), (0, slap))


def cue_next():
    # Next: a confident rise, fifth then octave.
    a = tone(784, 0.18, SOFT) * env(0.18, 0.003, 0.15)
    b = tone(1175, 0.3, SOFT) * env(0.3, 0.003, 0.25)
    return place(0.38, (0, a), (0.08, b))


def cue_retry():
    # Retry: the same figure turned round, down then back up, so it reads as "again".
    a = tone(988, 0.15, SOFT) * env(0.15, 0.003, 0.12)
    b = tone(740, 0.15, SOFT) * env(0.15, 0.003, 0.12)
    c = tone(988, 0.28, SOFT) * env(0.28, 0.003, 0.22)
    return place(0.42, (0, a), (0.07, b), (0.14, c))


SYNTH = {"tap": cue_tap, "click": cue_click, "right": cue_right, "wrong": cue_wrong,
         "slowmo_in": cue_slowmo_in, "slowmo_out": cue_slowmo_out,
         "timer_tick": cue_timer_tick, "grade_card": cue_grade_card, "bar_fill": cue_bar_fill,
         "heart": cue_heart, "kick": cue_kick, "next": cue_next, "retry": cue_retry}


def midi_cue(path, bpm, parts, seconds):
    """parts: (channel, program, [(beat, beats, pitch, velocity)], [(beat, bend)])."""
    tracks = []
    for ch, program, notes, bends in parts:
        ev = [(0, 1, bytes([0xC0 | ch, program])), (0, 1, bytes([0xB0 | ch, 91, 30]))]
        for beat, beats, pitch, vel in notes:
            on = round(beat * smf.PPQ)
            ev.append((on, 3, bytes([0x90 | ch, pitch, vel])))
            ev.append((on + round(beats * smf.PPQ), 2, bytes([0x80 | ch, pitch, 0])))
        for beat, bend in bends:
            v = 8192 + bend
            ev.append((round(beat * smf.PPQ), 1, bytes([0xE0 | ch, v & 0x7F, v >> 7])))
        tracks.append(ev)
    smf.write(path, round(60_000_000 / bpm), tracks, round(seconds * bpm / 60 * smf.PPQ))


def write_midi_cues(out):
    # Win: a short brass fanfare, triplet pick-up into a held major chord.
    tpt = [(0, 1 / 3, 67, 100), (1 / 3, 1 / 3, 67, 100), (2 / 3, 1 / 3, 67, 100),
           (1, 0.9, 72, 112), (2, 0.45, 67, 100), (2.5, 0.45, 72, 106), (3, 2.2, 76, 118)]
    hold = [(3, 2.2, 72, 100), (3, 2.2, 67, 96)]
    low = [(1, 0.9, 48, 100), (2, 0.9, 55, 96), (3, 2.2, 48, 104)]
    midi_cue(os.path.join(out, "win.mid"), 200,
             [(0, 56, tpt, []), (1, 61, hold, []), (2, 57, low, []),
              (9, 0, [(3, 0.5, 49, 90), (1, 0.2, 38, 90), (3, 0.3, 36, 110)], [])], 2.3)
    # Loss: the sad trombone, three falling steps and a long sagging fourth with a wobble.
    notes = [(0, 0.9, 58, 104), (1, 0.9, 57, 104), (2, 0.9, 56, 104), (3, 2.6, 55, 108)]
    bends = [(0, 0)]
    for k in range(40):  # vibrato that widens, and a final sag of a quarter tone
        beat = 3.3 + k * 0.06
        depth = 250 + k * 12
        bends.append((beat, int(np.sin(k * 0.9) * depth) - k * 25))
    bends.append((6.0, 0))
    midi_cue(os.path.join(out, "loss.mid"), 165, [(0, 57, notes, bends)], 2.4)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in SYNTH.items():
        x = make()
        x = x / max(np.max(np.abs(x)), 1e-9) * 0.5
        wavtools.write(os.path.join(out, name + ".wav"), x[:, None], RATE)
    write_midi_cues(out)
    print(f"{len(SYNTH)} synthesised cues and 2 soundfont cues in {out}")


if __name__ == "__main__":
    main()
