"""Reads a saved log with Python's csv module (tab-separated, no quoting)
and prints what the test compares: the row count and the identification
record, or what is wrong with the file."""
import csv
import re
import sys

HEADER = "File Identification Header, Vorn Log Format Version 1"

with open(sys.argv[1], newline="", encoding="latin-1") as f:
    rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
if not rows:
    sys.exit("empty file")
for n, row in enumerate(rows):
    if len(row) != 6:
        sys.exit(f"row {n} has {len(row)} columns")
    if not re.fullmatch(r"\d+\.\d{6}", row[0]) or not row[2].isdigit() or not row[3].isdigit():
        sys.exit(f"row {n} has malformed numbers: {row[:4]}")
first = rows[0]
if first[0] != "0.000000" or first[2] != "1" or first[3] != "0" or first[4] != "Tracelook.exe" or first[5] != HEADER:
    sys.exit(f"bad identification record {first}")
if not re.fullmatch(r"\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{3}", first[1]):
    sys.exit(f"bad date {first[1]}")
print(f"rows {len(rows) - 1}")
for row in rows[1:]:
    print(f"level {row[2]} message {row[5]}")
