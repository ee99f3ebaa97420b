#pragma once

#include "platform/hwgate/DataHandler.h"
#include "support/eyebits/CamGUID.h"

class IEEE1394Camera;

namespace talvik {

// The user memory of one camera of the video server as stored data. Each
// read or save answers from within the call; a camera that cannot be
// reached or refuses the access gives an unsuccessful answer, never an
// exception. Runs on the thread that drives the video server.
class DHTalvik : public DataHandler {
public:
    explicit DHTalvik(const su::CamGUID& guid) : _guid(guid) {}
    DHTalvik(const DHTalvik&) = default;
    DHTalvik& operator=(const DHTalvik&) = default;
    ~DHTalvik() override = default;

    // The camera is in the video server's list and answers.
    bool isSrcAvailable() override;
    void read(unsigned long offset, unsigned long size) override;
    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override;

    su::CamGUID getGuid() const { return _guid; }

protected:
    IEEE1394Camera& cam() const;

private:
    su::CamGUID _guid;
};

}  // namespace talvik
