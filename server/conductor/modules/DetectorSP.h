#pragma once

#include <bitset>
#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "frame/SensorProcessor.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

class VolumeChecker;
class RBCoordSystem;
namespace Rb {
class Stiffset;
}

// Sensor processor of the measurement: accepts the probe and the reference
// frame of each image pair, keeps the accepted probe poses of a series and
// turns them into the stylus tip's position and direction in the target
// coordinate system (robustly averaged for a one-shot). Writes the rows of
// the detection data log. Server main thread only.
class DetectorSP : public SensorProcessor {
public:
    DetectorSP(OmbrelDetection& detector, VolumeChecker& volumeChecker);
    DetectorSP(const DetectorSP& other) = default;
    ~DetectorSP();

    // Raises "pTargetRf.get() != NULL" for an empty pointer.
    void setTargetRf(boost::shared_ptr<RBCoordSystem> pTargetRf);
    void setTipData(Vector& position, Vector& direction);
    void setAcqCountNeeded(unsigned short n);
    void setAcqCountToResign(unsigned short n);
    void setThresholds(double probeRmsTh, double rfRmsTh);
    void setOneShotThresholds(double staticRmsTh, double dynamicRmsTh, double staticOutTh,
                              double dynamicOutTh);
    void setMaximalProbeAngle(const double& degrees);
    // The mask takes effect at the next setProbeRB.
    void setProbeTargets(const unsigned int& mask, const unsigned short& nTargetMaxAngle);
    void setProbeRB(boost::shared_ptr<Rb::Stiffset> pProbeRb);
    void setRbToLocalize(std::vector<boost::shared_ptr<Rb::Stiffset>> bodies);
    // Hands the search list to the engine; raises "_pTargetRf->isDefined()"
    // for a reference frame to detect that has no body.
    void resetRbToLocalize();
    void setSingle(bool oneShot);
    void enableLogs(bool bOneShot, bool bMultiShot);

    void init() override;

    bool isAcquiring() const;
    bool probeDetected() const;
    bool rfDetected() const;
    bool shouldShutterChange() const;
    // Raises "probeDetected()" without a detected probe.
    bool probeReliable() const;
    void getProbeData(Vector& position, Vector& direction) const;
    // Raises "_pProbeRb.get()" without a probe body.
    const Rb::Stiffset getProbeRb() const;
    boost::shared_ptr<Rb::Stiffset> getPProbeRb() { return _pProbeRb; }
    bool isRfDetected(std::string sId, MatrixTH& pose, std::vector<std::bitset<7>>& targets);

    void logProbeEvent(bool cancel) const;
    void logTip(std::string sName, Vector& position, Vector& direction) const;

protected:
    bool detect(grabMaster::GrabParams& params, const ImageSample& cam0,
                const ImageSample& cam1) override;
    bool mustCancel() override;
    bool canCompute() override;
    bool compute() override;

    void logShotMode() const;
    void logDetectionStatus(unsigned long id);
    void logDetailledDetectionInfo(unsigned long id);

private:
    using Cells = std::vector<std::pair<int, std::string>>;

    bool rfToDetect() const;
    const char* modeText() const;
    // Fixed-width row of the detection data log, columns 1 to nColumns.
    static std::string logRow(const Cells& cells, int nColumns);
    static std::string number(double value, int decimals = 3);
    // One info message on the detection data logger when it takes info.
    static bool dataLogOn();
    static void writeRow(const std::string& row);
    void logComputedTip(std::size_t index, const MatrixTH& pose, const Vector& pos,
                        const Vector& dir) const;
    void logResult(double rms, int nbOutliers) const;

    VolumeChecker& _volumeChecker;
    bool _bShutterChanged = false;
    unsigned short _nAcqCountNeeded = 0;
    unsigned short _nAcqCountToResign = 0;
    unsigned short _nAcqCount = 0;
    double _dProbeRmsTh = 0.0;
    double _dRfRmsTh = 0.0;
    double _dStaticRmsTh = -1.0;
    double _dDynamicRmsTh = -1.0;
    double _dStaticOutTh = -1.0;
    double _dDynamicOutTh = -1.0;
    double _dMaxProbeAngle = 90.0;
    unsigned int _nTargetMask = 0xFFFFFFFFu;
    bool _bOneShot = false;
    bool _bMultiShot = false;
    boost::shared_ptr<Rb::Stiffset> _pProbeRb;
    boost::shared_ptr<Rb::Stiffset> _pRfRb;
    boost::shared_ptr<RBCoordSystem> _pTargetRf;
    Vector _tipPos;
    Vector _tipDir;
    bool _bProbeDetected = false;
    bool _bProbeDirOk = false;
    bool _bRfDetected = false;
    std::vector<MatrixTH> _probePoses;
    std::vector<MatrixTH> _rfInvPoses;
    double _dProbeAngle;
    Vector _measPos;
    Vector _measDir;
    std::vector<boost::shared_ptr<Rb::Stiffset>> _rbToLocalize;
};
