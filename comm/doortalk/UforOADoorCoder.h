/*
 * Declares both directions of the application-control exchange in one class. The UtoOADoor
 * overrides are called by the user side and end in a packet sent through Coder, while
 * receivePacket takes packets from the connection and reaches the protected decoders through the
 * static table. The class declares no data of its own beyond that table, so a request leaves no
 * pending state here and an answer is not matched to it.
 */
#pragma once

#include <string>
#include <vector>

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/OAMsg.h"
#include "comm/doortalk/OAToUCB.h"
#include "comm/doortalk/UtoOACB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
// Used only by reference in this header, so a declaration is enough; the .cpp includes the full
// type.
class StPacket;
}

namespace oisa {

// The user side's coder of the application-control service: its on...
// operations send the requests (to every connection of the client door),
// its decoders call the stored OAToUCB.
class UforOADoorCoder : public UtoOADoor, public oadi::Coder {
public:
    UforOADoorCoder();

    void onIdentify(const std::string& name, std::string version) override;
    // No message: does nothing.
    void onResetSensor() override {}
    void onSetFrequency(double frequency) override;
    void onSetStandBy(bool standBy) override;
    void onShutdownServer() override;
    void onAction(OAData::Actions action) override;
    void onReqMode(OAData::OmbrelMode mode) override;
    void onGetRefFrame() override;
    void onSetReferenceFrame(const std::string& name, bool flag) override;
    void onViewConsole(bool show) override;
    void onViewImages(bool show) override;
    void onLogImages(bool on) override;
    void onRelay(std::string text) override;
    // Error "too many values : " + size for more than 65 535 values.
    void onSetObjectToDetect(std::string sId, std::vector<double> values, bool flag1,
                             unsigned short number, bool flag2, bool flag3) override;
    // Only the path travels.
    void onFile(const std::string& path, int kind, std::string text) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    // The decoders share one signature because kDecoders stores them as member pointers of a
    // single type; sockId is there for that signature and their definitions leave it unnamed.
    void decodeFrequencySet(const oadi::StPacket& packet, unsigned int sockId);
    void decodeActionAccept(const oadi::StPacket& packet, unsigned int sockId);
    void decodeReferenceFrame(const oadi::StPacket& packet, unsigned int sockId);
    void decodeInfoAction(const oadi::StPacket& packet, unsigned int sockId);
    void decodeModeSet(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSuperUserInfo(const oadi::StPacket& packet, unsigned int sockId);
    void decodeAdvice(const oadi::StPacket& packet, unsigned int sockId);
    void decodeUserLevel(const oadi::StPacket& packet, unsigned int sockId);
    void decodeIdentify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRelay(const oadi::StPacket& packet, unsigned int sockId);
    void decodeObjectToDetectSet(const oadi::StPacket& packet, unsigned int sockId);

private:
    void sendRequest(const oadi::StPacket& packet);

    using Msg = OAMsg;
    // This bound also applies to the definition, which omits it. A twelfth row does not compile
    // until it is raised, and a removed row without lowering it leaves a zeroed entry with a null
    // decoder.
    static const MsgDecoder<UforOADoorCoder, OAMsg> kDecoders[11];
};

}  // namespace oisa
