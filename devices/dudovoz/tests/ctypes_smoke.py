# Loads the radio dongle library with ctypes and reads its version.
import ctypes
import sys

lib = ctypes.CDLL(sys.argv[1])
lib.getLibVersion.restype = ctypes.c_uint
version = lib.getLibVersion()
assert version == 0x0101000A, hex(version)
assert lib.isDonglePlugged() == 23
print("1 passed, 0 failed")
