#!/usr/bin/env python3
"""Independent reader of a board configuration file.

Checks the on-disk form (size a multiple of 4, padding spaces only at the end,
every line ended by CR LF or CR CR LF) and prints one line per entry:
"key|value|cr" where cr is the number of carriage returns before the line feed.
Section headers print as "[NAME]||cr", empty lines as "||cr".
"""
import sys

data = open(sys.argv[1], "rb").read()
if len(data) % 4 != 0:
    sys.exit("size %d is not a multiple of 4" % len(data))
body = data.rstrip(b" ")
if len(data) - len(body) > 3:
    sys.exit("more than 3 padding spaces")
if not body.endswith(b"\n"):
    sys.exit("last line has no line end")
for raw in body[:-1].split(b"\n"):
    cr = len(raw) - len(raw.rstrip(b"\r"))
    if cr not in (1, 2):
        sys.exit("line %r does not end in CR LF or CR CR LF" % raw)
    line = raw[:-cr].decode("ascii")
    if "=" in line and not line.startswith("="):
        key, value = line.split("=", 1)
        print("%s|%s|%d" % (key.strip(), value.strip(), cr))
    else:
        print("%s||%d" % (line.strip(), cr))
