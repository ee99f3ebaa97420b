< ProtocolScript version = 3
// A protocol script that uses the driver's own probe head.
usePH9PH10 = true;
