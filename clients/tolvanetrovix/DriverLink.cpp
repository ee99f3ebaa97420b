/*
 * Keeps the one process-wide driver pointer in an atomic, null until installed.
 */
#include "clients/tolvanetrovix/DriverLink.h"

#include <atomic>

namespace tvp {

namespace {
std::atomic<DriverLink*> g_driver{nullptr};
}

void installDriverLink(DriverLink* driver) { g_driver = driver; }

DriverLink* driverLink() { return g_driver; }

}  // namespace tvp
