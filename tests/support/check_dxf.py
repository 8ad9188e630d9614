#!/usr/bin/python3
"""Reads a DXF drawing with ezdxf and tells what it holds.

Usage: check_dxf.py FILE

Exits 1 when ezdxf refuses the file or its audit finds an error it cannot fix
(a fix the audit makes, such as a layer that the drawing uses without a layer
table, is not an error). On success prints, sorted:
  BLOCK <name>                            one line per block of the drawing
  COUNT <container> <type> <layer> <n>    entities per container, type and layer
  TEXT <container> <layer> <text>         the text of every TEXT entity
  INSERT <container> <layer> <block>      the block every INSERT entity places
where <container> is a block name or ENTITIES for the drawing's own entities.
The block names are written as Python reprs so that blanks stay visible.
"""

import collections
import sys

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed (scripts/setup.sh installs python3-ezdxf)", file=sys.stderr)
    sys.exit(3)


def main(argv):
    if len(argv) != 2:
        print("usage: check_dxf.py FILE", file=sys.stderr)
        return 2
    try:
        doc = ezdxf.readfile(argv[1])
    except (IOError, ezdxf.DXFError) as error:
        print("unreadable: %s" % error, file=sys.stderr)
        return 1
    auditor = doc.audit()
    if auditor.has_errors:
        for error in auditor.errors:
            print("audit error: %s" % (error.message,), file=sys.stderr)
        return 1

    lines = []
    counts = collections.Counter()
    for block in doc.blocks:
        name = block.name
        if block.is_any_layout:
            container = "ENTITIES" if block.is_modelspace else None
        else:
            container = repr(name)
            lines.append("BLOCK %s" % container)
        if container is None:
            continue
        for entity in block:
            layer = entity.dxf.layer
            counts[(container, entity.dxftype(), layer)] += 1
            if entity.dxftype() == "TEXT":
                lines.append("TEXT %s %s %r" % (container, layer, entity.dxf.text))
            elif entity.dxftype() == "INSERT":
                lines.append("INSERT %s %s %r" % (container, layer, entity.dxf.name))
    for (container, kind, layer), n in counts.items():
        lines.append("COUNT %s %s %s %d" % (container, kind, layer, n))
    for line in sorted(lines):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
