#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <set>
#include <string>

#include "comm/doortalk/OAData.h"
#include "comm/doortalk/UtoDetectorCB.h"
#include "frame/Action.h"

class DetectorSP;
class MatrixTH;
class OmbrelDetection;
class ProbeDetectorSettings;
class RBCoordSystem;
class RFDetectorSettings;
class StiffsetDB;
class VolumeChecker;
namespace oisa {
class DetectorToUCB;
}

namespace oapm {

// The measure action: turns image pairs and the probe's button 1 into
// measured points for the clients: one point per pair while tracking, one
// averaged point per click (one-shot), points while the button is held
// (multi-shot); also the poses of named rigid bodies and of the reference
// frame. Each point, and each pair without one, comes right after the
// probe's pose (message 46; no pose for a pair without a point). Every
// message goes through the measurement service's coder.
// Server main thread only.
class Detector : public Action, public oisa::UtoDetectorCB {
public:
    // rbNames and the database are the controller's; rbNames outlives the
    // module.
    Detector(boost::shared_ptr<GearHub> devices, OmbrelDetection& detector,
             VolumeChecker& volumeChecker, boost::shared_ptr<oisa::DetectorToUCB> pCB,
             const std::set<std::string>& rbNames, boost::shared_ptr<StiffsetDB>& pStiffsetDB,
             const ProbeDetectorSettings& probeSettings, const RFDetectorSettings& rfSettings);
    // Neither stops the item log nor sends anything.
    ~Detector() override;
    Detector(const Detector&) = delete;
    Detector& operator=(const Detector&) = delete;

    // Passes the settings to the processor, then resets.
    void init(const ProbeDetectorSettings& probeSettings, const RFDetectorSettings& rfSettings);
    // Stops the detection item of the session logs; reads no module.
    static void stopLogger();
    bool isActive() const { return _bActive; }
    bool probeDetected() const;
    // Raises "probeDetected()" without a detected probe.
    bool probeReliable() const;
    bool rfDetected() const;

    void onSensorFound() override;
    void onSensorFailed() override;
    void onSensorDataKnown(bool known) override;
    void onSensorDataSaved() override;
    void onSensorDataError() override;
    void onProbeStreamOpened(bool ok) override;
    void onVideoReady() override;
    void onVideoFailed() override;
    void onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                  const ImageSample& image1) override;
    bool canBeDestroyed() const override;
    void clearCB(bool bNotify) override;
    void reset() override;
    // Raises "pProbe.get() != NULL" for an empty pointer, changing nothing.
    void setProbe(boost::shared_ptr<RBProbe> pProbe) override;
    void removeProbe() override;
    // Sends message 47.
    virtual void acknowledge();
    // Raises "pTargetCs.get() != NULL" for an empty pointer, changing
    // nothing; else the next point, its pose (46) and the reference's (48)
    // are all in the new system.
    virtual void setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs);

    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onChangeProbe() override;
    void onNoProbe() override;

    // For the tests: the laser id kept from the settings.
    std::uint8_t laserId() const { return _nLaserId; }

protected:
    virtual bool isOneShot();
    virtual bool isMultiShot();
    virtual void resetFromProbe();
    virtual bool isDetectionActive() const;
    virtual void notifySuccess(double fDate, OAData::ProbeMode eMode);
    virtual void notifyFailed(double fDate, OAData::ProbeMode eMode);
    virtual void notifyCancelled(double fDate, OAData::ProbeMode eMode);

    void notifyRef(bool bInit, double fDate, OAData::ProbeMode eMode);
    // The info line of a one-shot or multi-shot point: the mode, then the
    // position and direction in fields of 10 characters, 3 decimals.
    static std::string shotLine(OAData::ProbeMode eMode, const double* pos, const double* dir);
    // Message 46 with flag true: the probe's pose (probe frame to the frame
    // of the point), sent just before the point.
    void notifyStylus(double fDate, const MatrixTH& pose, OAData::ProbeMode eMode);

private:
    // Hands _pTargetCS to the processor; a reference detected in the images
    // makes the module active.
    void applyTargetCS();

    std::uint8_t _nLaserId = 7;
    bool _bActive = false;
    // Active for the probe or the named bodies, whatever the coordinate system.
    bool _bActiveBesidesCS = false;
    boost::shared_ptr<oisa::DetectorToUCB> _pCB;
    boost::shared_ptr<RBCoordSystem> _pTargetCS;
    boost::shared_ptr<DetectorSP> _pDetectorSP;
    bool _bVisible = false;
    bool _bVisibilityPending = false;
    bool _bOneShot = false;
    bool _bMultiShot = false;
    const std::set<std::string>& _rbNames;
    boost::shared_ptr<StiffsetDB> _pStiffsetDB;
};

}  // namespace oapm
