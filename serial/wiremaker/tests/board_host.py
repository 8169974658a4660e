"""An independent host on the simulated boards: loads the universal library
through ctypes, which finds the board vendor library and a loopback vendor
library in the folders of CLSERIALPATH, numbers their ports in one table and
forwards to them. A command goes to the camera on the first board channel and
its ">Ok" reply comes back through the COM port driver and the board driver."""
import ctypes
import subprocess
import sys

hub_path, regset, board_folder, loop_folder = sys.argv[1:5]
subprocess.run([regset, "Software\\CameraLink", "CLSERIALPATH", board_folder + ";" + loop_folder],
               check=True)
hub = ctypes.CDLL(hub_path)
u32 = ctypes.c_uint32
hub.clSerialInit.argtypes = [u32, ctypes.POINTER(ctypes.c_void_p)]
for name in ("clSerialRead", "clSerialWrite"):
    getattr(hub, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(u32), u32]
hub.clSerialClose.argtypes = [ctypes.c_void_p]
hub.clGetNumBytesAvail.argtypes = [ctypes.c_void_p, ctypes.POINTER(u32)]


def check(result, expected=0):
    if result != expected:
        raise SystemExit(f"result {result}, expected {expected}")


count = u32()
check(hub.clGetNumPorts(ctypes.byref(count)))
ports = []
for index in range(count.value):
    name, port = ctypes.create_string_buffer(64), ctypes.create_string_buffer(64)
    name_size, port_size, version = u32(64), u32(64), u32()
    check(hub.clGetPortInfo(index, name, ctypes.byref(name_size), port, ctypes.byref(port_size),
                            ctypes.byref(version)))
    ports.append((name.value.decode(), port.value.decode(), version.value))
# The simulation file's boards: a single-channel board (COM10) and a
# two-channel board (COM11, COM12); then the loopback library's two ports.
assert ports == [("General", "Port10", 3), ("General", "Port11", 3), ("General", "Port12", 3),
                 ("Alpha", "Loop0", 3), ("Alpha", "Loop1", 3)], ports


def ask(ref, command):
    """Writes the command and reads until the reply ends with a marker."""
    size = u32(len(command))
    check(hub.clSerialWrite(ref, command, ctypes.byref(size), 1000))
    assert size.value == len(command), size.value
    reply = b""
    for _ in range(20):
        chunk = ctypes.create_string_buffer(64)
        size = u32(64)
        result = hub.clSerialRead(ref, chunk, ctypes.byref(size), 200)
        assert result in (0, -10004), result
        reply += chunk.raw[:size.value]
        if reply.endswith(b">Ok\r"):
            break
    return reply


camera = ctypes.c_void_p()
check(hub.clSerialInit(0, ctypes.byref(camera)))
reply = ask(camera, b"gain\r")
assert reply == b"gain=1.50\r>Ok\r", reply
# The port is held while open.
second = ctypes.c_void_p()
check(hub.clSerialInit(0, ctypes.byref(second)), -10003)
hub.clSerialClose(camera)
check(hub.clSerialInit(0, ctypes.byref(camera)))
assert ask(camera, b"gain\r") == b"gain=1.50\r>Ok\r"
hub.clSerialClose(camera)

# The loopback port behind the board ports in the same numbering.
loop = ctypes.c_void_p()
check(hub.clSerialInit(3, ctypes.byref(loop)))
size = u32(4)
check(hub.clSerialWrite(loop, b"ping", ctypes.byref(size), 100))
back = ctypes.create_string_buffer(8)
size = u32(4)
check(hub.clSerialRead(loop, back, ctypes.byref(size), 100))
assert back.value == b"ping", back.value
hub.clSerialClose(loop)

# The board library exports the version 1.1 function set and nothing else.
exported = subprocess.run(["nm", "-D", "--defined-only", board_folder + "/libclsergen.so"],
                          capture_output=True, text=True, check=True).stdout.split()
functions = sorted(s for s in exported if s.startswith("cl"))
assert functions == sorted(["clSerialInit", "clSerialRead", "clSerialWrite", "clSerialClose",
                            "clFlushPort", "clGetNumBytesAvail", "clGetSupportedBaudRates",
                            "clSetBaudRate", "clGetNumSerialPorts", "clGetSerialPortIdentifier",
                            "clGetManufacturerInfo", "clGetPortInfo",
                            "clGetErrorText"]), functions
print("ok")
