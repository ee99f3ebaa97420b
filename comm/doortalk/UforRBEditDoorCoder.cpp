/*
 * Carries rigid-body editing between the user side and its service: requests are packed and sent
 * to the reserved socket, and events are decoded into vectors, a Stiffset or a transform for the
 * callback. Variable-length events announce their size in the packet, and the decoders match it to
 * the real argument count before they fill containers. Saving and receiving a body rely on the
 * shared pair addStiffsetRecord and readStiffsetRecord, so its layout is not spelled out here.
 */
#include "comm/doortalk/UforRBEditDoorCoder.h"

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

namespace {

// These texts state the length rule tested just before they are thrown; keep them in step with the
// conditions in decodeTargets and decodeRefToSensorTransf.
const char* const kRBEditTargetsCount = "pLArgs->size() == 8 + 4*nbTargets";
const char* const kRBEditTransformCount = "pLArgs->size() == 2 + rows*cols";

// Takes exactly three arguments from the reader and leaves it on the next one, which lets callers
// read positions back to back.
Vector readRBEditPosition(ArgReader& args)
{
    Vector v(3, Vector::ZERO);
    for (int i = 0; i < 3; ++i) v[i] = args.readDouble();
    return v;
}

}  // namespace

const MsgDecoder<UforRBEditDoorCoder, RBEditMsg> UforRBEditDoorCoder::kDecoders[] = {
    {Msg::Targets, &UforRBEditDoorCoder::decodeTargets},
    {Msg::RBEdited, &UforRBEditDoorCoder::decodeRBEdited},
    {Msg::RBSaved, &UforRBEditDoorCoder::decodeRBSaved},
    {Msg::Error, &UforRBEditDoorCoder::decodeError},
    {Msg::ProbeAct, &UforRBEditDoorCoder::decodeProbeAct},
    {Msg::ImportReflectors, &UforRBEditDoorCoder::decodeImportReflectors},
    {Msg::RefToSensorTransf, &UforRBEditDoorCoder::decodeRefToSensorTransf},
};

UforRBEditDoorCoder::UforRBEditDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforRBEditDoorCoder::onRBId(std::string id)
{
    oadi::StPacket packet(msgId(Msg::RbId));
    packet.addArg(id);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit RB Identifier ");
}

void UforRBEditDoorCoder::onSave(Rb::Stiffset& rb)
{
    oadi::StPacket packet(msgId(Msg::RBSave));
    // The counterpart is readStiffsetRecord in decodeRBEdited: a change to the record has to be
    // made in both functions of the pair.
    addStiffsetRecord(packet, rb);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Save ");
}

void UforRBEditDoorCoder::onAbort()
{
    sendBare(*this, Msg::Abort, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Abort ");
}

void UforRBEditDoorCoder::onStatus(RBEditData::Status status)
{
    oadi::StPacket packet(msgId(Msg::SetStatus));
    packet.addArg(static_cast<int>(status));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit onStatus " << static_cast<int>(status));
}

void UforRBEditDoorCoder::onImportReflectors(std::string path)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::onImportReflectors begin ( strFilePath = '"
                                          << path << "')");
    oadi::StPacket packet(msgId(Msg::ImportRef));
    packet.addArg(path);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::onImportReflectors end");
}

void UforRBEditDoorCoder::onAddTarget(const double* position)
{
    oadi::StPacket packet(msgId(Msg::AddTarget));
    // Reads position[0] to position[2], so the caller must supply at least three doubles.
    for (int i = 0; i < 3; ++i) packet.addArg(position[i], 5);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Add Target ");
}

void UforRBEditDoorCoder::onDelTarget(int targetId)
{
    oadi::StPacket packet(msgId(Msg::DelTarget));
    packet.addArg(targetId);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Del target ");
}

void UforRBEditDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforRBEditDoorCoder", __FILE__, __LINE__);
}

void UforRBEditDoorCoder::decodeTargets(const oadi::StPacket& packet, unsigned int)
{
    // Traced before parsing, so the line shows that a message arrived even when its arguments are
    // then refused.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit Targets ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(8);
    const bool detected = args.readBool();
    double tipPosition[3];
    double tipDirection[3];
    // Position and direction alternate on the wire: px, dx, py, dy, pz, dz. Two separate loops
    // would mix the two vectors.
    for (int i = 0; i < 3; ++i) {
        tipPosition[i] = args.readDouble();
        tipDirection[i] = args.readDouble();
    }
    const int announced = args.readInt();
    const unsigned long long n = announced > 0 ? static_cast<unsigned long long>(announced) : 0;
    // Eight fixed arguments are the flag, six tip values and the count; each target adds three
    // coordinates and one state. For n = 2 that makes 16. The test also protects the reserve calls
    // below, as an announced number with no matching arguments stops here.
    if (args.size() != 8 + 4 * n) DOORTALK_THROW(kRBEditTargetsCount);
    std::vector<Vector> targets;
    std::vector<unsigned short> states;
    targets.reserve(n);
    states.reserve(n);
    // Unlike the tip values, these are in blocks: the positions of the n targets first, then their
    // n states, paired by index.
    for (unsigned long long i = 0; i < n; ++i) targets.push_back(readRBEditPosition(args));
    for (unsigned long long i = 0; i < n; ++i) states.push_back(args.readUShort());
    requireHandler(bool(_pCallback), packet.getMsgId());
    // The tip arrays are locals of this method, so a callback that wants them later must copy them
    // before it returns.
    _pCallback->onTargets(detected, tipPosition, tipDirection, targets, states);
}

void UforRBEditDoorCoder::decodeRBEdited(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit rb identifier ");
    ArgReader args = DOORTALK_ARGS(packet);
    // Only a minimum is tested here, because the length of the record depends on its content;
    // readStiffsetRecord takes it from there.
    args.requireAtLeast(2);
    Rb::Stiffset rb;
    readStiffsetRecord(args, rb);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSetRB(rb);
}

void UforRBEditDoorCoder::decodeRBSaved(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    std::string id = args.readText();
    const int nbTargets = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // id is deliberately not const: std::move on a const string would copy it instead.
    _pCallback->onSaved(std::move(id), nbTargets);
}

void UforRBEditDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit Error ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto error = args.readEnum<RBEditData::Error>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onError(error);
}

void UforRBEditDoorCoder::decodeProbeAct(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ProbeAct ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const int action = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onProbeAct(action);
}

void UforRBEditDoorCoder::decodeImportReflectors(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::decodeImportReflectors begin (MsgId = "
                                          << packet.getMsgId() << ")");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // The count itself is the one fixed argument and each reflector takes three, so n = 4 goes
    // with 13 arguments.
    const unsigned short n = args.readCount(1, 3, "pLArgs->size() == 1 + 3*nbReflectors");
    std::vector<Vector> reflectors;
    reflectors.reserve(n);
    for (unsigned short i = 0; i < n; ++i) reflectors.push_back(readRBEditPosition(args));
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onImportReflectors(reflectors);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::decodeImportReflectors end (vReflectors size = "
                                          << reflectors.size() << ")");
}

void UforRBEditDoorCoder::decodeRefToSensorTransf(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::decodeRefToSensorTransf begin (MsgId = "
                                          << packet.getMsgId() << ")");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(2);
    const int rows = args.readInt();
    const int cols = args.readInt();
    // Negative sizes are excluded first, because the casts would turn them into huge values. The
    // product is formed in 64 bits: 65536 x 65536 would overflow an int, but here it is compared
    // correctly. A 4 x 4 matrix needs 18 arguments.
    if (rows < 0 || cols < 0 ||
        args.size() != 2 + static_cast<unsigned long long>(rows) * static_cast<unsigned long long>(cols))
        DOORTALK_THROW(kRBEditTransformCount);
    Matrix matrix(rows, cols, Matrix::ZERO);
    // The values arrive row by row; exchanging the loops would transpose the transform.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) matrix[r][c] = args.readDouble();
    MatrixTH transform;
    // The length test alone accepts other shapes, for example 2 x 3 with eight arguments. This
    // assignment is where the 4 x 4 requirement applies, and it runs before the handler is called,
    // so a wrong shape does not reach the callback.
    transform = matrix;
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onRefToSensorTransf(transform);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::decodeRefToSensorTransf end (mRefToSensor = "
                                          << transform << ")");
}

}  // namespace oisa
