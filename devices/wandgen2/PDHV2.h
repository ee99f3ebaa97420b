#pragma once

#include "platform/hwgate/DataHandler.h"

// The memory of one wireless probe, read and written synchronously through
// the dongle: the receiver is answered before read or save returns.
class PDHV2 : public DataHandler {
public:
    // Raises unless the id names a probe known to the dongle.
    explicit PDHV2(unsigned long probeId);
    PDHV2(const PDHV2& other) = default;
    PDHV2& operator=(const PDHV2& other) = default;
    ~PDHV2() override;

    bool isSrcAvailable() override;
    void read(unsigned long offset, unsigned long size) override;
    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override;
    bool isStreamVersionCompatibleWithHdw(unsigned int) const { return true; }

    unsigned long getProbeId() const { return _nProbeId; }

private:
    unsigned long _nProbeId;
};
