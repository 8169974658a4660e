#!/usr/bin/env python3
"""A GenICam host in Python: loads the module with ctypes, hands it a serial
port over a pty served by sim_camera, and drives the exports in the order a
host calls them."""
import argparse
import configparser
import ctypes as C
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import termios
import time
import unittest

ARGS = None
RATES = {1: termios.B9600, 2: termios.B19200, 4: termios.B38400, 8: termios.B57600,
         16: termios.B115200, 32: termios.B230400, 64: termios.B460800}
BPS = {1: 9600, 2: 19200, 4: 38400, 8: 57600, 16: 115200, 32: 230400, 64: 460800}
PROBE_ORDER = [64, 1, 16, 2, 4, 8, 32]
# How long a read waits for the rest of a reply the camera is sure to send: a
# loaded machine may schedule the camera process late, and the library's own
# short reply waits must not turn that into a missing or cut reply.
REPLY_DEADLINE = 10.0
# Every reply of the simulated cameras ends with one of these status markers.
REPLY_END = re.compile(rb">(Ok|12[89]|13[0-3])")

READ = C.CFUNCTYPE(C.c_int32, C.c_void_p, C.POINTER(C.c_uint8), C.POINTER(C.c_uint32), C.c_uint32)
WRITE = C.CFUNCTYPE(C.c_int32, C.c_void_p, C.POINTER(C.c_uint8), C.POINTER(C.c_uint32), C.c_uint32)
SUPPORTED = C.CFUNCTYPE(C.c_int32, C.c_void_p, C.POINTER(C.c_uint32))
SETBAUD = C.CFUNCTYPE(C.c_int32, C.c_void_p, C.c_uint32)
LOG = C.CFUNCTYPE(None, C.c_uint32, C.c_char_p, C.c_void_p)
ENVIRONMENT_KEY = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"
libc = C.CDLL(None)
libc.vsnprintf.argtypes = [C.c_char_p, C.c_size_t, C.c_char_p, C.c_void_p]


class PtyPort:
    """The host's serial port object: a table of four operations over a tty.
    A pty hands bytes over when the camera process reads them, at whatever
    rate is set by then; on a loaded machine that can be long after the
    library's short waits. So the port models a real line: bytes sent at
    another rate than the camera's are lost as noise, a rate change waits
    until the camera has taken every command sent before it, and after a
    command the camera answers, reads wait beyond their time-out until the
    reply's status marker has come."""

    def __init__(self, path, camera_baud, answers, framed):
        self.camera_baud, self.answers, self.framed = camera_baud, answers, framed
        self.baud, self.awaiting, self.reply, self.sent = None, False, b"", 0
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        attrs = termios.tcgetattr(self.fd)
        attrs[0] = attrs[1] = attrs[3] = 0
        attrs[2] = termios.CS8 | termios.CREAD | termios.CLOCAL
        attrs[6][termios.VMIN] = 0
        attrs[6][termios.VTIME] = 0
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.flags_set = []
        self._funcs = [READ(self._read), WRITE(self._write), SUPPORTED(self._supported), SETBAUD(self._setbaud)]
        self._table = (C.c_void_p * 4)(*[C.cast(f, C.c_void_p) for f in self._funcs])
        self._object = (C.c_void_p * 1)(C.cast(self._table, C.c_void_p))
        self.ptr = C.cast(self._object, C.c_void_p)

    def _read(self, this, buf, count, timeout):
        wait = max(timeout / 1000.0, REPLY_DEADLINE) if self.awaiting else timeout / 1000.0
        ready, _, _ = select.select([self.fd], [], [], wait)
        data = os.read(self.fd, count[0]) if ready else b""
        self.reply += data
        self.awaiting = self.awaiting and not REPLY_END.search(self.reply)
        C.memmove(buf, data, len(data))
        count[0] = len(data)
        return 0

    def _write(self, this, buf, count, timeout):
        data = C.string_at(buf, count[0])
        if self.baud != self.camera_baud:
            return 0
        self.sent += data.count(b"\r")
        if self.answers and b"\r" in data:
            self.awaiting, self.reply = True, b""
        switch = re.search(rb"(?i)baud=(\d+)\r", data)
        if switch and int(switch.group(1)) in BPS.values():
            self.camera_baud = int(switch.group(1))  # the camera switches after its reply
        os.write(self.fd, data)
        return 0

    def _supported(self, this, flags):
        flags[0] = 0x7F
        return 0

    def _setbaud(self, this, flag):
        if flag not in RATES:
            return -10008
        deadline = time.monotonic() + REPLY_DEADLINE
        while self.framed() < self.sent and time.monotonic() < deadline:
            time.sleep(0.005)
        attrs = termios.tcgetattr(self.fd)
        attrs[4] = attrs[5] = RATES[flag]
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.baud = BPS[flag]
        self.flags_set.append(flag)
        return 0

    def close(self):
        os.close(self.fd)


class Camera:
    def __init__(self, type_file, *extra, name="cam"):
        self.log = os.path.join(ARGS.work, name + ".log")
        if os.path.exists(self.log):
            os.remove(self.log)
        type_path = os.path.join(ARGS.types, type_file)
        self.proc = subprocess.Popen([ARGS.sim_camera, type_path, "--log", self.log, *extra],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        ini = configparser.ConfigParser(strict=False)
        ini.read(type_path)
        baud = int(extra[extra.index("--baud") + 1]) if "--baud" in extra else ini.getint("camera", "baud")
        self.port = PtyPort(self.proc.stdout.readline().decode().strip(), baud, "--silent" not in extra,
                            lambda: len(self.commands()))
        self.proc.stdout.close()

    def commands(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.rstrip("\n") for line in f]

    def close(self):
        self.port.close()
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def load():
    lib = C.CDLL(ARGS.library)
    p, u32, i32, i64 = C.c_void_p, C.c_uint32, C.c_int32, C.c_int64
    sig = {
        "clpInitLib": [LOG, u32], "clpCloseLib": [],
        "clpGetShortDeviceIDTemplates": [C.c_char_p, C.POINTER(u32)],
        "clpProbeDevice": [p, C.c_char_p, C.c_char_p, C.POINTER(u32), C.POINTER(u32), u32],
        "clpGetXMLIDs": [p, u32, C.c_char_p, C.POINTER(u32)],
        "clpReadRegister": [p, u32, i64, C.c_char_p, i64, u32],
        "clpWriteRegister": [p, u32, i64, C.c_char_p, i64, u32],
        "clpWriteHeartBeat": [p, u32, u32], "clpDisconnect": [u32],
        "clpGetParam": [p, i32, u32, p, i64, u32], "clpSetParam": [p, i32, u32, p, i64, u32],
        "clpIsParamSupported": [i32], "clpGetUpdateAccessMode": [u32, i64, C.POINTER(i32)],
        "clpGetCLProtocolVersion": [C.POINTER(u32), C.POINTER(u32)],
        "clpGetErrorText": [i32, C.c_char_p, C.POINTER(u32)],
    }
    for name, argtypes in sig.items():
        getattr(lib, name).argtypes = argtypes
        getattr(lib, name).restype = C.c_int32
    return lib


class Host(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load()
        cls.root = os.path.join(ARGS.work, "root")
        shutil.rmtree(cls.root, ignore_errors=True)
        folder = os.path.join(cls.root, "CLProtocol")
        os.makedirs(os.path.join(folder, "x64"))
        os.symlink(os.path.abspath(ARGS.library), os.path.join(folder, "x64", "libRegbridge.so"))
        for name in os.listdir(ARGS.descriptions):
            shutil.copy(os.path.join(ARGS.descriptions, name), folder)
        cls.messages = []

        def on_log(level, fmt, args):
            buf = C.create_string_buffer(1024)
            libc.vsnprintf(buf, 1024, fmt, args)
            cls.messages.append((level, buf.value.decode()))
        cls.callback = LOG(on_log)

    @staticmethod
    def set_machine_root(value):
        """The machine environment's GenICam root, in the registry the module reads."""
        subprocess.run([ARGS.regset, ENVIRONMENT_KEY, "VORNC_GENICAM_ROOT", value], check=True)

    def setUp(self):
        self.set_machine_root(self.root)
        self.messages.clear()
        self.assertEqual(self.lib.clpInitLib(self.callback, 600), 0)

    def tearDown(self):
        self.assertEqual(self.lib.clpCloseLib(), 0)

    def probe(self, camera):
        ident = C.create_string_buffer(64)
        size, cookie = C.c_uint32(64), C.c_uint32()
        r = self.lib.clpProbeDevice(camera.port.ptr, b"", ident, C.byref(size), C.byref(cookie), 500)
        return r, ident.raw[:size.value], cookie.value

    def read(self, camera, cookie, address, length):
        buf = C.create_string_buffer(length)
        r = self.lib.clpReadRegister(camera.port.ptr, cookie, address, buf, length, 500)
        return r, buf.raw

    def write(self, camera, cookie, address, data):
        return self.lib.clpWriteRegister(camera.port.ptr, cookie, address, data, len(data), 500)

    def test_probe_finds_the_camera_at_every_rate_of_the_probe_order(self):
        cookies = []
        for flag in PROBE_ORDER:
            camera = Camera("vcl4k.ini", "--baud", str(BPS[flag]), name="rate%d" % flag)
            try:
                r, ident, cookie = self.probe(camera)
                self.assertEqual((r, ident), (0, b"VCL4K-L"), flag)
                self.assertEqual(camera.port.flags_set[-1], flag)
                value = C.c_uint32()
                self.assertEqual(self.lib.clpGetParam(camera.port.ptr, -1, cookie, C.byref(value), 4, 500), 0)
                self.assertEqual(value.value, flag)
                xml = C.create_string_buffer(512)
                size = C.c_uint32(512)
                self.assertEqual(self.lib.clpGetXMLIDs(None, cookie, xml, C.byref(size)), 0)
                self.assertTrue(xml.value.endswith(b"/CLProtocol/vorn@VCL4K-L@cl.xml"))
                self.assertEqual(size.value, len(xml.value))
                self.assertEqual(self.lib.clpDisconnect(cookie), 0)
                cookies.append(cookie)
                self.assertEqual(camera.commands(), ["list"])
            finally:
                camera.close()
        self.assertEqual(cookies, list(range(cookies[0], cookies[0] + len(PROBE_ORDER))))

    def test_features_read_and_write_as_registers(self):
        camera = Camera("vcl4k.ini")
        try:
            r, ident, cookie = self.probe(camera)
            self.assertEqual(r, 0)
            q = lambda v: struct.pack("<q", v)
            d = lambda v: struct.pack("<d", v)
            mode = C.c_int32()

            def access(address):
                self.assertEqual(self.lib.clpGetUpdateAccessMode(cookie, address, C.byref(mode)), 0)
                return mode.value

            r, model = self.read(camera, cookie, 0x10000004, 128)
            self.assertEqual((r, model.rstrip(b"\0")), (0, b"VCL4K-L"))
            self.assertEqual(self.read(camera, cookie, 0x1000000C, 128)[1].rstrip(b"\0"), b"2.3.1")
            self.assertEqual(self.read(camera, cookie, 0x2000, 8), (0, q(1000)))
            self.assertEqual(self.write(camera, cookie, 0x2000, q(2500)), 0)
            self.assertEqual(self.read(camera, cookie, 0x2000, 8), (0, q(2500)))
            self.assertEqual(self.read(camera, cookie, 0x2060, 8), (0, d(2.5)))   # formula E / 1000
            self.assertEqual(self.write(camera, cookie, 0x2010, d(2.0)), 0)
            self.assertEqual(self.read(camera, cookie, 0x2010, 8), (0, d(2.0)))
            # Out of the camera's bounds: ">131", the value stays.
            self.assertEqual(self.write(camera, cookie, 0x2000, q(200000)), 27)
            self.assertEqual(self.read(camera, cookie, 0x2000, 8), (0, q(2500)))
            # The lock formula follows TriggerMode.
            self.assertEqual(self.write(camera, cookie, 0x2020, q(2)), 0)
            self.assertEqual(access(0x2000), 2)
            self.assertEqual(self.write(camera, cookie, 0x2000, q(3000)), 27)   # ">130"
            self.assertEqual(self.write(camera, cookie, 0x2020, q(0)), 0)
            self.assertEqual(access(0x2000), 1)
            r, temp = self.read(camera, cookie, 0x2040, 8)
            self.assertEqual((r, struct.unpack("<d", temp)[0]), (0, 41.5))
            self.assertEqual(self.write(camera, cookie, 0x2070, q(1)), 0)      # progress markers, then >Ok
            self.assertEqual(self.lib.clpWriteHeartBeat(camera.port.ptr, cookie, 500), 0)
            # Pass-through at address 0; the heartbeat's reply left its final CR unread.
            self.assertEqual(self.write(camera, cookie, 0, b"test\r"), 0)
            self.assertEqual(self.read(camera, cookie, 0, 16), (0, b"\rtest=0\r>Ok" + b"\0" * 5))
            # Baud rates: supported, current, switch.
            value = C.c_uint32()
            self.assertEqual(self.lib.clpGetParam(camera.port.ptr, -2, cookie, C.byref(value), 4, 500), 0)
            self.assertEqual(value.value, 0x7F)
            value.value = 16
            self.assertEqual(self.lib.clpSetParam(camera.port.ptr, -1, cookie, C.byref(value), 4, 500), 0)
            self.assertEqual(self.lib.clpGetParam(camera.port.ptr, -1, cookie, C.byref(value), 4, 500), 0)
            self.assertEqual(value.value, 16)
            self.assertEqual(self.write(camera, cookie, 0x2030, q(3)), 0)      # talks at 115200 now
            self.assertEqual(self.lib.clpGetParam(camera.port.ptr, -1, cookie, C.byref(value), 2, 500), 3)
            self.assertEqual(self.read(camera, cookie, 0x9999, 8)[0], 23)
            self.assertEqual(self.lib.clpGetUpdateAccessMode(cookie, 0x9999, C.byref(mode)), 34)
            self.assertEqual(camera.commands(), [
                "list", "tprd=2500", "gain=2.000000", "tprd=200000", "sync=2", "tprd=3000", "sync=0",
                "temp", "ffcs=1", "temp", "test", "baud=115200", "test=3"])
            self.assertEqual(self.lib.clpDisconnect(cookie), 0)
            self.assertEqual(self.read(camera, cookie, 0x2000, 8)[0], 1)
            texts = [t for _, t in self.messages]
            self.assertIn("<CLProtocol:", texts[0])
            self.assertTrue(any("clpWriteRegister => WriteRegister(QzCLCamera)(buffer)[-20106]" in t for t in texts))
        finally:
            camera.close()

    def test_echoing_camera_with_noise_and_split_replies(self):
        camera = Camera("vca2m.ini", "--garbage", "--split", "7", name="echo")
        try:
            r, ident, cookie = self.probe(camera)
            self.assertEqual((r, ident), (0, b"VCA2M-C"))
            self.assertEqual(camera.port.flags_set[-1], 16)
            self.assertEqual(self.write(camera, cookie, 0x2000, struct.pack("<q", 7000)), 0)
            self.assertEqual(self.read(camera, cookie, 0x2000, 8), (0, struct.pack("<q", 7000)))
            self.assertEqual(self.write(camera, cookie, 0x2070, struct.pack("<q", 1)), 0)
            self.assertEqual(camera.commands(), ["list", "expo=7000", "wbal=1"])
        finally:
            camera.close()

    def test_a_silent_camera_is_not_found(self):
        camera = Camera("vcl4k.ini", "--silent", name="silent")
        try:
            r, _, _ = self.probe(camera)
            self.assertEqual(r, 34)
            self.assertEqual(camera.port.flags_set, PROBE_ORDER)
            self.assertTrue(any(level == 400 and "Not find port bate(void)(void)[-20101]" in t
                                for level, t in self.messages))
        finally:
            camera.close()

    def test_arguments_buffers_and_callback_block(self):
        lib = self.lib
        size = C.c_uint32(4)
        templates = C.create_string_buffer(64)
        self.assertEqual(lib.clpGetShortDeviceIDTemplates(templates, C.byref(size)), 3)
        self.assertEqual(size.value, len("VCA2M-C\tVCL4K-L") + 1)
        size.value = 64
        self.assertEqual(lib.clpGetShortDeviceIDTemplates(templates, C.byref(size)), 0)
        self.assertEqual(sorted(templates.value.split(b"\t")), [b"VCA2M-C", b"VCL4K-L"])
        self.assertEqual(lib.clpGetShortDeviceIDTemplates(None, C.byref(size)), 13)
        size.value = 0  # the length asked for without a buffer
        self.assertEqual(lib.clpGetShortDeviceIDTemplates(None, C.byref(size)), 3)
        self.assertEqual(size.value, len("VCA2M-C\tVCL4K-L") + 1)
        self.assertEqual(lib.clpProbeDevice(None, b"", templates, C.byref(size), C.byref(size), 10), 13)
        self.assertEqual([lib.clpIsParamSupported(i) for i in (-2, -1, 0, 1, 2, 3)], [0, 0, 23, 0, 0, 23])
        major, minor = C.c_uint32(), C.c_uint32()
        self.assertEqual(lib.clpGetCLProtocolVersion(C.byref(major), C.byref(minor)), 0)
        self.assertEqual((major.value, minor.value), (1, 1))
        self.assertEqual(lib.clpGetCLProtocolVersion(None, None), 13)
        # No error texts: 0, and the buffer and its size stay as they were.
        text = C.create_string_buffer(b"keep", 64)
        for code, length in ((16, 64), (3, 3), (-10004, 0)):
            size.value = length
            self.assertEqual(lib.clpGetErrorText(code, text, C.byref(size)), 0)
            self.assertEqual((text.value, size.value), (b"keep", length))
        self.assertEqual(lib.clpGetErrorText(16, None, None), 0)

        camera = Camera("vcl4k.ini", name="args")
        try:
            # "VCL4K-L": 6 bytes are too few (7 + 1 asked for); 7 hold its
            # characters, and nothing is written beyond them.
            ident = C.create_string_buffer(b"\xAA" * 8, 8)
            small, cookie = C.c_uint32(6), C.c_uint32()
            self.assertEqual(lib.clpProbeDevice(camera.port.ptr, b"", ident, C.byref(small), C.byref(cookie), 500), 3)
            self.assertEqual(small.value, 8)
            small.value = 7
            self.assertEqual(lib.clpProbeDevice(camera.port.ptr, b"", ident, C.byref(small), C.byref(cookie), 500), 0)
            self.assertEqual((small.value, ident.raw), (7, b"VCL4K-L\xAA"))
            self.assertEqual(lib.clpDisconnect(cookie.value), 0)
            r, _, cookie = self.probe(camera)
            self.assertEqual(r, 0)
            # The XML ID likewise: one byte short asks for its length + 1;
            # its length exactly takes its characters and reports their number.
            length = C.c_uint32(0)
            self.assertEqual(lib.clpGetXMLIDs(None, cookie, None, C.byref(length)), 13)
            self.assertEqual(lib.clpGetXMLIDs(None, cookie, C.create_string_buffer(1), C.byref(length)), 3)
            path_length = length.value - 1
            xml = C.create_string_buffer(b"\xAA" * (path_length + 1), path_length + 1)
            size.value = path_length - 1
            self.assertEqual(lib.clpGetXMLIDs(None, cookie, xml, C.byref(size)), 3)
            self.assertEqual(size.value, path_length + 1)
            size.value = path_length
            self.assertEqual(lib.clpGetXMLIDs(None, cookie, xml, C.byref(size)), 0)
            self.assertEqual(size.value, path_length)
            self.assertTrue(xml.raw[:path_length].endswith(b"/CLProtocol/vorn@VCL4K-L@cl.xml"))
            self.assertEqual(xml.raw[path_length:], b"\xAA")
            self.assertEqual(lib.clpReadRegister(camera.port.ptr, cookie, 0x2000, None, 8, 500), 13)
            block = (C.c_uint8 * 16)()
            self.assertEqual(lib.clpGetParam(None, 2, cookie, block, 16, 0), 0)
            tag, reserved, address = struct.unpack("<IIQ", bytes(block))
            self.assertEqual((tag, reserved, address), (0xEB6E1CA9, 0, C.cast(self.callback, C.c_void_p).value))
            off = (C.c_uint8 * 16)(*struct.pack("<IIQ", 0xEB6E1CA9, 0, 0))
            self.assertEqual(lib.clpSetParam(None, 2, cookie, off, 16, 0), 0)
            self.messages.clear()
            self.assertEqual(self.read(camera, cookie, 0x2000, 8)[0], 0)
            self.assertEqual(self.messages, [])
            self.assertEqual(lib.clpSetParam(None, 2, cookie, block, 16, 0), 0)
            self.assertEqual(lib.clpSetParam(None, -2, cookie, block, 4, 0), 27)
            self.assertEqual(lib.clpGetParam(None, 1, cookie, block, 3, 0), 3)
        finally:
            camera.close()

    def test_init_needs_the_module_file_below_the_machine_root(self):
        bare = os.path.join(ARGS.work, "bare")
        os.makedirs(os.path.join(bare, "CLProtocol"), exist_ok=True)
        self.set_machine_root(bare)
        self.assertEqual(self.lib.clpInitLib(self.callback, 600), 11)
        # The process's environment names no root: the machine's is empty.
        self.set_machine_root("")
        os.environ["VORNC_GENICAM_ROOT"] = self.root
        try:
            self.assertEqual(self.lib.clpInitLib(self.callback, 600), 11)
        finally:
            del os.environ["VORNC_GENICAM_ROOT"]
        self.assertTrue(any("GetCLProtocolPath: [-10010]" in t for _, t in self.messages))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("--library", "--sim-camera", "--descriptions", "--types", "--work", "--regset"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
