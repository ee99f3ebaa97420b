#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <string>

#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataCoder.h"
#include "platform/hwgate/ProbeHandlerCB.h"

class ProbeDevices;
class ProbeHandler;
class TipDB;
class ProbeTipCalib;
class Vector;
class RBProbe;

// Receiver of the probe model's events. Every event does nothing by default.
class RBProbeCB {
public:
    virtual void onLoadProbe() {}
    virtual void onButton(unsigned long /*id*/, ButtonsStatus /*status*/, ButtonsEvents /*events*/)
    {
    }
    virtual void onChangeProbe() {}
    virtual void onNoProbe() {}
    virtual void onLowBattery(unsigned long /*id*/, unsigned short /*level*/) {}

    RBProbeCB() = default;
    RBProbeCB(const RBProbeCB&) = default;
    RBProbeCB& operator=(const RBProbeCB&) = default;

protected:
    ~RBProbeCB() = default;
};

// The receiver given to the coder of one probe: forwards its outcomes to the
// model with the probe id.
class PDCCB : public ProbeDataCoderCB {
public:
    PDCCB(RBProbe& probe, unsigned long id);
    PDCCB(const PDCCB&) = default;
    ~PDCCB() = default;

    void onChecksumRed(bool ok) override;
    void onAllRed(bool ok) override;
    void onSaved(bool ok) override;
    void onError() override;

private:
    unsigned long _nId;
    RBProbe& _probe;
};

// The server's model of the hand-held probe: the active probe, the data of
// every probe met (cached as stylus data files "<rigid-body id>.spd" next to
// the tip database), the tip of each probe and the tip database. A probe
// other than the active one is identified on its button press from its
// checksum, its file or a full read. Main thread only; no lock.
class RBProbe : public ProbeHandlerCB {
public:
    // Causes 0 to 9 (9: success); the model itself records 0 and 3.
    enum NoProbeCause : int { NoLoss = 0, UnidentifiedProbe = 3 };
    static constexpr unsigned long UnknownProbe = 0xFFFFFFFFul;

    RBProbe();
    RBProbe(const RBProbe& other);
    RBProbe& operator=(const RBProbe& other);
    ~RBProbe();

    void onAttachement(unsigned long id) override;
    void onAttachementFailed() override {}
    void onWakeUp(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onButton(unsigned long id, ButtonsStatus status, ButtonsEvents events) override;
    void onLowBattery(unsigned long id, unsigned short level) override;
    void onShutdown(unsigned long id) override;

    void setProbeDevices(boost::shared_ptr<ProbeDevices> devices);
    void setProbeHandler(boost::shared_ptr<ProbeHandler> handler);
    void setEventsCB(boost::shared_ptr<RBProbeCB> cb);
    void removeEventsCB();
    void setTipDbPath(const std::string& path);
    boost::shared_ptr<TipDB> getTipDb();
    bool saveTipDB();
    void reloadTipDB();
    void logTipDB(std::string destination) const;

    unsigned long getActiveProbeId() const { return _activeProbe; }
    std::string getFrontage() const { return _activeFrontage; }
    NoProbeCause getNoProbeInfo() const { return _noProbeCause; }
    // These need an active probe with known data: "RBProbe no active probe".
    const Rb::Stiffset& getStiffset() const;
    boost::shared_ptr<Rb::Stiffset> getPStiffset() const;
    Vector getTipDefaultDir() const;
    double getTargetMaskThickness() const;
    bool canBeMeasured() const;
    bool isProbeDefined() const;
    void allowProbeChange(bool allow);
    void notifyMeasured(bool ok) const;
    void notifyVisibleState(bool visible) const;

    void setTipId(const unsigned short& tipId);
    void setNoTip();
    const unsigned short& getTipId() const;
    bool isProbeTipDefined() const;
    bool isProbeTipActive(const unsigned short& tipId) const;
    // No probe, the active one included, keeps this tip as its current tip
    // (a deleted tip): isProbeTipActive is false for it afterwards.
    void forgetTip(const unsigned short& tipId);
    double getTipDiameter() const;
    bool isProbeTipBended() const;
    Vector getTipPos() const;
    Vector getTipDir() const;
    bool setTipCalib(ProbeTipCalib& calib);
    bool isProbeTipCalibrated() const;
    bool isProbeTipCalibrated(const unsigned short& tipId) const;
    void setTipCalPos(const double pos[3]);
    Vector getTipCalPos() const;

    void onChecksumRed(unsigned long id, bool ok);
    void onAllRed(unsigned long id, bool ok);
    void onSaved(unsigned long /*id*/, bool /*ok*/) {}
    void onError(unsigned long id);

protected:
    void checkProbeCheckSum();
    void checkProbeData();
    void loadStylusData(unsigned long logId);
    void setCandidateProbeValid();
    void handleDefaultStylus();
    void handleProbeFailure();

    // Stylus data files.
    std::string fileProbeStoredData(const std::string& name) const;
    bool isProbeKnown(const std::string& name);
    void saveProbeToDisk(const std::string& name, unsigned int checksum, const Rb::Stiffset& body,
                         double* direction, unsigned short maskThickness);
    bool loadProbeFromDisk(const std::string& name, unsigned int checksum, Rb::Stiffset& body,
                           double* direction, unsigned short& maskThickness);
    void removeProbeFromDisk(const std::string& name);

    // A rigid-body id usable as a file name in the stylus directory.
    static bool isSafeStylusName(const std::string& name);

    boost::shared_ptr<RBProbeCB> _pEventsCB;
    boost::shared_ptr<ProbeDevices> _pProbeDevices;
    boost::shared_ptr<ProbeHandler> _pProbeHandler;
    boost::shared_ptr<TipDB> _pTipDB;
    std::string _sTipDbPath;
    double _tipCalPos[3] = {0.0, 0.0, 0.0};
    std::map<unsigned long, unsigned short> _probeTipIds;
    std::map<unsigned long, ProbeData> _knownProbes;
    std::map<unsigned long, boost::shared_ptr<ProbeDataCoder>> _pendingCoders;
    unsigned long _activeProbe = UnknownProbe;
    std::string _activeFrontage;
    unsigned long _candidateProbe = UnknownProbe;
    bool _bLowBatterySignalled = false;
    NoProbeCause _noProbeCause = NoLoss;

private:
    const ProbeData& activeData() const;
};
