#pragma once

class MetroOmbrelClient;

// The frame of a client library: the client core of the library, created
// when the library is loaded and destroyed when it is unloaded. Nothing here
// starts or waits for a thread while the loader's lock is held: the core's
// thread starts at the first connection and ends at the close.
namespace measurelink {

// At load: the module instance is the library's handle when the file that
// holds `anchor` is named `fileName` ("libMeasureLink.so"), else empty; then
// the core instance (no thread yet), which goes at unload (its thread first,
// waited for at most 5000 ms), before the library's loggers.
void attachLibrary(const char* fileName, const void* anchor);
void detachLibrary();

// The core for an exported function; the calling thread's end then writes
// the TRACE record "MeasureLink dll detached".
MetroOmbrelClient* libraryCore();

}  // namespace measurelink
