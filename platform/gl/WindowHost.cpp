/*
 * Keeps the installed host, which it does not own, in an atomic pointer readable from any thread.
 */
#include "platform/gl/WindowHost.h"

#include <atomic>

namespace wingl {

namespace {

std::atomic<WindowHost*> g_host{nullptr};

}  // namespace

WindowHost::~WindowHost() = default;

void WindowHost::frameStored(win::HWND) {}

void setWindowHost(WindowHost* host)
{
    g_host = host;
}

WindowHost* windowHost()
{
    return g_host;
}

}  // namespace wingl
