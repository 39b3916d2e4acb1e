#!/usr/bin/env python3
"""WAV helpers for the sound content: cut a seamless loop, level a file, measure a join.

    wavtools.py loop IN.wav LOOP_SECONDS OUT.wav     middle pass of a three-pass render
    wavtools.py level IN.wav OUT.wav RMS_DBFS [CEIL] gain to a target RMS, peaks soft-limited under CEIL dBFS
    wavtools.py trim IN.wav OUT.wav                  a one-shot without its silent tail
    wavtools.py loudness FILE.wav                    gated RMS in dBFS
    wavtools.py join FILE.wav                        how far the loop point jumps (prints one line)
"""
import sys
import wave

import numpy as np

CEILING_DB = -1.5   # before encoding; the codec adds a little, the decoded file stays under -1 dBFS
XFADE_S = 0.010


def read(path):
    with wave.open(path, "rb") as w:
        ch, width, rate, n = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
        raw = w.readframes(n)
    if width == 2:
        x = np.frombuffer(raw, "<i2").astype(np.float64) / 32768.0
    elif width == 4:
        x = np.frombuffer(raw, "<i4").astype(np.float64) / 2147483648.0
    else:
        raise SystemExit(f"{path}: {width * 8}-bit samples are not handled")
    return x.reshape(-1, ch), rate


def write(path, x, rate):
    pcm = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(x.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def db(v):
    return 20.0 * np.log10(max(v, 1e-12))


def rms(x):
    return float(np.sqrt(np.mean(x * x)))


def loudness(x, rate):
    """RMS over the sounding part: 50 ms blocks, those 20 dB under the plain mean left out
    (a gate as loudness meters use), so a cue's silent tail does not make it louder."""
    n = max(1, int(0.05 * rate))
    blocks = x[: x.shape[0] // n * n].reshape(-1, n * x.shape[1]) if x.shape[0] >= n else x.reshape(1, -1)
    power = np.mean(blocks * blocks, axis=1)
    gate = np.mean(power) * 10 ** (-20 / 10.0)
    kept = power[power >= gate]
    return float(np.sqrt(np.mean(kept))) if kept.size else 0.0


def cut_loop(x, rate, seconds):
    """The second of three passes. Its start is crossfaded from what follows its end
    (the third pass's first samples) into its own first samples, so the last sample
    leads into the first exactly as it did in the render: the join is the render's own
    continuity, not a splice."""
    n = int(round(seconds * rate))
    if x.shape[0] < 3 * n:
        raise SystemExit(f"render too short: {x.shape[0]} frames, need {3 * n}")
    loop = x[n:2 * n].copy()
    after = x[2 * n:2 * n + int(XFADE_S * rate)]
    k = after.shape[0]
    w = (0.5 - 0.5 * np.cos(np.linspace(0.0, np.pi, k)))[:, None]
    loop[:k] = (1.0 - w) * after + w * loop[:k]
    return loop


def soft_limit(x, ceiling):
    """Sample-wise soft knee: leaves everything under the knee alone, bends peaks under the
    ceiling. Sample-wise so a loop stays a loop."""
    knee = 0.7 * ceiling
    a = np.abs(x)
    over = a > knee
    span = ceiling - knee
    y = x.copy()
    y[over] = np.sign(x[over]) * (knee + span * np.tanh((a[over] - knee) / span))
    return y


def level(x, rate, target_db, ceiling_db=CEILING_DB):
    ceiling = 10 ** (ceiling_db / 20.0)
    target = 10 ** (target_db / 20.0)
    y = x
    gain = target / max(loudness(x, rate), 1e-12)
    for _ in range(6):  # the limiter takes a little loudness back; aim again
        y = soft_limit(x * gain, ceiling)
        gain *= target / max(loudness(y, rate), 1e-12)
    return y


def trim(x, rate, floor_db=-55.0, longest=2.5):
    """Drops a one-shot's silent tail and anything past the longest a cue may ring,
    with a fade so it ends on zero (a long fade when a tail is cut short)."""
    a = np.max(np.abs(x), axis=1)
    loud = np.nonzero(a > 10 ** (floor_db / 20.0) * a.max())[0]
    end = min(x.shape[0], (loud[-1] if loud.size else 0) + int(0.02 * rate))
    fade = 0.02
    if end > longest * rate:
        end, fade = int(longest * rate), 0.4
    y = x[:end].copy()
    k = min(end, int(fade * rate))
    y[end - k:] *= np.linspace(1.0, 0.0, k)[:, None]
    return y


def join_report(x, rate):
    """How the loop point compares with the rest of the file. A click is a jump in the
    waveform's slope, so the second difference across the join is set against the second
    differences inside (a steep but smooth wave at the join is no click)."""
    wrapped = np.concatenate([x[-2:], x[:2]])
    step = float(np.abs(x[0] - x[-1]).max())
    bend = float(np.abs(np.diff(wrapped, 2, axis=0)).max())
    inner = np.abs(np.diff(x, 2, axis=0))
    p999 = float(np.percentile(inner, 99.9, axis=0).max())
    med_step = float(np.median(np.abs(np.diff(x, axis=0)), axis=0).max())
    return step, med_step, bend, p999


def main():
    cmd = sys.argv[1]
    if cmd == "loop":
        x, rate = read(sys.argv[2])
        write(sys.argv[4], cut_loop(x, rate, float(sys.argv[3])), rate)
    elif cmd == "level":
        x, rate = read(sys.argv[2])
        ceiling = float(sys.argv[5]) if len(sys.argv) > 5 else CEILING_DB
        write(sys.argv[3], level(x, rate, float(sys.argv[4]), ceiling), rate)
    elif cmd == "trim":
        x, rate = read(sys.argv[2])
        write(sys.argv[3], trim(x, rate), rate)
    elif cmd == "loudness":
        x, rate = read(sys.argv[2])
        print(f"{db(loudness(x, rate)):.2f}")
    elif cmd == "join":
        x, rate = read(sys.argv[2])
        step, med_step, bend, p999 = join_report(x, rate)
        print(f"step {step:.4f} (median inside {med_step:.4f}); 2nd diff {bend:.4f} "
              f"(99.9% inside {p999:.4f}) {'OK' if bend <= p999 else 'CLICK'}")
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
