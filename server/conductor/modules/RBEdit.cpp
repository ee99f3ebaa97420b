/*
 * Runs the editing of one rigid body: onRBId chooses it, onImages reports what the cameras see
 * meanwhile, onSave writes it to the database and onAbort ends the action. These calls share
 * _editedRb, whose empty id keeps onImages silent until a body is chosen. Answers and errors go
 * out through _pAnswerCB, which clearCB may empty, so it is tested before use. A new coordinate
 * system or probe goes through reset, which passes what is available to the processor and then
 * calls its init. setTargetCS has to come before onRBId and onImages, which use the coordinate
 * system directly.
 */
#include "server/conductor/modules/RBEdit.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/algorithm/string/trim.hpp>

#include "bodies/stiffset/StiffsetExchange.h"
#include "cameras/ImageSample.h"
#include "comm/doortalk/RBEditToUCB.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/RBProbe.h"
#include "frame/StiffsetDB.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/PathPolicy.h"
#include "server/conductor/modules/TargetSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "support/admin/FileTools.h"

namespace oapm {

namespace rbedit_detail {

// The caller passes its own __LINE__, so the error carries the place of the failed check and not
// of this helper.
[[noreturn]] void raise(int line, const std::string& text)
{
    throw Error(line, "RBEdit", text, &g_conductorLogger, log4cplus::ERROR_LOG_LEVEL);
}

}  // namespace rbedit_detail


RBEdit::RBEdit(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
               VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RBEditToUCB> pAnswerCB,
               boost::shared_ptr<StiffsetDB> pRbDB, const RBEditSettings& rbEditSettings,
               const ProbeDetectorSettings& probeSettings, const RFDetectorSettings& rfSettings)
    : Action(std::move(pSensor)),
      _pAnswerCB(std::move(pAnswerCB)),
      _pRbDB(std::move(pRbDB)),
      _rVolumeChecker(volumeChecker)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RBEdit::RBEdit(...)");
    // Must exist before init, which writes the thresholds straight into it.
    _pProcessor.reset(new TargetSP(detection, volumeChecker));
    init(rbEditSettings, probeSettings, rfSettings);
}

RBEdit::~RBEdit()
{
    // The processor is let go before the coordinate system that reset gave it. Each reset drops
    // only this object's share, so other holders keep theirs.
    _pProcessor.reset();
    _pTargetCS.reset();
    _pRbDB.reset();
    _pAnswerCB.reset();
}

void RBEdit::init(const RBEditSettings&, const ProbeDetectorSettings& probeSettings,
                  const RFDetectorSettings& rfSettings)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RBEdit::init(...)");
    // The two limits come from different settings: the probe's from the probe detector, the
    // coordinate system's from the reference-frame detector.
    _pProcessor->setThresholds(probeSettings._probeRmsThreshold, rfSettings._csRmsThreshold);
    _pProcessor->setMaximalProbeAngle(static_cast<double>(probeSettings._nProbeViewAngleThreshold));
    _pProcessor->setProbeTargets(probeSettings._mandatoryTargetMask, 180);
}

void RBEdit::sendError(int code)
{
    // With no callback the error is dropped; callers do their own clean-up either way.
    if (_pAnswerCB) _pAnswerCB->onError(static_cast<RBEditData::Error>(code));
}

void RBEdit::setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RBEdit::setTargetCS(...)");
    // Checked before the move, so a refused call leaves the former coordinate system in place.
    if (!pTargetCs) rbedit_detail::raise(__LINE__, "pTargetCs.get() != NULL");
    _pTargetCS = std::move(pTargetCs);
    // A system that is not on its reference is reported but still adopted: it is already stored,
    // and the reset follows as usual.
    if (!_pTargetCS->isRbRefReference()) sendError(RBEditData::RBNotOnReference);
    reset();
}

void RBEdit::setProbe(boost::shared_ptr<RBProbe> pProbe)
{
    if (!pProbe) rbedit_detail::raise(__LINE__, "pProbe.get() != NULL");
    // The base class takes the probe first, because reset reads _pProbe.
    Action::setProbe(std::move(pProbe));
    reset();
}

void RBEdit::removeProbe()
{
    Action::removeProbe();
    reset();
}

void RBEdit::clearCB(bool) { _pAnswerCB.reset(); }

void RBEdit::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RBEdit::reset()");
    // Stays false when a condition fails or raises Error, and the tip is then not read below. The
    // conditions run left to right, so calibration is asked only of a probe whose tip is defined.
    bool withTip = false;
    try {
        withTip = _pProbe && _pProbe->isProbeDefined() && _pProbe->isProbeTipDefined() &&
                  _pProbe->isProbeTipCalibrated();
    } catch (const Error&) {
        // A probe model without an active probe: no probe.
    }
    if (withTip) {
        _pProcessor->setProbeRB(_pProbe->getPStiffset());
        Vector pos = _pProbe->getTipPos(), dir = _pProbe->getTipDir();
        _pProcessor->setTipData(pos, dir);
    }
    // May still be empty, since a probe can be set before the coordinate system; the processor
    // then gets the probe part alone.
    if (_pTargetCS) {
        _pProcessor->setTargetRf(_pTargetCS);
        _pProcessor->resetRbToLocalize();
    }
    _pProcessor->init();
}

void RBEdit::onRBId(std::string id)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RBEdit::onRBId(" << id << ")");
    // The id becomes a file name in the database's folder.
    const std::string trimmed = boost::algorithm::trim_copy(id);
    // Starts as a failure, so a refused name or a missing database ends in the last branch below
    // without a lookup.
    StiffsetDB::Result result = StiffsetDB::OtherError;
    if (conductor::isPlainFileName(trimmed) && _pRbDB) {
        result = _pRbDB->getRB(id, _editedRb);
    } else {
        LOG4CPLUS_ERROR(g_conductorLogger, "RBEdit: rigid body id refused '" << id << "'");
    }
    if (result == StiffsetDB::Success) {
        _bNewRb = false;
    } else if (result == StiffsetDB::UnknownId) {
        // An unknown id is no error: it starts a new body. The body needs the id now, because
        // onSave compares against it and onImages waits for it.
        _bNewRb = true;
        _editedRb.setId(id);
    } else {
        // The error is sent before onAbort ends the action, and the return keeps the normal answer
        // from following it.
        sendError(RBEditData::RBNotRead);
        onAbort();
        return;
    }
    if (_pAnswerCB) {
        _pAnswerCB->onSetRB(_editedRb);
        _pAnswerCB->onRefToSensorTransf(_pTargetCS->getRefToSensorTransf());
    }
}

void RBEdit::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                      const ImageSample& image1)
{
    if (_editedRb.getId().empty()) return;
    if (!OmbrelMonitor::getInstance().systemReadyFor(OAData::RBEdit)) return;
    // Called for every image pair, so each pair is measured by itself; RFDetector, in contrast,
    // calls init only on reset or stop and gathers a run of pairs.
    _pProcessor->init();
    const SensorProcessor::ProcessResult state = _pProcessor->process(params, image0, image1);
    // The callback receives tip data even when no probe is found, so these start with defaults,
    // the direction along the third axis. They are measured values only when probeDetected is
    // true.
    Vector tipPos(3), tipDir(3);
    tipDir[2] = 1.0;
    bool probeDetected = false;
    // The call without arguments computes from what the first one acquired, so it runs only after
    // Acquired.
    if (state == SensorProcessor::Acquired &&
        _pProcessor->process() == SensorProcessor::Computed && _pProcessor->probeDetected()) {
        _pProcessor->getProbeData(tipPos, tipDir);
        probeDetected = true;
    }
    std::vector<Vector> positions;
    std::vector<unsigned short> codes;
    // positions and codes grow together: index i means the same target in both. Points are
    // converted in place from the sensor to the reference system.
    for (const auto& t : _pProcessor->getDetectedTargets()) {
        Vector p(t.first.data(), 3);
        _pTargetCS->sensorToRef(p);
        positions.push_back(p);
        // A clear bit 2 gives 2 whatever bit 1 holds. With bit 2 set, bit 1 decides: set gives 0,
        // clear gives 1.
        codes.push_back(!t.second[2] ? 2 : t.second[1] ? 0 : 1);
    }
    if (_pAnswerCB)
        _pAnswerCB->onTargets(probeDetected, tipPos.data(), tipDir.data(), positions, codes);
}

void RBEdit::onSave(Rb::Stiffset& rb)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RBEdit::onSave(" << rb.getId() << ")");
    if (rb.getId() != _editedRb.getId())
        rbedit_detail::raise(__LINE__, "Rigid Body to save (" + rb.getId() + ") has not same Id as loaded :" +
                            _editedRb.getId());
    // A new body needs its entry before setRB writes it. The flag falls as soon as addRB succeeds,
    // so if setRB then fails, the next save skips addRB and only writes.
    if (_bNewRb && _pRbDB->addRB(rb) != StiffsetDB::Success) {
        sendError(RBEditData::RBNotSaved);
        return;
    }
    _bNewRb = false;
    if (_pRbDB->setRB(rb) != StiffsetDB::Success) {
        sendError(RBEditData::RBNotSaved);
        return;
    }
    _bSaved = true;
    if (_pAnswerCB) _pAnswerCB->onSaved(rb.getId(), rb.getNbTargets());
    // Replaced only after the database steps succeeded, so a failed save leaves editedRb() as it
    // was.
    _editedRb = rb;
    // When the body is the reference frame's own, the coordinate system must follow the new
    // geometry. Status 4 is also what RFDetectorSP::detect publishes when none of its other cases
    // applies.
    if (_editedRb.getId() == _pTargetCS->getRefId()) {
        _pTargetCS->updateStiffset(_editedRb);
        OmbrelMonitor::getInstance().setCSStatus(StatusData::CSStatus(4));
    }
}

void RBEdit::onAbort()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RBEdit::onAbort()");
    // Detection follows only if the reference frame's body was saved in this action and the
    // coordinate system does not already require detection; an abort without a save leads to
    // NoAction.
    const bool redetect = _pTargetCS && _editedRb.getId() == _pTargetCS->getRefId() && _bSaved &&
                          !_pTargetCS->detectionRequired();
    autoDestroy(redetect ? OAData::RFDetector : OAData::NoAction);
}

void RBEdit::onImportReflectors(std::string path)
{
    LOG4CPLUS_TRACE(g_conductorLogger,
                    "RBEdit::onImportReflectors begin (strFilePath = '" << path << "')");
    std::vector<Vector> positions, normals;
    bool ok = false;
    try {
        // Inside the try, so that a std::exception from the path check or the reader is logged and
        // answered as ReflectorsNotImported instead of leaving the callback.
        const std::string checked =
            conductor::checkClientPath(path, _clientRoots, conductor::PathUse::Read);
        // Only ".txt" selects the text reader, which also fills normals; another extension, such
        // as ".dat", is read as CSV. Just the positions are sent on.
        if (admin::getFileNameExtension(path) == ".txt")
            ok = Rb::importFromTxt(positions, normals, checked);
        else
            ok = Rb::importFromCsv(positions, checked);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_conductorLogger, "RBEdit::onImportReflectors " << e.what());
        ok = false;
    }
    if (ok) {
        if (_pAnswerCB) _pAnswerCB->onImportReflectors(positions);
    } else {
        sendError(RBEditData::ReflectorsNotImported);
    }
    LOG4CPLUS_TRACE(g_conductorLogger, "RBEdit::onImportReflectors end");
}

void RBEdit::onButton(unsigned long, ButtonsStatus, ButtonsEvents events)
{
    if (!_pAnswerCB) return;
    // Buttons 0, 1 and 2 send acts 1, 0 and 2. The tests are independent, so two clicks in one
    // event send two acts.
    if (events.button[0] == BE_Clicked) _pAnswerCB->onProbeAct(1);
    if (events.button[1] == BE_Clicked) _pAnswerCB->onProbeAct(0);
    if (events.button[2] == BE_Clicked) _pAnswerCB->onProbeAct(2);
}

}  // namespace oapm
