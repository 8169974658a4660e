"""Runs the program in an X server of its own over the universal library and
the vendor libraries, takes a screenshot of the screen into the output folder
and checks the dialog on it: drawn text, the shown lists, the hidden ones."""
import os
import re
import subprocess
import sys
import time
from collections import Counter

program, regset, hub, *vendor_folders, out = sys.argv[1:]
os.makedirs(out, exist_ok=True)
root = os.path.join(out, "vornc")
bin_dir = os.path.join(root, "Bin", "Com", "Win32")
os.makedirs(bin_dir, exist_ok=True)
link = os.path.join(bin_dir, "libWirehub.so")
if os.path.lexists(link):
    os.remove(link)
os.symlink(hub, link)
subprocess.run([regset, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                "VORNC_ROOT", root], check=True)
subprocess.run([regset, "Software\\CameraLink", "CLSERIALPATH", ";".join(vendor_folders)],
               check=True)

# Every step is bounded and named: a step that hangs fails by its name well
# within the test's time-out.
STEP_SECONDS = 15


def run(args, **kw):
    return subprocess.run(args, timeout=STEP_SECONDS, **kw)


xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-dpi", "96",
                         "-nolisten", "tcp"], stdout=subprocess.PIPE, text=True)
app = None
try:
    display = ":" + xvfb.stdout.readline().strip()
    assert display != ":", "Xvfb did not start"
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_FONT_DPI="96")
    app = subprocess.Popen([program], env=env)

    # The dialog is the top-level window of that name with a real size (the
    # program's 1x1 leader window carries the name too).
    geometry = None
    until = time.monotonic() + 20
    while time.monotonic() < until:
        tree = run(["xwininfo", "-display", display, "-root", "-tree"],
                              capture_output=True, text=True).stdout
        for w_, h_, x_, y_ in re.findall(r'"Linkpicker": \("Linkpicker".*?\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)',
                                         tree):
            if int(w_) > 100:
                geometry = [int(x_), int(y_), int(w_), int(h_)]
        if geometry:
            break
        time.sleep(0.1)
    assert geometry, "no Linkpicker window"
    # The dialog has a caption: a 2-pixel frame and a 24-pixel title bar
    # around the client area, which the checks below measure in.
    wx, wy, ww, wh = geometry
    x0, y0, w, h = wx + 2, wy + 26, ww - 4, wh - 28

    shot = os.path.join(out, "linkpicker.png")

    def pixels():
        run(["import", "-display", display, "-window", "root", shot], check=True)
        ppm = run(["convert", shot, "ppm:-"], capture_output=True, check=True).stdout
        # P6 header: magic, width, height, maximum value, then RGB bytes.
        parts = ppm.split(maxsplit=4)
        width = int(parts[1])
        data = parts[4]
        return lambda x, y: tuple(data[3 * (y * width + x):3 * (y * width + x) + 3])

    def region(at, fx0, fy0, fx1, fy1):
        return [at(x, y) for y in range(y0 + int(h * fy0), y0 + int(h * fy1))
                for x in range(x0 + int(w * fx0), x0 + int(w * fx1))]

    def dark(colours):
        return sum(1 for c in colours if max(c) < 100)

    # The window system draws asynchronously: wait for the dialog's light face
    # and the labels' text on it (a window mapped but not yet painted is black,
    # dark throughout).
    until = time.monotonic() + 20
    while True:
        at = pixels()
        whole = region(at, 0, 0, 1, 1)
        face = Counter(whole).most_common(1)[0][0]
        if (min(face) > 200 and dark(whole) > 300) or time.monotonic() >= until:
            break
        time.sleep(0.1)
    # The title bar shows the dialog's title.
    title = [at(x, y) for y in range(wy + 4, wy + 24) for x in range(wx + 4, wx + ww // 3)]
    assert dark(title) > 10, dark(title)
    assert min(face) > 200, face  # a light dialog face
    assert dark(whole) > 300, dark(whole)
    # Left column: the labels of the shown lists carry text.
    assert dark(region(at, 0.06, 0.15, 0.43, 0.22)) > 10  # "Physical port"
    assert dark(region(at, 0.06, 0.39, 0.43, 0.46)) > 10  # "Molb camera detection"
    # The mapping and baud-rate rows are hidden: label and list leave the
    # group's face untouched, one colour throughout.
    for fy0, fy1 in ((0.275, 0.345), (0.51, 0.58)):
        hidden = Counter(region(at, 0.06, fy0, 0.93, fy1))
        assert len(hidden) == 1, (fy0, hidden.most_common(3))
    # The port list shows its first port, the detection list its mode.
    for fy0, fy1 in ((0.16, 0.22), (0.40, 0.46)):
        assert dark(region(at, 0.46, fy0, 0.93, fy1)) > 10, fy0
    print("ok", shot)
finally:
    for child in (app, xvfb):
        if child:
            child.terminate()
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
