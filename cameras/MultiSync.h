#pragma once

#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/timekeep/Clock.h"
#include "platform/win/WinTypes.h"
#include "support/eyebits/CamGUID.h"

// What a synchronisation pass tells its owner. Every operation does nothing
// unless overridden.
class MultiSyncEvtCB {
public:
    MultiSyncEvtCB() = default;
    MultiSyncEvtCB(const MultiSyncEvtCB&) = default;
    MultiSyncEvtCB& operator=(const MultiSyncEvtCB&) = default;
    virtual ~MultiSyncEvtCB() = default;

    virtual void onUpdateSyncRegistersSuccess() {}
    virtual void onUpdateSyncRegistersFailure(const std::string& message) { (void)message; }
    virtual void onSynchronized() {}
    virtual void onSynchronizationLost() {}
};

// Keeps the cycle-time clocks of FlyCapture cameras on other buses than the
// master camera's in step with it: clears the synchronisation block of the
// cameras on the master's bus and programs that of every other camera with
// the offset and drift of its clock, estimated from bursts of cycle-time
// reads. Passes run on the timers of a hidden window of the constructing
// thread: every 100 ms until each slave has 50 estimates, then every second.
class MultiSync {
public:
    MultiSync();
    ~MultiSync();
    MultiSync(const MultiSync&) = delete;
    MultiSync& operator=(const MultiSync&) = delete;

    void setCameras(const su::CamGUID& master, const std::list<su::CamGUID>& slaves);
    void getCameras(su::CamGUID& master, std::list<su::CamGUID>& slaves) const;
    bool areAllCamerasOnTheSameBus() const;
    void start();
    void stop();
    // Owns the callback; the previous one is deleted.
    void setEvtCB(MultiSyncEvtCB* cb);
    bool isStarted() const { return _nState != 0; }
    bool isSynchronized() const { return _nState == 2; }
    bool lastSyncRegUpdateFailed() const { return _bLastSyncRegUpdateFailed; }

protected:
    void createWnd();
    void destroyWnd();
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    void updateMasterCamsSyncRegisters();
    void updateSlaveCamsSyncRegisters();
    void computeMasterAndSlaveDates(void* masterCntxt, void* slaveCamCntxt, double& masterDate,
                                    double& slaveDate);
    void testLastUpdateNotTooOld();

private:
    void onTimer(win::UINT_PTR id);
    void failure(const std::string& message);
    // The synchronisation block of one camera, written twice at most.
    void writeSyncRegisters(void* camCntxt, unsigned long quadlet0, unsigned long quadlet1);

    win::HWND _hWnd = nullptr;
    std::set<std::string> _camerasColl;
    su::CamGUID _masterCamGuid;
    std::map<std::string, std::list<std::pair<double, unsigned long>>> _offsetsByMasterDateColls;
    MultiSyncEvtCB* _pEvtCB = nullptr;
    unsigned int _nMinNbOffsets = 50;
    unsigned int _nMaxNbOffsets = 100;
    int _nState = 0;
    bool _bMasterCamsSyncRegistersUpdated = false;
    bool _bLastSyncRegUpdateFailed = false;
    bool _bSyncRegUpdateError = false;
    // Date of the previous tick on the monotonic process clock.
    std::optional<timekeep::Duration> _lastUpdateDate;
    int _nMaxMsBetweenUpdates = 10000;
};
