/*
 * Keeps commands and their values in two parallel deques: entry i of one belongs to entry i of the
 * other, so every change is made to both. A user pushes pairs, then reads the front pair and pops
 * it until size() is 0.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "serial/BaseCmd.h"

// An ordered group of commands of one unit that completes or fails as a
// whole, each with its value (a record type, or 0). Copies are independent.
class CmdSequence {
public:
    CmdSequence() : CmdSequence(BaseCmd::NoBaseCmd) {}
    explicit CmdSequence(int seqId)
        : _nSeqId(seqId), _qSeqCmds(new std::deque<BaseCmd>), _qSeqValues(new std::deque<int>)
    {
    }
    // The unique_ptr members rule out a default copy, so both deques are cloned. Declaring the
    // copies also leaves no implicit move: std::move copies, and neither pointer becomes null.
    CmdSequence(const CmdSequence& other)
        : _nSeqId(other._nSeqId),
          _qSeqCmds(new std::deque<BaseCmd>(*other._qSeqCmds)),
          _qSeqValues(new std::deque<int>(*other._qSeqValues))
    {
    }
    CmdSequence& operator=(const CmdSequence& other)
    {
        if (this != &other) {
            _nSeqId = other._nSeqId;
            *_qSeqCmds = *other._qSeqCmds;
            *_qSeqValues = *other._qSeqValues;
        }
        return *this;
    }
    virtual ~CmdSequence() = default;

    int getId() const { return _nSeqId; }
    void push(const BaseCmd& cmd, int value)
    {
        _qSeqCmds->push_back(cmd);
        _qSeqValues->push_back(value);
    }
    // Front first; test size first.
    const BaseCmd& frontCmd() const { return _qSeqCmds->front(); }
    BaseCmd& frontCmd() { return _qSeqCmds->front(); }
    int frontValue() const { return _qSeqValues->front(); }
    void popFront()
    {
        // Popping an empty deque is undefined, so the caller checks empty() first.
        _qSeqCmds->pop_front();
        _qSeqValues->pop_front();
    }
    void clear()
    {
        _qSeqCmds->clear();
        _qSeqValues->clear();
    }
    std::size_t size() const { return _qSeqCmds->size(); }
    bool empty() const { return _qSeqCmds->empty(); }

private:
    std::int32_t _nSeqId;
    std::unique_ptr<std::deque<BaseCmd>> _qSeqCmds;
    std::unique_ptr<std::deque<int>> _qSeqValues;
};
