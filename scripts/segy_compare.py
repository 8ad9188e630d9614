#!/usr/bin/python3
"""The SEG-Y import against segyio on the same files.

Makes three SEG-Y files of 30000 traces x 1000 samples (127 MB each; sample
formats 1 IBM single, 2 32-bit integer and 5 IEEE single, big-endian, the
floats scaled to about +-1 as processed data often are), then reads each with
the acquisition program's import (tests/support/segy_read, a command-line
reader built with the programs) and with segyio (open, then every trace into
one numpy array), both pinned to the same cores, the file in the page cache,
each side ROUNDS times (alternating). It checks that both sides read the same
samples (the import's, rounded after its power-of-ten factor, against
segyio's values treated the same way), and lists per format the fastest read
of each side, its CPU time (user + system of the whole process) and the
ratio of each (the processor time is the steadier figure on a busy machine).
Exits non-zero when the samples differ, or when the import's fastest
read is more than TARGET times segyio's.

  /usr/bin/python3 scripts/segy_compare.py [--reader build-release/tests/support/segy_read/segy_read]
      [--cores 5,6,7] [--rounds 2] [--target 1.3] [--dir FOLDER] [--keep]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

TRACES = 30000
SAMPLES = 1000
INTERVAL_PS = 100
FORMATS = (1, 2, 5)

READ_WITH_SEGYIO = r"""
import sys, time, numpy as np, segyio
start, start_cpu = time.perf_counter(), time.process_time()
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    data = f.trace.raw[:]
seconds, cpu = time.perf_counter() - start, time.process_time() - start_cpu
np.save(sys.argv[2], data) if len(sys.argv) > 2 else None
print("traces %d samples %d seconds %.4f cpu %.4f" % (data.shape[0], data.shape[1], seconds, cpu))
"""


def signal(traces, samples):
    """A radargram-like block: a decaying ringing wavelet per trace, slowly dipping, in +-1."""
    k = np.arange(samples, dtype=np.float64)
    t = np.arange(traces, dtype=np.float64)[:, None]
    shift = 200 + 80 * np.sin(t / 900.0)
    ringing = np.sin((k - shift) / 6.0) * np.exp(-np.abs(k - shift) / 250.0)
    noise = np.sin(k * 12.9898 + t * 78.233) * 0.01
    return (0.95 * ringing + noise).astype(np.float32)


def to_ibm(values):
    """IBM System/360 singles of float32 values (fraction truncated to 24 bits)."""
    v = values.astype(np.float64)
    sign = (v < 0).astype(np.uint32) << np.uint32(31)
    mantissa, exponent = np.frexp(np.abs(v))
    power = np.ceil(exponent / 4.0).astype(np.int64)
    fraction = np.floor(np.ldexp(mantissa, (24 + exponent - 4 * power).astype(np.int32))).astype(np.uint32)
    bits = sign | ((power + 64).astype(np.uint32) << np.uint32(24)) | fraction
    return np.where(v == 0, np.uint32(0), bits).astype(np.uint32)


def write_segy(path, fmt, block):
    """A revision-1 big-endian file: textual and binary headers, a 240-byte header per trace."""
    traces, samples = block.shape
    binary = np.zeros(400, dtype=np.uint8)

    def put16(at, value):
        binary[at - 3200:at - 3198] = np.frombuffer(int(value).to_bytes(2, "big"), dtype=np.uint8)

    put16(3212, 1)  # data traces per ensemble
    put16(3216, INTERVAL_PS)
    put16(3220, samples)
    put16(3224, fmt)
    put16(3254, 1)  # measurement system: metres
    binary[300] = 1  # revision 1.0
    put16(3502, 1)  # fixed-length traces
    record = np.zeros(traces, dtype=[("header", "u1", 240), ("samples", ">u4", samples)])
    headers = np.zeros((traces, 240), dtype=np.uint8)
    numbers = np.arange(1, traces + 1, dtype=">u4").view(np.uint8).reshape(traces, 4)
    headers[:, 0:4] = numbers  # trace sequence number in the line
    headers[:, 4:8] = numbers  # in the file
    headers[:, 28:30] = np.frombuffer((1).to_bytes(2, "big"), dtype=np.uint8)  # seismic data
    headers[:, 70:72] = np.frombuffer((1).to_bytes(2, "big"), dtype=np.uint8)  # coordinate scalar
    x = (np.arange(traces, dtype=np.int64) * 20).astype(">i4").view(np.uint8).reshape(traces, 4)
    headers[:, 72:76] = x  # source X, mm along the line
    headers[:, 88:90] = np.frombuffer((1).to_bytes(2, "big"), dtype=np.uint8)  # units: length
    headers[:, 114:116] = np.frombuffer(int(samples).to_bytes(2, "big"), dtype=np.uint8)
    headers[:, 116:118] = np.frombuffer(int(INTERVAL_PS).to_bytes(2, "big"), dtype=np.uint8)
    record["header"] = headers
    if fmt == 1:
        record["samples"] = to_ibm(block)
    elif fmt == 5:
        record["samples"] = block.view(np.uint32)
    else:
        record["samples"] = block.astype(np.int32).view(np.uint32)
    with open(path, "wb") as out:
        out.write(b"\x40" * 3200)  # EBCDIC blanks
        out.write(binary.tobytes())
        out.write(record.tobytes())


def expected_sums(values, fmt):
    """The import's sum and weighted sum (mod 2^64) for segyio's values of a file."""
    if fmt == 2:
        samples = values.astype(np.int64)
    else:
        v = values.astype(np.float64)
        largest = float(np.nanmax(np.abs(v)))
        factor = 1.0
        if 0 < largest < 1000:
            while largest * factor < 1000:
                factor *= 10
        samples = np.clip(np.rint(v * factor), -2147483648, 2147483647).astype(np.int64)
    flat = samples.reshape(-1)
    total = int(flat.sum(dtype=np.int64)) % 2**64
    weighted = int((flat * np.arange(flat.size, dtype=np.int64)).sum(dtype=np.int64)) % 2**64
    return total, weighted


def run(command, cores):
    """Runs a command pinned to cores; its output fields (the read's seconds and processor seconds among them)."""
    done = subprocess.run(["taskset", "-c", cores] + command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr.strip()))
    words = done.stdout.split()
    return dict(zip(words[0::2], words[1::2]))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reader", default=os.path.join(root, "build-release/tests/support/segy_read/segy_read"))
    parser.add_argument("--cores", default="5,6,7")
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--target", type=float, default=1.3)
    parser.add_argument("--dir", default=None)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    if not os.access(args.reader, os.X_OK):
        sys.exit("%s is not built (cmake --build <build folder> --target segy_read)" % args.reader)
    folder = args.dir or tempfile.mkdtemp(prefix="segy_compare-")
    os.makedirs(folder, exist_ok=True)
    failed = False
    try:
        block = signal(TRACES, SAMPLES)
        print("%-8s %10s %12s %12s %12s %12s %7s %7s" % ("format", "MB", "import s", "import cpu", "segyio s",
                                                         "segyio cpu", "ratio", "cpu"))
        for fmt in FORMATS:
            path = os.path.join(folder, "f%d.sgy" % fmt)
            write_segy(path, fmt, block if fmt != 2 else np.rint(block.astype(np.float64) * 2e9))
            # The page cache warm for both sides.
            with open(path, "rb") as f:
                while f.read(1 << 24):
                    pass
            dump = os.path.join(folder, "f%d.npy" % fmt)
            run([sys.executable, "-c", READ_WITH_SEGYIO, path, dump], args.cores)
            total, weighted = expected_sums(np.load(dump), fmt)
            os.remove(dump)
            imports, segyios = [], []
            for _ in range(args.rounds):
                fields = run([args.reader, path], args.cores)
                if (int(fields["traces"]), int(fields["samples"])) != (TRACES, SAMPLES) or \
                        (int(fields["sum"]), int(fields["weighted"])) != (total, weighted):
                    print("format %d: the import read other samples than segyio (%s)" % (fmt, fields))
                    failed = True
                imports.append((float(fields["seconds"]), float(fields["cpu"])))
                fields = run([sys.executable, "-c", READ_WITH_SEGYIO, path], args.cores)
                segyios.append((float(fields["seconds"]), float(fields["cpu"])))
            best_import, best_segyio = min(imports), min(segyios)
            ratio = best_import[0] / best_segyio[0]
            cpu_ratio = min(c for _, c in imports) / min(c for _, c in segyios)
            mark = "" if ratio <= args.target else "  over %.2fx" % args.target
            failed = failed or ratio > args.target
            print("%-8d %10.1f %12.3f %12.3f %12.3f %12.3f %6.2fx %6.2fx%s" % (
                fmt, os.path.getsize(path) / 1e6, best_import[0], min(c for _, c in imports), best_segyio[0],
                min(c for _, c in segyios), ratio, cpu_ratio, mark))
            print("         rounds: import %s s, segyio %s s" % (
                ", ".join("%.3f" % s for s, _ in imports), ", ".join("%.3f" % s for s, _ in segyios)))
            os.remove(path)
    finally:
        if not args.keep and not args.dir:
            shutil.rmtree(folder, ignore_errors=True)
    print("s: the fastest read, from opening the file to every sample in memory, timed inside each process; "
          "cpu: the least user + system seconds of that read; ratio: import / segyio")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
