#include "platform/cmmdriver/Geom.h"

#include <atomic>

namespace {
std::atomic<int> g_inits{0};
}

void InitGeomDLL() { ++g_inits; }

int geomInitCountForTesting() { return g_inits.load(); }
