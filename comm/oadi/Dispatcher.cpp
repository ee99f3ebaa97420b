/*
 * Keeps a door's coders in a set behind one lock and finds the coder for a message id by asking
 * them in turn. The lock covers a single call, so a coder found by getCoder may be removed before
 * it is used; the returned shared pointer keeps it alive meanwhile.
 */
#include "comm/oadi/Dispatcher.h"

#include <log4cplus/loggingmacros.h>

#include <boost/thread/recursive_mutex.hpp>
#include <mutex>

#include "comm/oadi/Coder.h"
#include "comm/oadi/OadiLogger.h"

namespace oadi {

using DispatcherLock = std::lock_guard<boost::recursive_mutex>;

// The mutex is allocated here because the header only declares its type.
Dispatcher::Dispatcher() : _lock(new boost::recursive_mutex) {}

Dispatcher::~Dispatcher()
{
    LOG4CPLUS_TRACE(g_oadiLogger, "Clear Dispatcher...");
    {
        DispatcherLock lock(*_lock);
        _coders.clear();
    }
    LOG4CPLUS_TRACE(g_oadiLogger, "... Dispatcher cleared");
}

bool Dispatcher::addCoder(const boost::shared_ptr<Coder>& coder, int)
{
    DispatcherLock lock(*_lock);
    return _coders.insert(coder).second;
}

bool Dispatcher::removeCoder(const boost::shared_ptr<Coder>& coder, int)
{
    DispatcherLock lock(*_lock);
    return _coders.erase(coder) != 0;
}

void Dispatcher::removeAllCoders()
{
    DispatcherLock lock(*_lock);
    int i = 0;
    for (const auto& coder : _coders) {
        LOG4CPLUS_TRACE(g_oadiLogger, "Remove Coder... " << i);
        // This drops the coder's hold on the door, so the caller must keep its own: losing the
        // last one would destroy the set during the loop.
        coder->delComm();
        LOG4CPLUS_TRACE(g_oadiLogger, "... Coder " << i << " removed");
        ++i;
    }
    _coders.clear();
}

boost::shared_ptr<Coder> Dispatcher::getCoder(int msgId, unsigned int)
{
    DispatcherLock lock(*_lock);
    for (const auto& coder : _coders)
        if (coder->handled(msgId)) return coder;
    return {};
}

void Dispatcher::addClient(unsigned int)
{
    DispatcherLock lock(*_lock);
}

bool Dispatcher::removeClient(unsigned int)
{
    DispatcherLock lock(*_lock);
    return true;
}

}  // namespace oadi
