#pragma once

#include <deque>
#include <set>
#include <utility>

#include "platform/timekeep/Clock.h"

namespace ows {

// The ids of a server's connections: a new one is the lowest id neither open
// nor closed less than `rest` ago on the process clock; when every id below
// `limit` is, the one resting longest. Each id moves from resting to free
// once per close, so taking one costs the same however many connections
// came before. One thread at a time (the server's lock).
class IdPool {
public:
    IdPool(unsigned int limit, timekeep::Duration rest) : _limit(limit), _rest(rest) {}

    unsigned int take()
    {
        const timekeep::Duration now = timekeep::Clock::instance().now();
        while (!_resting.empty() && now - _resting.front().second >= _rest) {
            _free.insert(_resting.front().first);
            _resting.pop_front();
        }
        if (!_free.empty()) {
            const unsigned int id = *_free.begin();
            _free.erase(_free.begin());
            return id;
        }
        if (_nextFresh < _limit) return _nextFresh++;
        if (_resting.empty()) return 0;  // every id open: not with the servers' few places
        const unsigned int id = _resting.front().first;
        _resting.pop_front();
        return id;
    }
    // The id's connection closed now: it rests.
    void give(unsigned int id) { _resting.emplace_back(id, timekeep::Clock::instance().now()); }

private:
    unsigned int _limit;
    timekeep::Duration _rest;
    // Closed less than _rest ago, in order of closing, with when.
    std::deque<std::pair<unsigned int, timekeep::Duration>> _resting;
    std::set<unsigned int> _free;  // rested, all below _nextFresh
    unsigned int _nextFresh = 0;   // below it: open, resting or free
};

}  // namespace ows
