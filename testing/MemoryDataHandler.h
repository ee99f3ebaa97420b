#pragma once

// A data handler over a memory image in the test, for the sensor and probe
// data coders: it answers at once, or holds its answers until the test releases
// them, records every call, and fails the calls a test names.

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "platform/hwgate/DataHandler.h"

namespace testsupport {

class MemoryDataHandler : public DataHandler {
public:
    struct Call {
        bool save;
        unsigned long offset;
        unsigned long size;
    };

    explicit MemoryDataHandler(std::vector<unsigned char> image = {}) : memory(std::move(image)) {}

    std::vector<unsigned char> memory;  // a save past the end extends it with zeros
    std::vector<Call> calls;
    bool holdAnswers = false;
    bool available = true;
    std::set<std::size_t> failingCalls;  // indices into calls answered with failure

    bool isSrcAvailable() override { return available; }

    void read(unsigned long offset, unsigned long size) override
    {
        calls.push_back({false, offset, size});
        answer({false, offset, size, nullptr, calls.size() - 1});
    }

    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override
    {
        calls.push_back({true, offset, size});
        answer({true, offset, size, bytes, calls.size() - 1});
    }

    std::size_t pending() const { return _held.size(); }
    // Answers the oldest held call; its answer may hold new calls.
    void releaseOne()
    {
        if (_held.empty()) return;
        const Pending p = _held.front();
        _held.pop_front();
        deliver(p);
    }
    // Answers until nothing is held any more.
    void releaseAll()
    {
        while (!_held.empty()) releaseOne();
    }

    // Offsets of the calls, reads or saves.
    std::vector<unsigned long> offsets(bool saves) const
    {
        std::vector<unsigned long> out;
        for (const Call& c : calls)
            if (c.save == saves) out.push_back(c.offset);
        return out;
    }

private:
    struct Pending {
        bool save;
        unsigned long offset;
        unsigned long size;
        boost::shared_array<unsigned char> bytes;
        std::size_t index;
    };

    void answer(const Pending& p)
    {
        if (holdAnswers)
            _held.push_back(p);
        else
            deliver(p);
    }

    void deliver(const Pending& p)
    {
        const boost::shared_ptr<DataHandlerCB> cb = getCB();
        const bool failing = failingCalls.count(p.index) != 0;
        if (p.save) {
            if (!failing) {
                if (memory.size() < p.offset + p.size) memory.resize(p.offset + p.size, 0);
                for (unsigned long i = 0; i < p.size; ++i) memory[p.offset + i] = p.bytes[i];
            } else {
                setError(DHE_Failed);
            }
            if (cb) cb->onDataSaved(!failing, p.offset, p.size, p.bytes.get());
            return;
        }
        // kWholeSource reads everything from the offset on.
        const unsigned long size = p.size == kWholeSource && p.offset <= memory.size()
                                       ? static_cast<unsigned long>(memory.size() - p.offset)
                                       : p.size;
        const bool inside = std::uint64_t(p.offset) + size <= memory.size();
        if (failing || !inside) {
            setError(DHE_Failed);
            if (cb) cb->onDataRed(false, p.offset, p.size, nullptr);
            return;
        }
        // A copy, so that a coder reading past its span is seen by the
        // address sanitizer of a fuzz build.
        std::vector<unsigned char> span(memory.begin() + p.offset,
                                        memory.begin() + p.offset + size);
        if (cb) cb->onDataRed(true, p.offset, size, span.empty() ? nullptr : span.data());
    }

    std::deque<Pending> _held;
};

// A receiver pointer that does not own: the test keeps the coder.
template <class T>
boost::shared_ptr<T> nonOwning(T& object)
{
    return boost::shared_ptr<T>(&object, [](T*) {});
}

}  // namespace testsupport
