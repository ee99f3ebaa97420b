#pragma once

// The frame of a client library: the client core of the library, created
// when the library is loaded and destroyed when it is unloaded.
namespace measurelink {

// At load: the module instance is the library's handle when the file that
// holds `anchor` is named `fileName` ("libMeasureLink.so"), else empty; then
// the core instance.
void attachLibrary(const char* fileName, const void* anchor);
// At unload: the core instance goes (its thread first).
void detachLibrary();

}  // namespace measurelink
