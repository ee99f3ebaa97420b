"""Smoke test of libMeasureLink from Python (ctypes): open, five measured
points, close. argv[1]: the library. Exit 0 on success."""

import ctypes
import sys
import threading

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
lib.closeOmbrelConnection()
if not closed.wait(30):
    sys.exit("no end of the connection")
for p in points[:5]:
    print("point %.3f %.3f %.3f %.3f %.3f %.3f %d" % p)
sys.exit(0)
