/*
 * Carries the rigid-body editing service over packets in both directions. Each event method builds
 * a packet under its message id, adds the arguments in a fixed order and sends it to the reserved
 * destination. A received packet goes from receivePacket through kDecoders to a decode method,
 * which reads the arguments into locals and calls the handler held in _pCallback. That handler has
 * to be set with setCallback before requests arrive, and the argument order on each side is the
 * only description of the layout.
 */
#include "comm/doortalk/RBEditForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RBEditMsg.h"
#include "comm/doortalk/StiffsetRecord.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/MatrixTH.h"

namespace oisa {

RBEditToUCB::~RBEditToUCB() = default;

UtoRBEditCB::~UtoRBEditCB() = default;

// Pairs each request id, 130 to 136, with its decoder; ids from 137 on are events and have no
// entry. Abort has no arguments, so it uses the bare template instead of a decode method. The
// bound 7 comes from the class declaration: an eighth entry does not compile until it is raised,
// and removing an entry without lowering it leaves a last element initialised from empty braces.
const MsgDecoder<RBEditForUDoorCoder, RBEditMsg> RBEditForUDoorCoder::kDecoders[] = {
    {Msg::RbId, &RBEditForUDoorCoder::decodeRbId},
    {Msg::RBSave, &RBEditForUDoorCoder::decodeRBSave},
    {Msg::Abort, &RBEditForUDoorCoder::bare<&UtoRBEditCB::onAbort>},
    {Msg::SetStatus, &RBEditForUDoorCoder::decodeSetStatus},
    {Msg::AddTarget, &RBEditForUDoorCoder::decodeAddTarget},
    {Msg::DelTarget, &RBEditForUDoorCoder::decodeDelTarget},
    {Msg::ImportRef, &RBEditForUDoorCoder::decodeImportRef},
};

RBEditForUDoorCoder::RBEditForUDoorCoder()
{
    // The table given here is the one receivePacket dispatches on, so a new request needs one
    // entry and no second list.
    handleAll(*this, kDecoders);
}

// Layout: detected, six tip values, the target count, three coordinates per target, then one state
// per target. Both tip pointers are read even when detected is false, so they must point to three
// doubles in that case too.
void RBEditForUDoorCoder::onTargets(bool detected, const double* tipPosition,
                                    const double* tipDirection,
                                    const std::vector<Vector>& targets,
                                    const std::vector<unsigned short>& states)
{
    // The states travel without a count of their own.
    if (states.size() != targets.size())
        DOORTALK_THROW("target states do not match target positions");
    // Checked before the packet is built, because the sending loop takes components 0 to 2 of each
    // target. Further components are not sent.
    for (const auto& target : targets)
        if (target.size() < 3) DOORTALK_THROW("target position needs 3 components");
    oadi::StPacket packet(msgId(Msg::Targets));
    packet.addArg(detected);
    // Position and direction are interleaved by axis: position 1, 2, 3 with direction 0, 0, 1
    // travels as 1, 0, 2, 0, 3, 1. The receiver has to read them in the same pairs.
    for (int i = 0; i < 3; ++i) {
        packet.addArg(tipPosition[i], 5);
        packet.addArg(tipDirection[i], 5);
    }
    // The count goes ahead of the lists, as it tells where positions end and states begin: for 2
    // targets, 6 coordinates and then 2 states follow.
    addCount(packet, targets.size());
    for (const auto& target : targets)
        for (int i = 0; i < 3; ++i) packet.addArg(target[i], 5);
    for (unsigned short state : states) packet.addArg(static_cast<int>(state));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit onTargets " << detected << " "
                                                               << targets.size());
}

// The enumerator's number is what travels, so renumbering RBEditData::Error changes the meaning of
// the message for the other side.
void RBEditForUDoorCoder::onError(RBEditData::Error error)
{
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Error ");
}

void RBEditForUDoorCoder::onProbeAct(int action)
{
    oadi::StPacket packet(msgId(Msg::ProbeAct));
    packet.addArg(action);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Act " << action);
}

// The body is written by addStiffsetRecord, while decodeRBSave reads one with readStiffsetRecord;
// a change to the record concerns both directions.
void RBEditForUDoorCoder::onSetRB(const Rb::Stiffset& rb)
{
    oadi::StPacket packet(msgId(Msg::RBEdited));
    addStiffsetRecord(packet, rb);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit RB ");
}

void RBEditForUDoorCoder::onSaved(std::string id, int nbTargets)
{
    oadi::StPacket packet(msgId(Msg::RBSaved));
    packet.addArg(id);
    packet.addArg(nbTargets);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Saved");
}

// An empty list is still sent, as a zero count with no coordinates. If a reflector is too short,
// the begin trace stays without its end trace and nothing is sent.
void RBEditForUDoorCoder::onImportReflectors(const std::vector<Vector>& reflectors)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "RBEditForUDoorCoder::onImportReflectors begin (vReflectors size = "
                        << reflectors.size() << ")");
    for (const auto& reflector : reflectors)
        if (reflector.size() < 3) DOORTALK_THROW("reflector position needs 3 components");
    oadi::StPacket packet(msgId(Msg::ImportReflectors));
    addCount(packet, reflectors.size());
    for (const auto& reflector : reflectors)
        for (int i = 0; i < 3; ++i) packet.addArg(reflector[i], 5);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "RBEditForUDoorCoder::onImportReflectors end");
}

void RBEditForUDoorCoder::onRefToSensorTransf(const MatrixTH& transform)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "RBEditForUDoorCoder::onRefToSensorTransf begin (mRefToSensor = " << transform
                                                                                     << ")");
    // The dimensions go first so that the receiver can rebuild the matrix from a flat, row-by-row
    // list. Counting arguments from 0, element (r, c) is number 2 + r * cols + c: with 4 columns,
    // row 1, column 2 is argument 8.
    const int rows = static_cast<int>(transform.getNbRow());
    const int cols = static_cast<int>(transform.getNbCol());
    oadi::StPacket packet(msgId(Msg::RefToSensorTransf));
    packet.addArg(rows);
    packet.addArg(cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) packet.addArg(transform[r][c], 5);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "RBEditForUDoorCoder::onRefToSensorTransf end");
}

// The decoders leave the socket id unnamed, so a handler is not told which connection a request
// came from.
void RBEditForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "RBEditForUDoorCoder", __FILE__, __LINE__);
}

void RBEditForUDoorCoder::decodeRbId(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit rb identifier ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    std::string id = args.readText();
    // The pointer is empty before setCallback and after removeCB, and must not be dereferenced
    // then, so its presence is tested right before the call. The other decode methods keep this
    // order too: arguments first, handler second.
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onRBId(std::move(id));
}

void RBEditForUDoorCoder::decodeRBSave(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit rb identifier ");
    ArgReader args = DOORTALK_ARGS(packet);
    // Only a minimum is asked for here, as readStiffsetRecord takes the record's fields from the
    // same reader.
    args.requireAtLeast(2);
    Rb::Stiffset rb;
    readStiffsetRecord(args, rb);
    requireHandler(bool(_pCallback), packet.getMsgId());
    // The body is a local that ends with this method, so a handler must copy what it wants to
    // keep.
    _pCallback->onSave(rb);
}

void RBEditForUDoorCoder::decodeSetStatus(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit SetStatus ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto status = args.readEnum<RBEditData::Status>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onStatus(status);
}

void RBEditForUDoorCoder::decodeAddTarget(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit Add Target ");
    ArgReader args = DOORTALK_ARGS(packet);
    // A longer packet passes this test; only its first three values are used.
    args.requireAtLeast(3);
    double position[3];
    for (double& v : position) v = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // The array lives on this method's stack, so its address is valid only during the call.
    _pCallback->onAddTarget(position);
}

void RBEditForUDoorCoder::decodeDelTarget(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit Del Target ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const int targetId = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onDelTarget(targetId);
}

void RBEditForUDoorCoder::decodeImportRef(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "RBEditForUDoorCoder::decodeImportRef begin");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    std::string path = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // This is the request handler's method, which takes a path; the event of the same name in this
    // class sends reflector positions.
    _pCallback->onImportReflectors(std::move(path));
    LOG4CPLUS_TRACE(g_doorTalkLogger, "RBEditForUDoorCoder::decodeImportRef end");
}

}  // namespace oisa
