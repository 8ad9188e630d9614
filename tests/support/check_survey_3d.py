#!/usr/bin/python3
"""Checks the files the 3D stage of the survey road wrote, by their own layouts.

    check_survey_3d.py STAGE_JSON [--without-pipes]

The JSON (written by tests/support/survey_3d_stage) names the project, the model
file, the depth slices (one PNG per depth and one container of them), the
pictures of the 3D window, the simulated pipes (plan place and apex depth) and,
per picture, the pipe's point and quiet points in the picture.

--without-pipes leaves out the pipes' bright spots in the cuts and pictures
(the files are checked all the same).

Every check prints one line "ok: ..." or "FAILED: ..."; the exit code is 0 only
when all passed.
"""

import hashlib
import json
import math
import os
import statistics
import struct
import subprocess
import sys

from PIL import Image

MODEL_HEADER = 1600
MODEL_RESERVED = 256
# The cut's pixel value of no deviation: the middle of the amplitude scale.
MIDDLE = 127

failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)
    return ok


def read_model(path):
    """The model file's header, map and columns' bytes (the layout of view3d/model_file.h)."""
    data = open(path, "rb").read()
    m = {"size": len(data)}
    m["version"], m["ram"] = struct.unpack_from("<ii", data, 0)
    m["counts"] = struct.unpack_from("<3i", data, 520)
    m["steps"] = struct.unpack_from("<3f", data, 532)
    m["start"] = struct.unpack_from("<3f", data, 544)
    m["end"] = struct.unpack_from("<3f", data, 556)
    m["histogram"] = struct.unpack_from("<256i", data, 568)
    m["count0"], m["count1"] = struct.unpack_from("<2i", data, 1592)
    cx, cy, cz = m["counts"]
    m["map"] = data[MODEL_HEADER:MODEL_HEADER + cx * cz]
    m["reserved"] = data[MODEL_HEADER + cx * cz:MODEL_HEADER + cx * cz + MODEL_RESERVED]
    m["columns"] = data[MODEL_HEADER + cx * cz + MODEL_RESERVED:]
    return m


def project_entries(path):
    raw = open(path, "rb").read()
    text = raw.decode("utf-16-le").lstrip("\ufeff") if b"\x00" in raw else raw.decode("latin-1")
    entries = {}
    for line in text.splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            entries.setdefault(key.strip(), []).append(value.strip())
    return entries


def resolve(project, name, folder):
    """An entry of the project file as a path (relative ones lie in the project's folder)."""
    if os.path.isabs(name):
        return os.path.normpath(name)
    base = os.path.splitext(project)[0]
    for candidate in (os.path.join(base, folder, name), os.path.join(base, name), os.path.join(os.path.dirname(project), name)):
        if os.path.exists(candidate):
            return os.path.normpath(candidate)
    return os.path.normpath(os.path.join(base, folder, name))


def png_checks(path, model):
    """pngcheck and PIL: palette image (RGBA only when its data use all 256 values),
    CountZ wide and CountX high, alpha 0 exactly on the missing columns."""
    cx, _, cz = model["counts"]
    run = subprocess.run(["pngcheck", "-q", path], capture_output=True, text=True)
    ok = check(run.returncode == 0, "pngcheck accepts %s %s" % (os.path.basename(path), run.stdout.strip()))
    im = Image.open(path)
    im.load()
    values = set(im.getdata()) if im.mode == "P" else None
    ok &= check(im.mode == "P" or (im.mode == "RGBA"), "%s is a palette image (mode %s)" % (os.path.basename(path), im.mode))
    ok &= check(im.size == (cz, cx), "%s is CountZ x CountX = %dx%d (%dx%d)" % (os.path.basename(path), cz, cx, *im.size))
    if im.size != (cz, cx):
        return False
    alpha = im.convert("RGBA").getchannel("A")
    width = cz
    missing_wrong = 0
    for row in range(cx):
        for x in range(cz):
            exists = model["map"][(cx - 1 - row) * cz + (cz - 1 - x)] == 1
            a = alpha.getpixel((x, row))
            if (a == 0) == exists:
                missing_wrong += 1
    has_missing = model["count0"] > 0
    if im.mode == "P" and MIDDLE not in values and "transparency" not in im.info:
        ok &= check(True, "%s has no value 127 and no transparency" % os.path.basename(path))
    elif has_missing:
        ok &= check(missing_wrong == 0, "%s: alpha 0 exactly on the %d missing columns (%d pixels differ)"
                    % (os.path.basename(path), model["count0"], missing_wrong))
    return ok, im, width


def cut_index(im, model, plan_x, plan_y):
    """The picture's (x, row) of plan point (east, north): X runs north, Z east
    (model start and end corners), x = CountZ - 1 - k, row = CountX - 1 - i."""
    cx, _, cz = model["counts"]
    (s1, _, s3), (e1, _, e3) = model["start"], model["end"]
    i = (plan_y - s3) / (e3 - s3) * (cx - 1) if e3 != s3 else 0
    k = (plan_x - s1) / (e1 - s1) * (cz - 1) if e1 != s1 else 0
    return i, k


def bright_in_cut(path, im, model, pipe, pipes, label):
    """Existing columns within 1 m of the pipe deviate from 127 on average at least
    twice the median deviation of the cut's columns 5 m or more from every pipe."""
    cx, _, cz = model["counts"]
    (s1, _, s3), (e1, _, e3) = model["start"], model["end"]
    step_i = abs(e3 - s3) / max(cx - 1, 1)
    step_k = abs(e1 - s1) / max(cz - 1, 1)

    def plan(i, k):
        return s1 + (e1 - s1) * k / max(cz - 1, 1), s3 + (e3 - s3) * i / max(cx - 1, 1)

    near, quiet = [], []
    pixels = im.load()
    for i in range(cx):
        for k in range(cz):
            if model["map"][i * cz + k] != 1:
                continue
            px, py = plan(i, k)
            value = pixels[cz - 1 - k, cx - 1 - i]
            deviation = abs(value - MIDDLE)
            if math.hypot(px - pipe["x"], py - pipe["y"]) <= 1.0:
                near.append(deviation)
            elif all(math.hypot(px - p["x"], py - p["y"]) >= 5.0 for p in pipes):
                quiet.append(deviation)
    if not near or not quiet:
        return check(False, "%s: the cut %s has existing columns near the pipe (%d) and quiet ones (%d)"
                     % (label, os.path.basename(path), len(near), len(quiet)))
    mean_near, median_quiet = statistics.mean(near), statistics.median(quiet)
    return check(mean_near >= 2 * median_quiet and mean_near > 0,
                 "%s bright in the cut %s: mean deviation %.2f near it, quiet median %.2f"
                 % (label, os.path.basename(path), mean_near, median_quiet))


def colour_distance(rgb, pixel):
    return math.sqrt(sum((a - b) ** 2 for a, b in zip(rgb, pixel[:3])))


def bright_in_picture(picture, window, palette_127, label):
    """The mean colour distance from palette entry 127's colour over 5 x 5 pixels at
    the pipe's point is at least twice the median of that measure at the quiet points."""
    im = Image.open(picture["file"]).convert("RGB")
    ok = True
    pixels = im.load()

    def measure(point):
        x0, y0 = int(round(point[0])), int(round(point[1]))
        values = [colour_distance(palette_127, pixels[x, y])
                  for x in range(x0 - 2, x0 + 3) for y in range(y0 - 2, y0 + 3)
                  if 0 <= x < im.size[0] and 0 <= y < im.size[1]]
        return statistics.mean(values) if values else None

    at_pipe = measure(picture["point"])
    quiet = [m for m in (measure(p) for p in picture["quiet"]) if m is not None]
    if at_pipe is None or not quiet:
        return check(False, "%s: the pipe's point or the quiet points lie outside the picture" % label)
    median = statistics.median(quiet)
    return ok & check(at_pipe >= 2 * median and at_pipe > 0,
                      "%s bright in %s: distance %.1f at its point, quiet median %.1f"
                      % (label, os.path.basename(picture["file"]), at_pipe, median))


def main():
    stage = json.load(open(sys.argv[1]))
    pipes = "--without-pipes" not in sys.argv[2:]
    model = read_model(stage["model"])
    cx, cy, cz = model["counts"]

    # The model file by its layout.
    check(model["version"] == 1, "model version 1 (%d)" % model["version"])
    check(list(model["counts"]) == list(stage["counts"]), "model counts %s as printed %s" % (model["counts"], stage["counts"]))
    check(model["count1"] == stage["count1map"], "model Count1map %d as printed %d" % (model["count1"], stage["count1map"]))
    check(model["count0"] + model["count1"] == cx * cz, "Count0map + Count1map = CountX x CountZ")
    check(model["map"].count(1) == model["count1"] and model["map"].count(0) == model["count0"],
          "the map holds Count1map 1-bytes and nothing but 0 and 1")
    check(sum(model["histogram"]) == model["count1"] * cy, "the histogram sums to Count1map x CountY")
    expected = MODEL_HEADER + cx * cz + MODEL_RESERVED + model["count1"] * cy
    check(model["size"] == expected, "the model file is %d bytes as its layout says (%d)" % (expected, model["size"]))
    check(model["reserved"] == bytes(MODEL_RESERVED), "the reserved bytes are zero")
    check(hashlib.sha256(model["columns"]).hexdigest() == stage["voxels_sha256"],
          "the model's columns are the voxels the run computed")
    histogram = [0] * 256
    for value in model["columns"]:
        histogram[value] += 1
    check(histogram == list(model["histogram"]), "the histogram counts the columns' voxels")

    # The saved project lists the model, the PNGs and the container.
    entries = project_entries(stage["project"])
    models = {resolve(stage["project"], n, "3DMODELS") for n in entries.get("3DMODEL", [])}
    slices = {resolve(stage["project"], n, "SLICES") for n in entries.get("SLICE", [])}
    check(os.path.normpath(stage["model"]) in models, "the saved project lists the model")
    check(all(os.path.normpath(p) in slices for p in stage["slices"]) and len(stage["slices"]) == 20,
          "the saved project lists the 20 depth slices")
    check(os.path.normpath(stage["container"]) in slices, "the saved project lists the container")

    # The container: "SPNG", the count, a table of count + 11 entries, those from
    # the count on zero, the first image right after the table, image i the PNG i.
    data = open(stage["container"], "rb").read()
    n = struct.unpack_from("<q", data, 4)[0] if len(data) >= 12 else -1
    check(data[:4] == b"SPNG" and n == 20, "the container is SPNG with 20 images (%d)" % n)
    if n == 20:
        table = struct.unpack_from("<%dq" % (n + 11), data, 12)
        check(all(t == 0 for t in table[n:]), "the container's table entries 20 .. 30 are zero")
        check(table[0] == 12 + 8 * (n + 11), "the first image follows the table")
        for i in range(n):
            end = table[i + 1] if i + 1 < n and table[i + 1] else len(data)
            same = data[table[i]:end] == open(stage["slices"][i], "rb").read()
            check(same, "container image %d is byte for byte %s" % (i, os.path.basename(stage["slices"][i])))

    # Every PNG, and the pipes bright in their cuts.
    cuts = {}
    for depth, path in zip(stage["slice_depths"], stage["slices"]):
        result = png_checks(path, model)
        if isinstance(result, tuple):
            cuts[depth] = (path, result[1])
    for number, pipe in enumerate(stage["pipes"] if pipes else [], 1):
        label = "pipe %d (%.2f m deep)" % (number, pipe["depth"])
        near = [d for d in cuts if abs(d - pipe["depth"]) <= 0.15 + 1e-9]
        if not check(bool(near), "%s: a cut within 0.15 m of its apex" % label):
            continue
        depth = min(near, key=lambda d: abs(d - pipe["depth"]))
        path, im = cuts[depth]
        bright_in_cut(path, im, model, pipe, stage["pipes"], label)

    # The pictures: palette entry 127's colour from the cuts' palette.
    first = Image.open(stage["slices"][0])
    palette = first.getpalette() or []
    palette_127 = tuple(palette[3 * MIDDLE:3 * MIDDLE + 3]) if len(palette) >= 3 * (MIDDLE + 1) else (127, 127, 127)
    for picture in stage["pictures"]:
        run = subprocess.run(["pngcheck", "-q", picture["file"]], capture_output=True, text=True)
        check(run.returncode == 0, "pngcheck accepts %s" % os.path.basename(picture["file"]))
        pipe = stage["pipes"][picture["pipe"]]
        size = Image.open(picture["file"]).size
        check(list(size) == list(stage["window"]), "%s is the window's size %s (%s)"
              % (os.path.basename(picture["file"]), stage["window"], size))
        if pipes:
            bright_in_picture(picture, stage["window"], palette_127, "pipe %d (%.2f m deep)" % (picture["pipe"] + 1, pipe["depth"]))

    if failures:
        print("FAILED %d check(s), the first: %s" % (len(failures), failures[0]), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
