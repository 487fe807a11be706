#!/usr/bin/env python3
"""Writes the fuzzers' named seeds: well-formed states, banks and texts, and a few
cut-off and foreign ones. Run from anywhere; rewrites the named files of
corpus/<target>/ and leaves the others (inputs the fuzzers found, merged in with
-merge=1, named by their SHA-1) alone."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULTS = [10.0, 10.0, 10.0, 10.0, 100.0, -30.0, 2.0, -2.0]
HEADER = struct.pack('<ii', 0x70666674, 0x00010000)


def block(values=DEFAULTS):
    return b''.join(struct.pack('<d', v) for v in values)


def slot(name, values=DEFAULTS, initialised=True):
    raw = name.encode()
    out = struct.pack('<i', len(raw)) + raw + bytes([1 if initialised else 0])
    return out + (block(values) if initialised else b'')


def codec(pairs, major=1, minor=0):
    out = b'Brps' + struct.pack('<HHI', major, minor, len(pairs))
    return out + b''.join(struct.pack('<Id', i, v) for i, v in pairs)


BANK = HEADER + slot('Serial Shaper') + slot('Parallel Shaper')
EXTREMES = [0.0, 1.0, 0.1, 100.0, 0.1, -60.0, 10.0, 0.0]
ODD = [float('nan'), float('inf'), -float('inf'), 1e308, -1e308, 5e-324, -0.0, 1e-300]


def codec(pairs, major=1, minor=0):
    """A parameter codec state: magic, version, count, (uint32 id, float64 value) pairs."""
    out = b'Brps' + struct.pack('<HHI', major, minor, len(pairs))
    return out + b''.join(struct.pack('<Id', i, v) for i, v in pairs)


# Brindle Stereo: the eight, Link (ID 8), and the bypass switch.
STEREO = list(enumerate(DEFAULTS + [100.0]))
BYPASS_ID = 0xFFFF0001


def write(target, seeds):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


# First byte 4 starts reading at position 0.
write('fuzz_unserialize_params', {
    'defaults': b'\x04' + block(),
    'extremes': b'\x04' + block(EXTREMES),
    'odd-numbers': b'\x04' + block(ODD),
    'short-56': b'\x04' + block()[:56],
    'header-first': b'\x0c' + HEADER + block(),
    'empty': b'\x04',
})

# Mode: 0x00 bank through UnserializePresets, 0xc0 bank set-chunk, 0x80 program set-chunk.
write('fuzz_unserialize_presets', {
    'bank': b'\x02' + BANK,
    'bank-set-chunk': b'\xc2' + BANK,
    'program-set-chunk': b'\x82' + HEADER + block(),
    'program-no-header': b'\x82' + block(EXTREMES),
    'bank-uninitialised': b'\x02' + HEADER + slot('A', initialised=False) + slot('', EXTREMES),
    'bank-long-name': b'\x02' + HEADER + slot('n' * 300) + slot('x'),
    'bank-cut-in-name': b'\x02' + BANK[:8 + 4 + 6],
    'bank-negative-length': b'\x02' + HEADER + struct.pack('<i', -5) + b'abc',
    'header-only': b'\x02' + HEADER,
    'header-cut': b'\x02' + HEADER[:6],
})

TEXTS = ['-30.0', '10', '  +2.5 ms', '1e3', '-1e-320', 'nan', 'inf', '0x1p3', 'off', 'on',
         '', '.', '-', '100.00000000000001', '9' * 400, '3,5']
write('fuzz_parameter_text', {
    'text-%02d' % i: bytes([i % 10]) + t.encode() for i, t in enumerate(TEXTS)
})

# VST2 set chunk: first byte bit 0 chooses bank (1) or program (0), bit 1 also
# sends the text to opcode 27 on the parameter in bits 4..7.
write('fuzz_vst2_chunk', {
    'program': b'\x00' + HEADER + block(),
    'program-no-header': b'\x00' + block(EXTREMES),
    'program-short': b'\x00' + HEADER + block()[:56],
    'bank': b'\x01' + BANK,
    'bank-no-header': b'\x01' + BANK[8:],
    'bank-cut': b'\x01' + BANK[:100],
    'text': b'\x52' + b'-45.5',
})

# The same for a codec plug-in (the stereo splitter): program chunks are codec
# states, banks the header, the current program and slots holding codec states.
STEREO_DEFAULTS = DEFAULTS + [100.0]
BYPASS_ID = 0xFFFF0001


def codec(pairs, major=1, minor=0):
    out = b'Brps' + struct.pack('<HHI', major, minor, len(pairs))
    return out + b''.join(struct.pack('<Id', i, v) for i, v in pairs)


def stereo_pairs(values=STEREO_DEFAULTS):
    return list(enumerate(values))


def codec_slot(name, pairs=None, initialised=True):
    raw = name.encode()
    out = struct.pack('<i', len(raw)) + raw + bytes([1 if initialised else 0])
    return out + (codec(stereo_pairs() if pairs is None else pairs) if initialised else b'')


CODEC_BANK = (HEADER + struct.pack('<i', 1) + codec_slot('Linked') +
              codec_slot('Independent Channels', stereo_pairs(STEREO_DEFAULTS[:8] + [0.0])))
write('fuzz_vst2_codec_chunk', {
    'program': b'\x00' + codec(stereo_pairs() + [(BYPASS_ID, 0.0)]),
    'program-bypassed': b'\x00' + codec(stereo_pairs(EXTREMES + [0.0]) + [(BYPASS_ID, 1.0)]),
    'program-odd-values': b'\x00' + codec(stereo_pairs(ODD + [float('nan')])),
    'program-unknown-ids': b'\x00' + codec([(999, 1.0), (5, -45.0), (0xFFFF0100, 3.0)]),
    'program-empty': b'\x00' + codec([]),
    'program-newer-major': b'\x00' + codec(stereo_pairs(), major=2),
    'program-newer-minor': b'\x00' + codec(stereo_pairs(), minor=9),
    'program-short': b'\x00' + codec(stereo_pairs())[:60],
    'program-block': b'\x00' + HEADER + block(),
    'bank': b'\x01' + CODEC_BANK,
    'bank-no-header': b'\x01' + codec(stereo_pairs()),
    'bank-cut': b'\x01' + CODEC_BANK[:100],
    'bank-newer-slot': b'\x01' + HEADER + struct.pack('<i', 0) + codec_slot('A') +
                       struct.pack('<i', 1) + b'B' + b'\x01' + codec(stereo_pairs(), major=3),
    'bank-uninitialised': b'\x01' + HEADER + struct.pack('<i', 1) + codec_slot('A', initialised=False) +
                          codec_slot(''),
    'text': b'\x52' + b'-45.5',
})

# VST3 set state: first byte shapes how the stream delivers (see the fuzzer).
write('fuzz_vst3_state', {
    'state': b'\x00' + block() + struct.pack('<i', 0),
    'bypassed': b'\x00' + block(EXTREMES) + struct.pack('<i', 1),
    'no-bypass-flag': b'\x00' + block(),
    'short': b'\x00' + block()[:30],
    'trickle': b'\x11' + block() + struct.pack('<i', 7),
    'failing': b'\x02' + block(ODD) + struct.pack('<i', 0),
    # Bit 5 of the first byte: into Brindle Stereo, which stores the codec.
    'codec': b'\x20\x00' + codec(STEREO + [(BYPASS_ID, 0.0)]),
    'codec-bypassed-odd': b'\x20\x00' + codec(list(enumerate(ODD + [50.0])) + [(BYPASS_ID, 1.0)]),
    'codec-newer-major': b'\x20\x00' + codec(STEREO, major=2),
    'codec-unknown-ids': b'\x20\x00' + codec([(77, 1.0), (8, 25.0), (0xFFFF0002, 3.0)], minor=4),
    'codec-cut': b'\x23\x00' + codec(STEREO)[:40],
    'codec-failing': b'\x35\x30' + codec(STEREO + [(BYPASS_ID, 1.0)]),
})

write('fuzz_clap_state', {
    'state': b'\x00\x00' + block() + struct.pack('<i', 0),
    'bypassed': b'\x00\x00' + block(EXTREMES) + struct.pack('<i', 1),
    'no-bypass-flag': b'\x00\x00' + block(),
    'bad-flag': b'\x00\x00' + block() + struct.pack('<i', 2),
    'longer': b'\x00\x00' + block() + struct.pack('<i', 0) + b'\x00',
    'odd-values': b'\x03\x00' + block(ODD) + struct.pack('<i', 0),
    'trickle': b'\x01\x00' + block(EXTREMES) + struct.pack('<i', 1),
    'failing': b'\x15\x28' + block() + struct.pack('<i', 0),
    # Bit 5: the module's last plug-in, whose state is a codec state.
    'codec': b'\x20\x00' + codec([(0, 55.0), (11, 2.0), (0xFFFF0001, 1.0)]),
    'codec-later-minor': b'\x23\x00' + codec([(4000, 1.0), (5, -50.0)], minor=3),
    'codec-newer-major': b'\x20\x00' + codec([(5, -50.0)], major=2),
    'codec-odd-values': b'\x21\x00' + codec([(i, v) for i, v in enumerate(ODD)]),
    'codec-failing': b'\x34\x10' + codec([(1, 20.0), (11, 1.0)]),
    'codec-block': b'\x20\x00' + block() + struct.pack('<i', 0),
})

write('fuzz_vst3_text', {
    'text-%02d' % i: bytes([i % 12]) + t.encode() for i, t in enumerate(TEXTS)
})

# Editor value entry: byte 0 picks the readout; 1 backspace, 2 delete, 3 Enter,
# 4 Escape, 5 reopen on the next byte's readout, 6 another key; the rest are typed.
write('fuzz_editor_value_entry', {
    'type-number': b'\x00' + b'42.5\x03',
    'edit-then-enter': b'\x02' + b'1\x01\x0199\x03',
    'escape': b'\x03' + b'-12\x04',
    'long-text': b'\x04' + b'1' * 40 + b'\x03',
    'high-bytes': b'\x05' + bytes(range(0x80, 0xa0)) + b'\x03',
    'reopen': b'\x00' + b'7\x05\x06' + b'-45\x03',
    'units': b'\x01' + b'30 ms\x03',
})
