// Load of libMeasureLink.so: the client core of the library lives from here
// to the unload.

#include "clients/measurelink/async/LibraryEntry.h"

namespace {

__attribute__((constructor)) void measureLinkLoaded()
{
    measurelink::attachLibrary("libMeasureLink.so", reinterpret_cast<const void*>(&measureLinkLoaded));
}

}  // namespace
