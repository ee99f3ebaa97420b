< ProtocolScript version = 3
// A protocol script without any of the protocol's functions.
var loaded = true;
