#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/UtoRBEditCB.h"
#include "frame/Action.h"

class OmbrelDetection;
class ProbeDetectorSettings;
class RBCoordSystem;
class RBEditSettings;
class RFDetectorSettings;
class StiffsetDB;
class TargetSP;
class VolumeChecker;

namespace oapm {

// The rigid-body editing action: sends the chosen rigid body of the
// database with the reference-to-sensor transform, streams the reflectors
// in view (reference coordinate system, mm) and the probe's tip per image
// pair, reads reflector files, saves the edited body into the database and,
// when that is the reference frame's body, updates the coordinate system.
// Server main thread only.
class RBEdit : public Action, public oisa::UtoRBEditCB {
public:
    RBEdit(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
           VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RBEditToUCB> pAnswerCB,
           boost::shared_ptr<StiffsetDB> pRbDB, const RBEditSettings& rbEditSettings,
           const ProbeDetectorSettings& probeSettings, const RFDetectorSettings& rfSettings);
    ~RBEdit() override;

    void init(const RBEditSettings& rbEditSettings, const ProbeDetectorSettings& probeSettings,
              const RFDetectorSettings& rfSettings);
    // Raises "pTargetCs.get() != NULL"; error 2 when its reference transform
    // is not the identity; then resets.
    void setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs);
    // Roots a reflector file's path may lie under (none: every path refused).
    void setClientPathRoots(std::vector<std::string> roots) { _clientRoots = std::move(roots); }

    // Raises "pProbe.get() != NULL"; then resets.
    void setProbe(boost::shared_ptr<RBProbe> pProbe) override;
    void removeProbe() override;

    void onRBId(std::string id) override;
    // Raises unless rb has the edited body's id.
    void onSave(Rb::Stiffset& rb) override;
    void onAbort() override;
    void onStatus(RBEditData::Status status) override { _eStatus = status; }
    void onImportReflectors(std::string path) override;
    void onAddTarget(const double*) override {}
    void onDelTarget(int) override {}

    void onSensorFailed() override { reset(); }
    void onVideoFailed() override { reset(); }
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override { return true; }
    void clearCB(bool bNotify) override;
    void reset() override;

    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onChangeProbe() override { reset(); }

    const Rb::Stiffset& editedRb() const { return _editedRb; }
    bool isNewRb() const { return _bNewRb; }

private:
    void sendError(int code);

    boost::shared_ptr<oisa::RBEditToUCB> _pAnswerCB;
    boost::shared_ptr<StiffsetDB> _pRbDB;
    bool _bSaved = false;
    bool _bNewRb = false;
    RBEditData::Status _eStatus = RBEditData::Status0;
    Rb::Stiffset _editedRb;
    VolumeChecker& _rVolumeChecker;
    boost::shared_ptr<RBCoordSystem> _pTargetCS;
    boost::shared_ptr<TargetSP> _pProcessor;
    std::vector<std::string> _clientRoots;
};

}  // namespace oapm
