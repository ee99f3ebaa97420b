#pragma once

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>

#include "platform/hwgate/DataHandlerCB.h"

// Access to the stored memory of a device. Each read or save is answered
// exactly once on the receiver set last (none after clearCB), either from
// within the call or later (on another thread for a device). Offsets and
// sizes are bytes.
class DataHandler {
public:
    // DHE_Failed: opening, reading or writing failed; DHE_SeekFailed: the
    // position could not be reached or the data ended before the size asked.
    enum DHError { DHE_None = 0, DHE_Failed = 1, DHE_SeekFailed = 2 };

    // Size of a read that takes everything the source holds from the offset.
    static constexpr unsigned long kWholeSource = 0xFFFFFFFFul;

    virtual ~DataHandler() = default;
    // Whether the memory can be reached now.
    virtual bool isSrcAvailable() = 0;
    // Answers onDataRed(ok, offset, size, bytes).
    virtual void read(unsigned long offset, unsigned long size) = 0;
    // Answers onDataSaved(ok, offset, size, bytes) with the bytes written; the
    // handler may keep the shared bytes until it has written them.
    virtual void save(unsigned long offset, unsigned long size,
                      boost::shared_array<unsigned char> bytes) = 0;

    void setCB(boost::shared_ptr<DataHandlerCB> cb) { _pCB = cb; }
    void clearCB() { _pCB.reset(); }
    boost::shared_ptr<DataHandlerCB> getCB() const { return _pCB; }
    DHError getError() const { return _eError; }

protected:
    void setError(DHError e) { _eError = e; }

private:
    boost::shared_ptr<DataHandlerCB> _pCB;
    DHError _eError = DHE_None;
};

// Drops an owner's data handler: the handler's coder holds the handler and is
// its receiver, so the loop is broken first.
template <class Handler>
void dropDataHandler(boost::shared_ptr<Handler>& handler)
{
    if (handler) handler->clearCB();
    handler.reset();
}
