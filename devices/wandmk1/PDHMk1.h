#pragma once

#include <boost/shared_array.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "platform/hwgate/DataHandler.h"
#include "serial/OmbrelBaseCommander.h"

class OmbrelProbeBase;

namespace v1 {

// The memory of one first-generation probe, read and written by its
// commander; the commander reports each transfer back to this handler (its
// user callback), which answers its receiver. Main thread only.
class PDHMk1 : public DataHandler, public OmbrelBaseCommanderCB {
public:
    // Raises for an address above 7.
    explicit PDHMk1(unsigned long address);
    PDHMk1(const PDHMk1&) = default;
    PDHMk1& operator=(const PDHMk1&) = default;
    ~PDHMk1() override;

    bool isSrcAvailable() override;
    void read(unsigned long offset, unsigned long size) override;
    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override;
    // Version major * 16 + minor; 2.0 and later.
    bool isStreamVersionCompatibleWithHdw(unsigned int version) const { return version >= 32; }

    void onCmdSuccessful(int id, int type) override;
    void onConnectionError(int id, int type) override;
    void onHardwareReset() override {}

    unsigned char getAddress() const { return _nAddress; }

protected:
    boost::shared_ptr<OmbrelProbeBase> probe() const;

private:
    void onResult(bool ok, int id, int type);

    std::uint8_t _nAddress;
    bool _bSrcAvailable = false;
    // The bytes of the last save, kept until the commander reports it.
    boost::shared_array<unsigned char> _pSaved;
};

}  // namespace v1
