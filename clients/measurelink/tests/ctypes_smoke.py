"""Smoke test of libMeasureLink from Python (ctypes): open, five measured
points, five poses read with getPositionS (each read answered with
setFrameRate(n), n the pose's number, for the peer to send the next), close.
argv[1]: the library. Exit 0 on success."""

import ctypes
import sys
import threading
import time

lib = ctypes.CDLL(sys.argv[1])

MeasureCB = ctypes.CFUNCTYPE(None, ctypes.POINTER(ctypes.c_double),
                             ctypes.POINTER(ctypes.c_double), ctypes.c_int)
ConnectionCB = ctypes.CFUNCTYPE(None, ctypes.c_bool)

points = []
five = threading.Event()
connected = threading.Event()
closed = threading.Event()


def on_measure(p, d, mode):
    points.append((p[0], p[1], p[2], d[0], d[1], d[2], mode))
    if len(points) >= 5:
        five.set()


def on_connection(up):
    (connected if up else closed).set()


measure_cb = MeasureCB(on_measure)
connection_cb = ConnectionCB(on_connection)
lib.setMeasureCB(measure_cb)
lib.setConnectionCB(connection_cb)
lib.openOmbrelConnection(b"python")
if not connected.wait(30):
    sys.exit("no connection")
if not five.wait(30):
    sys.exit("%d points of 5" % len(points))

pose = (ctypes.c_double * 16)()
buttons = ctypes.c_int(0)
poses = []
for n in range(1, 6):
    deadline = time.monotonic() + 30
    result = lib.getPositionS(pose, ctypes.byref(buttons))
    while result == 4 and time.monotonic() < deadline:
        time.sleep(0.002)
        result = lib.getPositionS(pose, ctypes.byref(buttons))
    if result != 1:
        sys.exit("getPositionS gave %d for pose %d" % (result, n))
    poses.append(list(pose))
    lib.setFrameRate(ctypes.c_double(n))
if lib.getPositionS(pose, ctypes.byref(buttons)) != 4:
    sys.exit("a sixth pose")

lib.closeOmbrelConnection()
if not closed.wait(30):
    sys.exit("no end of the connection")
for p in points[:5]:
    print("point %.3f %.3f %.3f %.3f %.3f %.3f %d" % p)
for m in poses:
    print("pose " + " ".join("%.3f" % v for v in m))
sys.exit(0)
