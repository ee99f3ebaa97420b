#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

#include "devices/wanddummy/EyeMockInterface.h"
#include "sensor/SensorDevices.h"

class PDHFile;
class TempGrabSimu;

// The simulated sensor: its stored data comes from the files named in the
// sensor simulator dialog (".bvi": one file of the simulation coder;
// ".ic0"/".ic1": the two camera memories of the stereo coder), its
// temperatures from a TempGrabSimu replaying the dialog's temperature file,
// and its finds are answered by the operator in the dialog. One dialog
// serves the process: made by initDevice, deleted by the destructor. Runs on
// the thread of the windows.
class EyeMock : public SensorDevices, public EyeMockDlgCB {
public:
    EyeMock();
    EyeMock(const EyeMock&) = default;
    EyeMock& operator=(const EyeMock&) = default;
    virtual ~EyeMock();

    void initDevice() override;
    void findDevice() override;
    void resetDevice() override;
    void testDevice() override;
    bool isInitialized() const override { return true; }
    bool isDeviceAvailable() const override;
    void createHandledHdw() override;
    void clearHdw() override;
    boost::shared_ptr<DataHandler> getDataHandler() override;

    void notifyDeviceFound(bool found, int physicalAddress) override;
    void onNotifyDisconnected() override;
    void onDataFileChanged() override;
    void onTempFileChanged() override;

    boost::shared_ptr<TempGrabSimu> getMyTemperatureGrabber() const { return _pTempGrab; }
    // The camera-1 file of the stereo form (empty otherwise).
    boost::shared_ptr<PDHFile> getSecondDataFile() const { return _pFile[1]; }
    bool isSingleFileForm() const { return _bSingleFile; }
    int getLastPhysicalAddress() const { return _nLastPhysAddress; }

protected:
    // The dialog initDevice makes (owned by the process once made).
    virtual EyeMockInterface* newSimulationDlg();
    void changeHandledHdw();

private:
    void logRefused(const char* what) const;

    boost::shared_ptr<PDHFile> _pFile[2];
    boost::shared_ptr<TempGrabSimu> _pTempGrab;
    bool _bSingleFile = false;
    int _nLastPhysAddress = -1;
    std::string _sCam0Name, _sCam1Name, _sSingleName;
};
