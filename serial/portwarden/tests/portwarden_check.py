#!/usr/bin/env python3
"""Drives Portwarden on the simulated boards and checks what it left in the
registry file with a reader of its own: the board records, the COM-port
database bits, the port devices' keys and the serial device map.

usage: portwarden_check.py <Portwarden> <Portmirror.inf>
"""
import os
import shutil
import subprocess
import sys

HKLM = "HKEY_LOCAL_MACHINE"
REG_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ = 1, 3, 4, 7


def escape(name):
    return "".join("%%%02X" % ord(c) if ord(c) <= 0x20 or c in "%\x7f" else c for c in name)


def unescape(text):
    out, i = bytearray(), 0
    raw = text.encode()
    while i < len(raw):
        if raw[i] == ord("%") and i + 3 <= len(raw):
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.decode()


def write_registry(path, values):
    """A fresh store holding the given HKLM values: {key: [(name, type, bytes)]}."""
    lines = ["VORN-REGISTRY 1"]
    for key, entries in values.items():
        lines.append("\t".join(["K", HKLM] + [escape(p) for p in key.split("\\")]))
        for name, kind, data in entries:
            lines.append("V\t%d\t%s\t%s" % (kind, escape(name), data.hex()))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def read_registry(path):
    """{folded key path: {folded value name: (type, bytes)}} of HKLM."""
    keys, current = {}, None
    with open(path) as f:
        assert f.readline().rstrip("\n") == "VORN-REGISTRY 1"
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "K":
                parts = [unescape(p) for p in fields[1:]]
                current = None
                if parts[0] == HKLM:
                    current = keys.setdefault("\\".join(parts[1:]).lower(), {})
            elif fields[0] == "V" and current is not None:
                current[unescape(fields[2]).lower()] = (int(fields[1]), bytes.fromhex(fields[3]))
    return keys


class Program:
    def __init__(self, argv, env):
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=env, text=True)
        self.prompts = []

    def ask(self, command):
        """Sends one command; answers its named lines, up to "ok"."""
        self.p.stdin.write(command + "\n")
        self.p.stdin.flush()
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("Portwarden ended during " + command)
            line = line.rstrip("\n")
            if line == "ok":
                return lines
            if line.startswith("msgbox "):
                self.prompts.append(line[7:])
            else:
                lines.append(line)

    def value(self, command):
        out = self.ask(command)
        assert len(out) == 1, (command, out)
        return out[0].split(" ", 1)[1] if " " in out[0] else ""


failures = []


def check(what, got, want):
    if got != want:
        failures.append("%s: got %r, want %r" % (what, got, want))


def main():
    program, inf = sys.argv[1], sys.argv[2]
    registry = os.environ["VORN_REGISTRY_FILE"]
    root = os.path.dirname(registry)
    install = os.path.join(root, "install")
    shutil.rmtree(install, ignore_errors=True)
    os.makedirs(os.path.join(install, "Drivers", "CameraLinkCom"))
    shutil.copy(inf, os.path.join(install, "Drivers", "CameraLinkCom", "Portmirror.inf"))
    write_registry(registry, {"SOFTWARE\\MOLB\\Grabstudio": [("Directory", REG_SZ, install.encode() + b"\0")]})

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    pw = Program([program, "--script"], env)
    rows = pw.ask("rows")
    check("rows", len(rows), 3)
    for r in rows:
        check("row names a Camera Link board", "CL" in r, True)

    steps = [
        # board 0 (COM10) to COM5
        ("select 0", None), ("current", "COM10"), ("choose 4", None), ("apply", None),
        ("status", "Setting successful."), ("current", "COM5"),
        # board 2 applied with no number chosen after the list was refilled: it keeps COM12
        ("select 2", None), ("apply", None), ("status", "Setting successful."), ("current", "COM12"),
        # board 1 released, then given COM11 again through a new device
        ("select 1", None), ("current", "COM11"), ("release", None),
        ("status", "Setting successful."), ("current", "Null"),
        ("choose 10", None), ("apply", None), ("status", "Setting successful."), ("current", "COM11"),
        # board 2 (COM12) to COM10, then to COM5, which is taken
        ("select 2", None), ("current", "COM12"), ("choose 9", None), ("apply", None),
        ("status", "Setting successful."), ("current", "COM10"),
        ("choose 4", None), ("apply", None), ("status", "Selected serial port is in use."),
        ("current", "COM10"),
        ("entry 4", "COM5   (In Use)"), ("entry 11", "COM12"),
    ]
    for command, want in steps:
        if want is None:
            pw.ask(command)
        else:
            check(command, pw.value(command), want)
    restart_prompts = [p for p in pw.prompts if "restart" in p]
    check("restart offered after each renumbering", len(restart_prompts), 3)
    pw.ask("quit")
    check("exit code", pw.p.wait(timeout=20), 0)

    keys = read_registry(registry)

    def dword(key, name):
        kind, data = keys.get(key.lower(), {}).get(name.lower(), (None, b""))
        return int.from_bytes(data, "little") if kind == REG_DWORD else None

    for index, com in enumerate([5, 11, 10]):
        record = "SOFTWARE\\MOLB\\Grabstudio\\PCIE%d" % index
        check(record + " ComSysNumber", dword(record, "ComSysNumber"), com)
        check(record + " ComUserNumber", dword(record, "ComUserNumber"), com)
        check(record + " DeviceName", keys.get(record.lower(), {}).get("devicename"), (REG_SZ, b"\0"))

    kind, bits = keys.get("system\\currentcontrolset\\control\\com name arbiter", {}).get("comdb", (None, b""))
    check("ComDB type", kind, REG_BINARY)
    check("ComDB size", len(bits), 32)
    claimed = [k * 8 + i + 1 for k, b in enumerate(bits) for i in range(8) if b >> i & 1]
    check("ComDB numbers", claimed, [5, 10, 11])

    devices = {}
    prefix = "system\\currentcontrolset\\enum\\root\\ports\\"
    for key, values in keys.items():
        if key.startswith(prefix) and key.count("\\") == prefix.count("\\"):
            ids = values.get("hardwareid", (None, b""))[1].split(b"\0")[0]
            params = keys.get(key + "\\device parameters", {})
            port = params.get("portname", (None, b""))[1].rstrip(b"\0").decode()
            friendly = values.get("friendlyname", (None, b""))[1].rstrip(b"\0").decode()
            devices[port] = (ids, friendly)
    check("port devices", sorted(devices), ["COM10", "COM11", "COM5"])
    for port, (ids, friendly) in devices.items():
        check(port + " hardware id", ids, b"*ZUNVC")
        check(port + " friendly name", friendly, "PCIe Camera Link Serial Port (%s)" % port)

    serialcomm = keys.get("hardware\\devicemap\\serialcomm", {})
    check("serial device map", sorted(v[1].rstrip(b"\0").decode() for v in serialcomm.values()),
          ["COM10", "COM11", "COM5"])

    # The devices persist: the next start of the simulated machine finds the same ports.
    again = Program([program, "--script"], env)
    for row, port in enumerate(["COM5", "COM11", "COM10"]):
        again.ask("select %d" % row)
        check("after a restart, row %d" % row, again.value("current"), port)
    again.ask("quit")
    again.p.wait(timeout=20)

    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
