// Load and unload of libMeasureLink.so: the client core of the library lives
// between the two.

#include "clients/measurelink/async/LibraryEntry.h"

namespace {

__attribute__((constructor)) void measureLinkLoaded()
{
    measurelink::attachLibrary("libMeasureLink.so", reinterpret_cast<const void*>(&measureLinkLoaded));
}

__attribute__((destructor)) void measureLinkUnloaded() { measurelink::detachLibrary(); }

}  // namespace
