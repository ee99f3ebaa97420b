/*
 * Identifies the probe in use and answers for it and its tip. An event from a probe other than the
 * active one makes it the candidate, if there is none yet. With its data in _knownProbes it
 * becomes active at once; otherwise a coder reads its checksum, and checkProbeCheckSum takes the
 * data from disk or starts a full reading that ends in checkProbeData. The coder's outcomes return
 * through PDCCB. The active probe's id then selects a tip in _probeTipIds, and _activeFrontage
 * selects that tip's calibration in the tip database. A failure reported by the coder leaves no
 * probe active.
 */
#include "frame/RBProbe.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem.hpp>
#include <exception>
#include <iterator>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeDevices.h"
#include "frame/BackboneLogger.h"
#include "frame/TipDB.h"
#include "library/processing/math/Vector.h"
#include "platform/hwgate/ProbeHandler.h"

// The id is fixed here and handed back with each outcome, which is how RBProbe knows which reading
// has ended.
PDCCB::PDCCB(RBProbe& probe, unsigned long id) : _nId(id), _probe(probe) {}

void PDCCB::onChecksumRed(bool ok)
{
    _probe.onChecksumRed(_nId, ok);
}

void PDCCB::onAllRed(bool ok)
{
    _probe.onAllRed(_nId, ok);
}

void PDCCB::onSaved(bool ok)
{
    _probe.onSaved(_nId, ok);
}

void PDCCB::onError()
{
    _probe.onError(_nId);
}

RBProbe::RBProbe() : _pTipDB(new TipDB()) {}

// A copy shares the tip database with its source, so a tip changed through one is seen through the
// other.
RBProbe::RBProbe(const RBProbe& other) = default;
RBProbe& RBProbe::operator=(const RBProbe& other) = default;
RBProbe::~RBProbe() = default;

void RBProbe::setProbeDevices(boost::shared_ptr<ProbeDevices> devices)
{
    _pProbeDevices = std::move(devices);
}

void RBProbe::setProbeHandler(boost::shared_ptr<ProbeHandler> handler)
{
    _pProbeHandler = std::move(handler);
}

void RBProbe::setEventsCB(boost::shared_ptr<RBProbeCB> cb)
{
    _pEventsCB = std::move(cb);
}

void RBProbe::removeEventsCB()
{
    _pEventsCB.reset();
}

void RBProbe::setTipDbPath(const std::string& path)
{
    _sTipDbPath = path;
    _pTipDB->restore(path);
}

boost::shared_ptr<TipDB> RBProbe::getTipDb()
{
    return _pTipDB;
}

bool RBProbe::saveTipDB()
{
    return _pTipDB->save(_sTipDbPath);
}

void RBProbe::reloadTipDB()
{
    _pTipDB->restore(_sTipDbPath);
}

// Copies the file as last saved, so changes held only in memory are not in it. An existing
// destination makes copy_file throw, which is logged and goes no further.
void RBProbe::logTipDB(std::string destination) const
{
    try {
        boost::filesystem::copy_file(_sTipDbPath, destination);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_backboneLogger,
                        "could not copy " << _sTipDbPath << " to "
                                          << boost::filesystem::path(destination).native());
    }
}

// ---- events of the probe handler

void RBProbe::onAttachement(unsigned long id)
{
    // An attachment brings no button state, so a fixed one without events is passed on, and the
    // probe is identified just as after a wake-up.
    const ButtonsStatus up = {{1, 1, 1}};
    const ButtonsEvents none = {{0, 0, 0}};
    onWakeUp(id, up, none);
}

void RBProbe::onWakeUp(unsigned long id, ButtonsStatus status, ButtonsEvents events)
{
    // A single flag serves all probes: a wake-up or shutdown of one lets the next low battery be
    // signalled again.
    _bLowBatterySignalled = false;
    onButton(id, status, events);
}

void RBProbe::onShutdown(unsigned long /*id*/)
{
    _bLowBatterySignalled = false;
}

void RBProbe::onLowBattery(unsigned long id, unsigned short level)
{
    if (_bLowBatterySignalled) return;
    if (!_pEventsCB) {
        LOG4CPLUS_WARN(g_backboneLogger, "RBProbe onLowBattery without receiver " << id);
        return;
    }
    _pEventsCB->onLowBattery(id, level);
    // Set only after delivery, so a warning that found no receiver is tried again at the next
    // event.
    _bLowBatterySignalled = true;
}

void RBProbe::onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events)
{
    // While a candidate is being identified, events of other probes that are not active start
    // nothing, so one identification runs at a time.
    if (id != _activeProbe && _candidateProbe == UnknownProbe) {
        if (!_pEventsCB || !_pProbeDevices || !_pProbeHandler) {
            LOG4CPLUS_WARN(g_backboneLogger, "RBProbe not wired, probe ignored " << id);
            return;
        }
        _candidateProbe = id;
        if (_knownProbes.count(id) != 0) {
            setCandidateProbeValid();
            handleDefaultStylus();
            _pEventsCB->onChangeProbe();
        } else {
            _pEventsCB->onLoadProbe();
            try {
                if (!_pProbeDevices->isDataHandlerKnown(id)) _pProbeDevices->createDataHandler(id);
                boost::shared_ptr<ProbeDataCoder> coder = _pProbeDevices->getDataCoder(id);
                if (!coder) throw std::runtime_error("no data coder");
                coder->setCB(boost::shared_ptr<ProbeDataCoderCB>(new PDCCB(*this, id)));
                // Stored before the reading starts, because checkProbeCheckSum looks the coder up
                // here and raises when it finds none.
                _pendingCoders.insert(std::make_pair(id, coder));
                coder->readChecksum();
            } catch (const std::exception& e) {
                LOG4CPLUS_ERROR(g_backboneLogger,
                                "could not identify probe " << id << " : " << e.what());
                // Without this reset the candidate would stay taken, and no other probe could be
                // identified by a later event.
                _candidateProbe = UnknownProbe;
                _pEventsCB->onNoProbe();
            }
        }
    }
    // Tested again because the block above may have just made this probe active: a known probe
    // gets its first event delivered after onChangeProbe. For an unknown probe still being read,
    // the event is dropped.
    if (id == _activeProbe && _pEventsCB) _pEventsCB->onButton(id, status, events);
}

// ---- outcomes of the coders

void RBProbe::onChecksumRed(unsigned long id, bool ok)
{
    _candidateProbe = id;
    if (ok)
        checkProbeCheckSum();
    else
        handleProbeFailure();
}

void RBProbe::onAllRed(unsigned long id, bool ok)
{
    _candidateProbe = id;
    if (ok)
        checkProbeData();
    else
        handleProbeFailure();
}

void RBProbe::onError(unsigned long id)
{
    _candidateProbe = id;
    handleProbeFailure();
}

// Decides whether the full reading can be spared. That takes a usable name, a probe known under
// it, and a disk copy that loads for the checksum just read; in any other case loadStylusData is
// called, and the outcome comes later through onAllRed.
void RBProbe::checkProbeCheckSum()
{
    LOG4CPLUS_TRACE(g_backboneLogger, "checkProbeCheckSum");
    if (_candidateProbe == UnknownProbe)
        BACKBONE_THROW("RBProbe", "_candidateProbe != UnknownProbe");
    const auto pending = _pendingCoders.find(_candidateProbe);
    if (pending == _pendingCoders.end())
        BACKBONE_THROW("RBProbe", "RBProbe::checkProbeCheckSum no pending coder");
    const ProbeData& read = pending->second->getProbeData();
    const std::string name = read.getStiffset().getId();
    // The name comes from the probe and selects its data on disk, so it is checked before any disk
    // access.
    if (!isSafeStylusName(name)) {
        LOG4CPLUS_ERROR(g_backboneLogger, "unsafe stylus data file name " << name);
        loadStylusData(_candidateProbe);
        return;
    }
    if (!isProbeKnown(name)) {
        loadStylusData(_candidateProbe);
        return;
    }
    Rb::Stiffset body;
    double dir[3] = {0.0, 0.0, 0.0};
    unsigned short mask = 0;
    const unsigned int checksum = read.getChecksum();
    if (loadProbeFromDisk(name, checksum, body, dir, mask)) {
        ProbeData data;
        data.setChecksum(checksum);
        data.setDefaultDir(dir[0], dir[1], dir[2]);
        data.setMaskThickness(mask);
        data.setStiffset(body);
        // Must come before setCandidateProbeValid, which reads the frontage from this entry and
        // would otherwise create an empty one.
        _knownProbes[_candidateProbe] = data;
        setCandidateProbeValid();
        handleDefaultStylus();
        if (_pEventsCB) _pEventsCB->onChangeProbe();
        // The id is now in _activeProbe; setCandidateProbeValid has reset _candidateProbe to
        // UnknownProbe.
        _pendingCoders.erase(_activeProbe);
    } else {
        // The copy that did not load is dropped first; checkProbeData writes a new one once the
        // full reading succeeds.
        removeProbeFromDisk(name);
        loadStylusData(_candidateProbe);
    }
}

void RBProbe::loadStylusData(unsigned long logId)
{
    LOG4CPLUS_INFO(g_backboneLogger, "loadStylusData");
    // With no candidate set, logId becomes the candidate; a different candidate raises rather than
    // being replaced.
    if (_candidateProbe == UnknownProbe) _candidateProbe = logId;
    if (logId != _candidateProbe) BACKBONE_THROW("RBProbe", "_candidateProbe == logId");
    const auto pending = _pendingCoders.find(_candidateProbe);
    if (pending == _pendingCoders.end())
        BACKBONE_THROW("RBProbe", "RBProbe::loadStylusData no pending coder");
    pending->second->readAll();
}

void RBProbe::checkProbeData()
{
    LOG4CPLUS_TRACE(g_backboneLogger, "checkProbeData");
    if (_candidateProbe == UnknownProbe)
        BACKBONE_THROW("RBProbe", "_candidateProbe != UnknownProbe");
    const auto pending = _pendingCoders.find(_candidateProbe);
    if (pending == _pendingCoders.end())
        BACKBONE_THROW("RBProbe", "RBProbe::checkProbeData no pending coder");
    // Stored before the coder is dropped below, since later queries read the data from here.
    _knownProbes[_candidateProbe] = pending->second->getProbeData();
    setCandidateProbeValid();
    const ProbeData& data = _knownProbes[_activeProbe];
    const std::string name = data.getStiffset().getId();
    // A probe with an unsuitable name still becomes active, but its data are not written to disk
    // and stay only in _knownProbes.
    if (isSafeStylusName(name)) {
        double dir[3];
        data.getDefaultDir(dir[0], dir[1], dir[2]);
        saveProbeToDisk(name, data.getChecksum(), data.getStiffset(), dir,
                        data.getMaskThickness());
    }
    _pendingCoders.erase(_activeProbe);
    handleDefaultStylus();
    if (_pEventsCB) _pEventsCB->onChangeProbe();
}

// Drops the active probe too, even when the failed candidate was another one. Entries in
// _knownProbes stay, so a probe identified earlier becomes active again at its next event without
// being read.
void RBProbe::handleProbeFailure()
{
    if (_candidateProbe == UnknownProbe)
        BACKBONE_THROW("RBProbe", "_candidateProbe != UnknownProbe");
    // Erased while _candidateProbe still holds the id, which the next line resets.
    _pendingCoders.erase(_candidateProbe);
    _candidateProbe = UnknownProbe;
    _noProbeCause = UnidentifiedProbe;
    _activeProbe = UnknownProbe;
    _activeFrontage.clear();
    if (_pEventsCB)
        _pEventsCB->onNoProbe();
    else
        LOG4CPLUS_WARN(g_backboneLogger, "RBProbe onNoProbe without receiver");
}

// Turns the candidate into the active probe. Its data must already be in _knownProbes, and
// handleDefaultStylus comes after it because that works on the new _activeProbe.
void RBProbe::setCandidateProbeValid()
{
    _activeProbe = _candidateProbe;
    if (_pProbeHandler) _pProbeHandler->setCurrentProbe(_activeProbe);
    LOG4CPLUS_INFO(g_backboneLogger, "_activeProbe set to " << _activeProbe);
    _activeFrontage = _knownProbes[_activeProbe].getStiffset().getId();
    LOG4CPLUS_INFO(g_backboneLogger, "_activeFrontage is " << _activeFrontage);
    _candidateProbe = UnknownProbe;
}

// A tip chosen while no probe was active is stored under UnknownProbe, and a probe without a tip
// of its own takes it over. If tip 4 was set that way, probe 12 gets 4 on becoming active, while a
// probe already holding 7 keeps 7. A tip id no longer valid in the database raises from setTipId.
void RBProbe::handleDefaultStylus()
{
    if (_probeTipIds.count(_activeProbe) != 0) return;
    const auto noProbe = _probeTipIds.find(UnknownProbe);
    if (noProbe != _probeTipIds.end()) setTipId(noProbe->second);
}

// ---- the active probe

const ProbeData& RBProbe::activeData() const
{
    const auto it = _knownProbes.find(_activeProbe);
    if (it == _knownProbes.end()) BACKBONE_THROW("RBProbe", "RBProbe no active probe");
    return it->second;
}

const Rb::Stiffset& RBProbe::getStiffset() const
{
    return activeData().getStiffset();
}

boost::shared_ptr<Rb::Stiffset> RBProbe::getPStiffset() const
{
    return activeData().getPStiffset();
}

Vector RBProbe::getTipDefaultDir() const
{
    double d[3];
    activeData().getDefaultDir(d[0], d[1], d[2]);
    return Vector(d, 3);
}

double RBProbe::getTargetMaskThickness() const
{
    // The stored value is in thousandths: 250 gives 0.25.
    return activeData().getMaskThickness() * 0.001;
}

bool RBProbe::canBeMeasured() const
{
    return _pProbeHandler && _pProbeHandler->isProbeDefined();
}

bool RBProbe::isProbeDefined() const
{
    return canBeMeasured();
}

void RBProbe::allowProbeChange(bool allow)
{
    if (!_pProbeHandler) {
        LOG4CPLUS_WARN(g_backboneLogger, "RBProbe allowProbeChange without probe handler");
        return;
    }
    if (allow)
        _pProbeHandler->listenAllItems();
    else
        _pProbeHandler->listenExcl(_activeProbe);
}

void RBProbe::notifyMeasured(bool ok) const
{
    if (_pProbeHandler) _pProbeHandler->notifyMeasured(ok);
}

void RBProbe::notifyVisibleState(bool visible) const
{
    if (_pProbeHandler) _pProbeHandler->notifyVisibleState(visible);
}

// ---- tips

void RBProbe::setTipId(const unsigned short& tipId)
{
    if (!_pTipDB->isIdValid(tipId)) BACKBONE_THROW("RBProbe", "_pTipDB->isIdValid(tipId)");
    // From handleDefaultStylus, tipId refers to an element of this same map, so the container must
    // keep references valid when it inserts.
    _probeTipIds[_activeProbe] = tipId;
    LOG4CPLUS_INFO(g_backboneLogger, "Tip Set for" << _activeProbe << " : " << tipId);
}

void RBProbe::setNoTip()
{
    _probeTipIds.erase(_activeProbe);
}

// The reference points into _probeTipIds and is good only until setNoTip or forgetTip erases the
// entry.
const unsigned short& RBProbe::getTipId() const
{
    const auto it = _probeTipIds.find(_activeProbe);
    if (it == _probeTipIds.end())
        BACKBONE_THROW("RBProbe", " unknown tip for " + std::to_string(_activeProbe));
    return it->second;
}

bool RBProbe::isProbeTipDefined() const
{
    const auto it = _probeTipIds.find(_activeProbe);
    // An entry can outlast its tip in the database, so finding one is not enough.
    return it != _probeTipIds.end() && _pTipDB->isIdValid(it->second);
}

// Looks at the tips of all probes, including the one kept under UnknownProbe, not just the active
// probe's.
bool RBProbe::isProbeTipActive(const unsigned short& tipId) const
{
    for (const auto& entry : _probeTipIds)
        if (entry.second == tipId) return true;
    return false;
}

// Takes the tip away from each probe that has it: with 1:4, 2:7 and 3:4, forgetting 4 leaves 2:7.
// The loop goes on from the iterator erase returns, as the erased one is no longer valid.
void RBProbe::forgetTip(const unsigned short& tipId)
{
    for (auto it = _probeTipIds.begin(); it != _probeTipIds.end();)
        it = it->second == tipId ? _probeTipIds.erase(it) : std::next(it);
}

double RBProbe::getTipDiameter() const
{
    const auto it = _probeTipIds.find(_activeProbe);
    if (it == _probeTipIds.end()) BACKBONE_THROW("RBProbe", "iter != _probeTipIds.end()");
    std::string name;
    double diameter = 0.0;
    bool bended = false;
    _pTipDB->getTipData(it->second, name, diameter, bended);
    return diameter;
}

bool RBProbe::isProbeTipBended() const
{
    return _pTipDB->isTipBended(getTipId());
}

Vector RBProbe::getTipPos() const
{
    double p[3];
    // Calibrations are kept by tip and frontage, not by probe id, so probes with the same frontage
    // share them.
    _pTipDB->tipCalibData(getTipId(), _activeFrontage).coord(p[0], p[1], p[2]);
    return Vector(p, 3);
}

Vector RBProbe::getTipDir() const
{
    // Only a bended tip has its calibrated direction used; otherwise the direction comes from the
    // active probe's own data.
    if (!isProbeTipBended()) return getTipDefaultDir();
    double d[3];
    _pTipDB->tipCalibData(getTipId(), _activeFrontage).dir(d[0], d[1], d[2]);
    return Vector(d, 3);
}

// False means only that the file was not written; the calibration has already been passed to the
// tip database in memory.
bool RBProbe::setTipCalib(ProbeTipCalib& calib)
{
    _pTipDB->setTipCalib(getTipId(), _activeFrontage, calib);
    return _pTipDB->save(_sTipDbPath);
}

bool RBProbe::isProbeTipCalibrated() const
{
    const auto it = _probeTipIds.find(_activeProbe);
    if (it == _probeTipIds.end() || !_pTipDB->isIdValid(it->second)) return false;
    if (!_pProbeHandler || !_pProbeHandler->isProbeDefined()) return false;
    return _pTipDB->isTipCalibrated(it->second, _activeFrontage);
}

// Asks about the given tip with the active frontage, without the checks above on the selected tip
// and the probe handler.
bool RBProbe::isProbeTipCalibrated(const unsigned short& tipId) const
{
    return _pTipDB->isTipCalibrated(tipId, _activeFrontage);
}

void RBProbe::setTipCalPos(const double pos[3])
{
    for (int i = 0; i < 3; ++i) _tipCalPos[i] = pos[i];
}

Vector RBProbe::getTipCalPos() const
{
    return Vector(_tipCalPos, 3);
}
