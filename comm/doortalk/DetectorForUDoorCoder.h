#pragma once

#include <string>
#include <vector>

#include "comm/doortalk/DetectorToUCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the measurement service: every event goes to the
// reserved destination. It registers no id.
class DetectorForUDoorCoder : public DetectorToUDoor, public oadi::Coder {
public:
    void onMeasure(double* point, double* direction, OAData::ProbeMode mode) override;
    // Error "too many values : " + size past 65 535 flag sets; flag sets
    // travel as 32-bit values.
    void onPose(std::string id, double date, double* matrix, std::vector<unsigned long> flags,
                OAData::ProbeMode mode) override;
    void onPose(bool flag, double date, double* matrix, OAData::ProbeMode mode) override;
    void onAcknowledge() override;
    void onMeasureFailed() override;
    // The pair's packets in one batch of the door it was attached to at
    // pairBegin.
    void pairBegin() override;
    void pairEnd() override;

    // No door hands it a packet: the unknown-id error.
    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

private:
    boost::shared_ptr<oadi::CommDoor> _pairDoor;
};

}  // namespace oisa
