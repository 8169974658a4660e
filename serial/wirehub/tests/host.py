"""An independent host: loads the universal library through ctypes, lets it
find the two loopback vendor libraries and moves bytes through their ports."""
import ctypes
import subprocess
import sys

lib_path, regset, folder_a, folder_b = sys.argv[1:5]
subprocess.run([regset, "Software\\CameraLink", "CLSERIALPATH", folder_a + ";" + folder_b],
               check=True)
lib = ctypes.CDLL(lib_path)
u32 = ctypes.c_uint32


def check(result, expected=0):
    if result != expected:
        raise SystemExit(f"result {result}, expected {expected}")


count = u32()
check(lib.clGetNumPorts(ctypes.byref(count)))
assert count.value == 4, count.value

names = []
for index in range(count.value):
    name, port = ctypes.create_string_buffer(64), ctypes.create_string_buffer(64)
    name_size, port_size, version = u32(64), u32(64), u32()
    check(lib.clGetPortInfo(index, name, ctypes.byref(name_size), port, ctypes.byref(port_size),
                            ctypes.byref(version)))
    names.append((name.value.decode(), port.value.decode(), version.value))
assert names == [("Alpha", "Loop0", 3), ("Alpha", "Loop1", 3),
                 ("Unknown Manufacturer", "port0", 2), ("Unknown Manufacturer", "port1", 2)], names

lib.clSerialInit.argtypes = [u32, ctypes.POINTER(ctypes.c_void_p)]
for arg in ("clSerialRead", "clSerialWrite"):
    getattr(lib, arg).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(u32), u32]
lib.clSerialClose.argtypes = [ctypes.c_void_p]

refs = []
for index in range(count.value):
    ref = ctypes.c_void_p()
    check(lib.clSerialInit(index, ctypes.byref(ref)))
    refs.append(ref)
assert len({r.value for r in refs}) == len(refs)

for index, ref in enumerate(refs):
    message = f"port {index}".encode()
    size = u32(len(message))
    check(lib.clSerialWrite(ref, message, ctypes.byref(size), 100))
    back = ctypes.create_string_buffer(32)
    size = u32(len(message))
    check(lib.clSerialRead(ref, back, ctypes.byref(size), 100))
    assert back.value == message, back.value
    lib.clSerialClose(ref)
    check(lib.clSerialRead(ref, back, ctypes.byref(size), 100), -10006)

exported = subprocess.run(["nm", "-D", "--defined-only", lib_path], capture_output=True,
                          text=True, check=True).stdout.split()
functions = sorted(s for s in exported if s.startswith("cl"))
assert functions == sorted(["clSerialInit", "clSerialRead", "clSerialWrite", "clSerialClose",
                            "clFlushPort", "clGetErrorText", "clGetNumPorts", "clGetPortInfo",
                            "clGetNumBytesAvail", "clGetSupportedBaudRates",
                            "clSetBaudRate"]), functions
print("ok")
