#pragma once

#include "platform/hwgate/DataHandler.h"
#include "serial/OmbrelEyesBase.h"

namespace v1 {

// The stored sensor data of the camera base unit at a logical address (0 to
// 7): reads and writes by offset and size through the unit's commander. The
// sensor device passes the commander's results on; only this handler's own
// transfers (stored-data type 0) reach the callback, typed reads are ignored.
class DHMk1 : public DataHandler, public OmbrelEyesBaseCB {
public:
    explicit DHMk1(unsigned char logicalAddress);

    bool isSrcAvailable() override;
    void read(unsigned long offset, unsigned long size) override;
    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> data) override;

    using OmbrelEyesBaseCB::onCmdSuccessful;
    using OmbrelEyesBaseCB::onConnectionError;
    void onHardwareReset() override {}
    void onCmdSuccessful(int id, osc::BaseDataType type) override;
    void onConnectionError(int id, osc::BaseDataType type) override;

protected:
    OmbrelEyesBase& base() const;

private:
    void onTransfer(int id, osc::BaseDataType type, bool ok);

    unsigned char _nLogicalAddress;
    bool _bSrcAvailable = false;
};

}  // namespace v1
