// The host's requests to the server: read what they need under the lock,
// then send through the coder of their service without it. Only
// requestStylii, and the storing part of requestUseStylus, work before the
// connection is complete; the others only log then.

#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace

void MetroOmbrelClient::setFrameRate(double frequency)
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "setFrameRate " << frequency);
        // The copied shared pointer keeps the coder alive for the send after the lock is released,
        // even if the core drops its own meanwhile. Left null while not connected, it reduces the
        // request to its log line.
        if (_bConnected) coder = _pOACoder;
    }
    if (coder) coder->onSetFrequency(frequency);
}

void MetroOmbrelClient::setStandBy(bool on)
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "setStandBy " << on);
        if (_bConnected) coder = _pOACoder;
    }
    if (coder) coder->onSetStandBy(on);
}

// Goes out as a relayed text through the application-control coder, not through the tip database
// coder that the other stylus requests use.
void MetroOmbrelClient::openStylusDB()
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "openStylusDB");
        if (_bConnected) coder = _pOACoder;
    }
    if (coder) coder->onRelay("openTipDB");
}

void MetroOmbrelClient::calibrateStylus()
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "calibrateStylus");
        if (!_bConnected) return;
        // Recorded before the send: the answer arrives on the client thread and may come at once,
        // and a pending state (2) written after it would overwrite the accepted or refused one.
        _requiredAction = OAData::TipPosCalib;
        _eActionStatus = 2;
        coder = _pOACoder;
    }
    if (coder) coder->onAction(OAData::TipPosCalib);
}

// Shares _requiredAction and _eActionStatus with calibrateStylus, so the later of two calibration
// requests replaces the earlier one in the core's state, even if that one is still pending.
void MetroOmbrelClient::calibrateOmbrelSystem()
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "calibrateOmbrelSystem");
        if (!_bConnected) return;
        _requiredAction = OAData::StereoCalib;
        _eActionStatus = 2;
        coder = _pOACoder;
    }
    if (coder) coder->onAction(OAData::StereoCalib);
}

// Tests the coder only, not _bConnected, because the first tip list is itself one of the answers
// that complete an identification.
void MetroOmbrelClient::requestStylii()
{
    boost::shared_ptr<oisa::UforTipDBDoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_TRACE(g_measureLinkLogger, "requestStylii ");
        coder = _pTipDBCoder;
    }
    if (coder) coder->onListTipsCal();
}

void MetroOmbrelClient::setWCS(const std::string& name, bool isStatic)
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "setWCS " << name << " " << isStatic);
        if (!_bConnected) return;
        // The wanted frame is stored and the match cleared before sending, so that an answer
        // handled at once on the client thread does not meet the values of an earlier request.
        _sRequiredWCS = name;
        _bRequiredWCSStatic = isStatic;
        _bWCSMatch = false;
        coder = _pOACoder;
    }
    // The wire's flag says dynamic.
    if (coder) coder->onSetReferenceFrame(name, !isStatic);
}

void MetroOmbrelClient::detectObject(const std::string& name, const std::vector<double>& values,
                                     bool flag1, unsigned short number, bool flag2, bool flag3)
{
    boost::shared_ptr<oisa::UforOADoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "detectObject " << name << " - " << flag2);
        if (_bConnected) coder = _pOACoder;
    }
    if (coder) coder->onSetObjectToDetect(name, values, flag1, number, flag2, flag3);
}

void MetroOmbrelClient::requestStylusCalib(const std::string& name, bool flag, double a, double b,
                                           double c)
{
    boost::shared_ptr<oisa::UforTipDBDoorCoder> coder;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "requestStylusCalib " << _sActiveStylus);
        if (!_bConnected) return;
        // Both outcome flags are cleared before the send, otherwise isStylusAcknowledged and
        // isStylusRefused could still report the previous calibration. The name also becomes the
        // required stylus, while the stored diameter and bend stay as they were.
        _bStylusAcknowledged = false;
        _bStylusRefused = false;
        _sRequiredStylus = name;
        coder = _pTipDBCoder;
    }
    if (coder) coder->onTipCalibration(name, flag, a, b, c);
}

// Stores the wanted stylus even without a connection; only the activation depends on one. The
// fields must be set before useStylus runs, since it reads the diameter and bend from them and
// receives just the name.
void MetroOmbrelClient::requestUseStylus(const std::string& name, double diameter, bool bended)
{
    bool connected;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "requestUseStylus " << _sActiveStylus << "Diam "
                                                                 << diameter << "bended "
                                                                 << bended);
        _sRequiredStylus = name;
        _bRequiredBended = bended;
        _fRequiredDiameter = diameter;
        connected = _bConnected;
    }
    // Called after the block although the mutex is recursive: a nested call would not deadlock,
    // but it would keep the section held while useStylus sends.
    if (connected) useStylus(name);
    LOG4CPLUS_DEBUG(g_measureLinkLogger, "requestUseStylus Out " << connected);
}

// Activates a listed tip or has an unknown one created. The diameter and bend of a new tip are
// those last stored by requestUseStylus, whatever name is passed here.
void MetroOmbrelClient::useStylus(const std::string& name)
{
    boost::shared_ptr<oisa::UforTipDBDoorCoder> coder;
    bool found = false;
    double diameter;
    bool bended;
    {
        Lock lock(_critSection);
        LOG4CPLUS_TRACE(g_measureLinkLogger, "useStylus " << name);
        for (const ProbeTipProperties& tip : _tipList) {
            if (sameTipName(tip.name, name)) {
                found = true;
                break;
            }
        }
        diameter = _fRequiredDiameter;
        bended = _bRequiredBended;
        coder = _pTipDBCoder;
    }
    if (!coder) return;
    // An empty name is sent as an activation and never creates a tip. With "Ball3" listed, "ball3"
    // counts as found and is activated under the caller's spelling; "Ball4" would be added.
    if (found || name.empty()) {
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "send onActivateTip");
        coder->onActivateTip(name);
    } else {
        // Created first; its acknowledge brings a new list, which activates it.
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "send onAddTip");
        coder->onAddTip(name, diameter, bended);
    }
}

// Renames a listed tip, or with asNew adds a second one with the same diameter and bend. For a tip
// "A" of diameter 3 and the new name "B", the first sends onSetTip("A", "B"), the second
// onAddTip("B", 3, bend).
void MetroOmbrelClient::renameStylus(const std::string& oldName, const char* newName, bool asNew)
{
    const std::string newText = newName ? newName : "";
    boost::shared_ptr<oisa::UforTipDBDoorCoder> coder;
    bool oldFound = false, newFound = false;
    double diameter = 0;
    bool bended = false;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "renameStylus " << oldName << " to " << newText
                                                             << " new " << asNew);
        if (!_bConnected) return;
        // One pass answers both questions and has no early exit, because a tip already bearing the
        // new name may stand after the old one. The first match of the old name supplies the
        // properties.
        for (const ProbeTipProperties& tip : _tipList) {
            if (!oldFound && sameTipName(tip.name, oldName)) {
                oldFound = true;
                diameter = tip.diameter;
                bended = tip.bent;
            }
            if (sameTipName(tip.name, newText)) newFound = true;
        }
        coder = _pTipDBCoder;
    }
    // Nothing is sent when the old name is unknown or the new one is taken. As names match without
    // regard to case, "ball" to "Ball" finds itself and counts as taken.
    if (!coder || !oldFound || newFound) return;
    if (asNew) {
        // A copy under the new name.
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "send onAddTip");
        coder->onAddTip(newText, diameter, bended);
    } else {
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "send onSetTip");
        coder->onSetTip(oldName, newText);
    }
}

void MetroOmbrelClient::deleteStylus(const std::string& name)
{
    boost::shared_ptr<oisa::UforTipDBDoorCoder> coder;
    bool found = false;
    {
        Lock lock(_critSection);
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "deleteStylus " << name);
        if (!_bConnected) return;
        for (const ProbeTipProperties& tip : _tipList) {
            // The name must match exactly here, case included; a name that is not listed sends
            // nothing. The list itself is left unchanged by this request.
            if (tip.name == name) {
                found = true;
                break;
            }
        }
        coder = _pTipDBCoder;
    }
    if (coder && found) {
        LOG4CPLUS_DEBUG(g_measureLinkLogger, "send onDelTip");
        coder->onDelTip(name);
    }
}

bool MetroOmbrelClient::isCurrentStylusRequired()
{
    Lock lock(_critSection);
    // With no stylus required, whichever one is active will do.
    const bool result = _sRequiredStylus.empty() || sameTipName(_sRequiredStylus, _sActiveStylus);
    LOG4CPLUS_TRACE(g_measureLinkLogger, "isCurrentStylusRequired " << result);
    return result;
}

bool MetroOmbrelClient::isStylusAcknowledged()
{
    Lock lock(_critSection);
    // An empty required name gets no exemption here: with none required and "A" active,
    // isCurrentStylusRequired gives true but this gives false. The acknowledge flag alone is not
    // enough either, the active name must match too.
    const bool result = sameTipName(_sRequiredStylus, _sActiveStylus) && _bStylusAcknowledged;
    LOG4CPLUS_TRACE(g_measureLinkLogger, "isStylusAcknowledged " << result);
    return result;
}

bool MetroOmbrelClient::isStylusRefused()
{
    Lock lock(_critSection);
    return _bStylusRefused;
}
