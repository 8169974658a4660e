#!/usr/bin/env python3
"""Draws the board panel's picture resources: the timing legends of the
trigger and strobe settings (565 x 300) and the tap-arrangement strips
(441 x 19), and writes legends.qrc. Run once by hand (ImageMagick's convert);
the PNG files are kept in the tree.

A legend is a few signal rows over one time axis. A row's wave is one
character per time step: '_' low, '-' high. Rows marked as the trigger's (or
strobe's) own are drawn inverted for the active-low picture. A strip is a row
of sensor segments, each naming its taps and the read-out direction."""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "legends")
FONT = "DejaVu-Sans"

W, H = 565, 300
LEFT, RIGHT, TOP = 150, 545, 58
ROW = 56


def invert(wave):
    return wave.translate(str.maketrans("_-", "-_"))


def legend(path, title, rows, spans=(), marks=()):
    """rows: (label, wave); spans: (row, first step, last step, text) arrows
    under a row; marks: (step, text) dashed lines over all rows."""
    steps = max(len(w) for _, w in rows)
    dx = (RIGHT - LEFT) / steps
    draw = ["-fill", "none", "-stroke", "#1F3B5C", "-strokewidth", "2"]
    texts = []
    for i, (label, wave) in enumerate(rows):
        base = TOP + i * ROW + 34
        high = base - 24
        y = lambda c: high if c == "-" else base
        points = []
        for k, c in enumerate(wave):
            x0, x1 = LEFT + k * dx, LEFT + (k + 1) * dx
            if points and points[-1][1] != y(c):
                points.append((x0, y(c)))
            elif not points:
                points.append((x0, y(c)))
            points.append((x1, y(c)))
        draw += ["-draw", "polyline " + " ".join("%d,%d" % (px, py) for px, py in points)]
        texts.append((10, base - 8, label, "#000000", 13))
    draw += ["-stroke", "#8A8A8A", "-strokewidth", "1"]
    bottom = TOP + len(rows) * ROW
    for step, text in marks:
        x = LEFT + step * dx
        draw += ["-draw", "stroke-dasharray 4 3 line %d,%d %d,%d" % (x, TOP, x, bottom)]
        texts.append((x + 3, bottom + 14, text, "#555555", 11))
    draw += ["-stroke", "#B43A2E", "-strokewidth", "1", "-fill", "#B43A2E"]
    for row, first, last, text in spans:
        y = TOP + row * ROW + 46
        x0, x1 = LEFT + first * dx, LEFT + last * dx
        draw += ["-draw", "line %d,%d %d,%d" % (x0, y, x1, y),
                 "-draw", "polygon %d,%d %d,%d %d,%d" % (x0, y, x0 + 6, y - 3, x0 + 6, y + 3),
                 "-draw", "polygon %d,%d %d,%d %d,%d" % (x1, y, x1 - 6, y - 3, x1 - 6, y + 3)]
        texts.append((x0 + 2, y + 13, text, "#B43A2E", 11))
    annotate = ["-stroke", "none", "-fill", "#000000", "-font", FONT + "-Bold", "-pointsize", "15",
                "-annotate", "+10+24", title, "-font", FONT]
    for x, y, text, colour, size in texts:
        annotate += ["-fill", colour, "-pointsize", str(size), "-annotate", "+%d+%d" % (x, y), text]
    subprocess.run(["convert", "-size", "%dx%d" % (W, H), "xc:white"] + draw + annotate + [path], check=True)


def polarity(active_high):
    return "HIGH" if active_high else "LOW"


def legends():
    out = {}
    for high in (True, False):
        p = polarity(high)
        trig = (lambda w: w) if high else invert
        edge = "rising edge" if high else "falling edge"
        out["Integration/METHOD1_PULSE1_" + p] = (
            "Method 1: the trigger's %s starts a set integration time" % edge,
            [("Trigger In", trig("__-_________-_______")), ("Integration", "___------____------_")],
            [(1, 3, 9, "set time")], [(2, "trigger")])
        out["Integration/METHOD2_PULSE1_" + p] = (
            "Method 2: integration lasts as long as the trigger pulse",
            [("Trigger In", trig("__------____----____")), ("Integration", "__------____----____")],
            [(1, 2, 8, "pulse width")], [])
        for high2 in (True, False):
            out["Integration/METHOD3_PULSE1_%s_PULSE2_%s" % (p, polarity(high2))] = (
                "Method 3: pulse 1 starts, pulse 2 ends the integration",
                [("Trigger In 1", trig("__-_________-_______")),
                 ("Trigger In 2", (lambda w: w if high2 else invert(w))("________-_________-_")),
                 ("Integration", "___-----_____------_")],
                [(2, 3, 8, "pulse 1 to pulse 2")], [])
        out["Strobe/METHOD1_PULSE_" + p] = (
            "Strobe method 1: the strobe follows the integration",
            [("Integration", "___-----______-----_"), ("Strobe Out", trig("___-----______-----_"))], [], [])
        out["Strobe/METHOD2_PULSE_" + p] = (
            "Strobe method 2: a strobe of set delay and width",
            [("Integration", "__--------____------"), ("Strobe Out", trig("____---_______---___"))],
            [(1, 2, 4, "delay"), (1, 4, 7, "width")], [])
        out["Strobe/METHOD3_PULSE_" + p] = (
            "Strobe method 3: the strobe leads the integration",
            [("Strobe Out", trig("_----________----___")), ("Integration", "___-----_______-----")],
            [(0, 1, 3, "lead")], [])
        out["Integration/SOFTWARE_TRIGGER_%s1" % p] = (
            "Software trigger: one pulse per command",
            [("Command", "__-_________-_______"), ("Trigger Out", trig("___---_______---____"))], [],
            [(2, "command")])
        out["Integration/SOFTWARE_TRIGGER_%s2" % p] = (
            "Software trigger: a train of pulses per command (count > 1)",
            [("Command", "__-_________________"), ("Trigger Out", trig("___--_--_--_--______"))],
            [(1, 3, 14, "count pulses")], [(2, "command")])
    out["Integration/METHOD4_HIGH"] = (
        "Method 4: integration runs on the board's own clock",
        [("Integration", "_----__----__----__-")], [(0, 1, 5, "period")], [])
    out["Integration/METHOD5_FRAMEBURST1"] = (
        "Frame burst: one frame per trigger",
        [("Trigger In", "__-_________-_______"), ("Frames", "___---_______---____")], [], [])
    out["Integration/METHOD5_FRAMEBURST2"] = (
        "Frame burst: a burst of frames per trigger",
        [("Trigger In", "__-_________________"), ("Frames", "___--_--_--_--______")],
        [(1, 3, 14, "burst count")], [])
    return out


# Tap strips: segments "taps direction" ('>' left to right, '<' right to
# left, 'v' top to bottom); several taps in one segment are interleaved.
STRIPS = {
    "TAP_ONE_L2R_U2D": ["1>"],
    "TAP_TWO_INTERLEAVED": ["12>"],
    "TAP_TWO_SEPERATE_L2R": ["1>", "2>"],
    "TAP_TWO_SEPERATE_R2L": ["1<", "2<"],
    "TAP_TWO_CONVERGE": ["1>", "2<"],
    "TAP_TWO_INTERLINE_EVENTA": ["1> row 1", "2> row 2"],
    "TAP_TWO_INTERLINE_EVENTB": ["2> row 1", "1> row 2"],
    "TAP_TWO_U2D": ["1v top", "2v bottom"],
    "TAP_TWO_SEPERATE": ["1<", "2>"],
    "TAP_THREE_L2R_U2D": ["1>", "2>", "3>"],
    "TAP_FOUR_INTERLEAVED": ["1234>"],
    "TAP_FOUR_R2L": ["1<", "2<", "3<", "4<"],
    "TAP_FOUR_L2R": ["1>", "2>", "3>", "4>"],
    "TAP_FOUR_INTER_CONVERGE": ["12>", "34<"],
    "TAP_FOUR_INTERCONVERGE": ["1>", "2>", "3<", "4<"],
    "TAP_FOUR_QUAD": ["1<", "2>", "3<", "4>"],
    "TAP_FOUR_QUAD_L2R": ["12>", "34>"],
    "TAP_EIGHT_INTERLEAVED": ["12345678>"],
    "TAP_EIGHT_SEP_L2R": ["1>", "2>", "3>", "4>", "5>", "6>", "7>", "8>"],
    "TAP_EIGHT_SEP_R2L": ["1<", "2<", "3<", "4<", "5<", "6<", "7<", "8<"],
    "TAP_EIGHT_CONVERGE": ["1>", "2>", "3>", "4>", "5<", "6<", "7<", "8<"],
    "TAP_EIGHT_TWOINTER_CONVERGE": ["1234>", "5678<"],
    "TAP_EIGHT_L2R": ["12>", "34>", "56>", "78>"],
    "TAP_EIHGT_QUAD_L2R": ["1234>", "5678>"],
    "TAP_TEN_INTERLEAVED": ["12345678910>"],
    "TAP_TEN_SEP_L2R": ["1>", "2>", "3>", "4>", "5>", "6>", "7>", "8>", "9>", "10>"],
    "TAP_TEN_SEP_R2L": ["1<", "2<", "3<", "4<", "5<", "6<", "7<", "8<", "9<", "10<"],
    "TAP_TEN_QUAD_L2R": ["12345>", "678910>"],
    "TAP_TEN_CONVERGER": ["1>", "2>", "3>", "4>", "5>", "6<", "7<", "8<", "9<", "10<"],
}
SW, SH = 441, 19
COLOURS = ["#CFE2F3", "#D9EAD3", "#FCE5CD", "#EAD1DC", "#FFF2CC", "#D0E0E3", "#F4CCCC", "#D9D2E9",
           "#E6E6E6", "#C9DAF8"]


def strip(path, segments):
    width = (SW - 1) / len(segments)
    draw = ["-stroke", "#1F3B5C", "-strokewidth", "1"]
    annotate = ["-stroke", "none", "-fill", "#000000", "-font", FONT, "-pointsize", "10"]
    for i, segment in enumerate(segments):
        taps, _, note = segment.partition(" ")
        direction = taps[-1]
        taps = taps[:-1]
        x0, x1 = int(i * width), int((i + 1) * width)
        draw += ["-fill", COLOURS[i % len(COLOURS)], "-draw", "rectangle %d,0 %d,%d" % (x0, x1, SH - 1)]
        arrow = {">": "->", "<": "<-", "v": "v"}[direction]
        numbers = taps.replace("10", "X")  # tap 10 is the one two-digit tap
        label = "T" + ",".join(n.replace("X", "10") for n in numbers)
        label = label + " " + arrow + (" " + note if note else "")
        annotate += ["-annotate", "+%d+14" % (x0 + 3), label]
    subprocess.run(["convert", "-size", "%dx%d" % (SW, SH), "xc:white"] + draw + annotate + [path], check=True)


def main():
    files = []
    for name, (title, rows, spans, marks) in legends().items():
        folder, base = name.split("/")
        os.makedirs(os.path.join(OUT, folder), exist_ok=True)
        legend(os.path.join(OUT, folder, base + ".png"), title, rows, spans, marks)
        files.append((folder, base))
    os.makedirs(os.path.join(OUT, "TapArrange"), exist_ok=True)
    for name, segments in STRIPS.items():
        strip(os.path.join(OUT, "TapArrange", name + ".png"), segments)
        files.append(("TapArrange", name))
    with open(os.path.join(HERE, "legends.qrc"), "w") as qrc:
        qrc.write("<RCC>\n")
        for prefix in ("Integration", "Strobe", "TapArrange"):
            qrc.write('  <qresource prefix="/%s">\n' % prefix)
            for folder, base in sorted(files):
                if folder == prefix:
                    qrc.write('    <file alias="%s">legends/%s/%s.png</file>\n' % (base, folder, base))
            qrc.write("  </qresource>\n")
        qrc.write("</RCC>\n")


main()
