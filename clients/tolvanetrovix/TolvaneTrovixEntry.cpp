// The plug-in's load: its own client core, made by the library frame of the
// client libraries. The file name asked for is not the plug-in's, so the
// module instance stays empty and the core's windows are registered for the
// process.

#include "clients/measurelink/async/LibraryEntry.h"

namespace {

__attribute__((constructor)) void tolvaneTrovixLoaded()
{
    measurelink::attachLibrary("libMeasureLink.so", reinterpret_cast<const void*>(&tolvaneTrovixLoaded));
}

}  // namespace
