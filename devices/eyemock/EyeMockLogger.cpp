#include "devices/eyemock/EyeMockLogger.h"

#include <log4cplus/logger.h>

#include "devices/wanddummy/WandDummy.h"

log4cplus::Logger g_eyeMockLogger = log4cplus::Logger::getInstance("EyeMock");

namespace {

// The library's load hook: the sensor simulator's dialog resources are found.
struct WandDummyResources {
    WandDummyResources() { doInitWandDummyDLL(); }
} g_wandDummyResources;

}  // namespace
