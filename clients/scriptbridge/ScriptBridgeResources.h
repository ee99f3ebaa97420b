#pragma once

// The driver's compiled-in resources: its string table (100 to 107, 200 to
// 204) and its version block, registered under the driver's file name while
// the driver is loaded.
namespace scriptbridge {

// The leaf of the driver's file name, under which its version block is
// registered.
const char* versionBlockFileName();

}  // namespace scriptbridge
