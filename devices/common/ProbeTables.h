#pragma once

// Helpers over the tables that each probe-device variant keeps as fields of
// its own: the probe handler, and a data handler and a coder per probe id.

#include <boost/shared_ptr.hpp>
#include <map>

namespace devcommon {

// Unhooks the callbacks of the probe handler, the data handlers and the
// coders, then drops them all.
template <class Handler, class Data, class Coder>
void clearProbeTables(boost::shared_ptr<Handler>& probeHandler,
                      std::map<unsigned long, boost::shared_ptr<Data>>& dataHandlers,
                      std::map<unsigned long, boost::shared_ptr<Coder>>& coders)
{
    if (probeHandler) probeHandler->clearCB();
    probeHandler.reset();
    for (auto& entry : dataHandlers) entry.second->clearCB();
    dataHandlers.clear();
    for (auto& entry : coders) entry.second->clearCB();
    coders.clear();
}

// Unhooks and drops the data handler and the coder of one probe id.
template <class Data, class Coder>
void clearProbeEntry(std::map<unsigned long, boost::shared_ptr<Data>>& dataHandlers,
                     std::map<unsigned long, boost::shared_ptr<Coder>>& coders, unsigned long probeId)
{
    if (const auto it = dataHandlers.find(probeId); it != dataHandlers.end()) {
        it->second->clearCB();
        dataHandlers.erase(it);
    }
    if (const auto it = coders.find(probeId); it != coders.end()) {
        it->second->clearCB();
        coders.erase(it);
    }
}

// The entry of a probe id, or null when the table has none.
template <class T>
const boost::shared_ptr<T>* findProbeEntry(
    const std::map<unsigned long, boost::shared_ptr<T>>& table, unsigned long probeId)
{
    const auto it = table.find(probeId);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace devcommon
