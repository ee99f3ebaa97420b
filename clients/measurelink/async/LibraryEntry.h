#pragma once

// The frame of a client library: the client core of the library, created
// when the library is loaded and destroyed when it is unloaded.
namespace measurelink {

// At load: the module instance is the library's handle when the file that
// holds `anchor` is named `fileName` ("libMeasureLink.so"), else empty; then
// the core instance, which goes at unload (its thread first), before the
// library's loggers.
void attachLibrary(const char* fileName, const void* anchor);
void detachLibrary();

}  // namespace measurelink
