#include "comm/doortalk/UforRBEditDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/StiffsetRecord.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/MatrixTH.h"

namespace oisa {

namespace {

const char* const kRBEditTargetsCount = "pLArgs->size() == 8 + 4*nbTargets";
const char* const kRBEditTransformCount = "pLArgs->size() == 2 + rows*cols";

Vector readRBEditPosition(ArgReader& args)
{
    Vector v(3, Vector::ZERO);
    for (int i = 0; i < 3; ++i) v[i] = args.readDouble();
    return v;
}

}  // namespace

UforRBEditDoorCoder::UforRBEditDoorCoder()
{
    for (int id : {137, 140, 141, 138, 139, 142, 143}) handle(id);
}

void UforRBEditDoorCoder::onRBId(std::string id)
{
    oadi::StPacket packet(130);
    packet.addArg(id);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit RB Identifier ");
}

void UforRBEditDoorCoder::onSave(Rb::Stiffset& rb)
{
    oadi::StPacket packet(131);
    addStiffsetRecord(packet, rb);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Save ");
}

void UforRBEditDoorCoder::onAbort()
{
    sendPacket(oadi::StPacket(132), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Abort ");
}

void UforRBEditDoorCoder::onStatus(RBEditData::Status status)
{
    oadi::StPacket packet(133);
    packet.addArg(static_cast<int>(status));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit onStatus " << static_cast<int>(status));
}

void UforRBEditDoorCoder::onImportReflectors(std::string path)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::onImportReflectors begin ( strFilePath = '"
                                          << path << "')");
    oadi::StPacket packet(136);
    packet.addArg(path);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::onImportReflectors end");
}

void UforRBEditDoorCoder::onAddTarget(const double* position)
{
    oadi::StPacket packet(134);
    for (int i = 0; i < 3; ++i) packet.addArg(position[i], 5);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Add Target ");
}

void UforRBEditDoorCoder::onDelTarget(int targetId)
{
    oadi::StPacket packet(135);
    packet.addArg(targetId);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RBEdit Del target ");
}

void UforRBEditDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 137: decodeTargets(packet, sockId); break;
    case 138: decodeRBEdited(packet, sockId); break;
    case 139: decodeRBSaved(packet, sockId); break;
    case 140: decodeError(packet, sockId); break;
    case 141: decodeProbeAct(packet, sockId); break;
    case 142: decodeImportReflectors(packet, sockId); break;
    case 143: decodeRefToSensorTransf(packet, sockId); break;
    default: badMessageId("UforRBEditDoorCoder", id, __FILE__, __LINE__);
    }
}

void UforRBEditDoorCoder::decodeTargets(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit Targets ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(8);
    const bool detected = args.readBool();
    double tipPosition[3];
    double tipDirection[3];
    for (int i = 0; i < 3; ++i) {
        tipPosition[i] = args.readDouble();
        tipDirection[i] = args.readDouble();
    }
    const int announced = args.readInt();
    const unsigned long long n = announced > 0 ? static_cast<unsigned long long>(announced) : 0;
    if (args.size() != 8 + 4 * n) DOORTALK_THROW(kRBEditTargetsCount);
    std::vector<Vector> targets;
    std::vector<unsigned short> states;
    targets.reserve(n);
    states.reserve(n);
    for (unsigned long long i = 0; i < n; ++i) targets.push_back(readRBEditPosition(args));
    for (unsigned long long i = 0; i < n; ++i) states.push_back(args.readUShort());
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onTargets(detected, tipPosition, tipDirection, targets, states);
}

void UforRBEditDoorCoder::decodeRBEdited(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RBEdit rb identifier ");
    ArgReader args = DOORTALK_ARGS(packet);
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
    if (rows < 0 || cols < 0 ||
        args.size() != 2 + static_cast<unsigned long long>(rows) * static_cast<unsigned long long>(cols))
        DOORTALK_THROW(kRBEditTransformCount);
    Matrix matrix(rows, cols, Matrix::ZERO);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) matrix[r][c] = args.readDouble();
    MatrixTH transform;
    transform = matrix;
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onRefToSensorTransf(transform);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforRBEditDoorCoder::decodeRefToSensorTransf end (mRefToSensor = "
                                          << transform << ")");
}

}  // namespace oisa
