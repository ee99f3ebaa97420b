#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <string>

#include "devices/mockpanel/DropFileDlg.h"
#include "devices/probe/ProbeDevices.h"

// Probe variant 2: the simulated probe. Its probe handler is the simulated
// probe window; the memory of each probe is a file the operator drops on the
// drop window of that probe id (a rigid-body file ".rb" first becomes a
// probe data file ".spd" beside it). Runs on the windows' thread.
class PSimuDevices : public ProbeDevices {
public:
    PSimuDevices() = default;
    PSimuDevices(const PSimuDevices& other) = default;
    PSimuDevices& operator=(const PSimuDevices& other) = default;
    ~PSimuDevices();

    void initDevice() override {}
    void findDevice() override {}
    void resetDevice() override {}
    void testDevice() override {}
    bool isInitialized() const override { return true; }
    bool isDeviceAvailable() const override { return true; }
    void createUIHandler() override;
    void createDataHandler(unsigned long id) override;
    void clearDataHandler(unsigned long id) override;
    void clearHdw() override;
    bool isDataHandlerKnown(unsigned long id) const override;
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long id) const override;
    boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long id) const override;
    boost::shared_ptr<ProbeHandler> getProbeHandler() const override;

    // The file dropped for a probe id; raises for an id without handler.
    void onDropped(std::string path, unsigned long id);

    // The drop window still waiting for that id, or null.
    std::shared_ptr<DropFileDlg> getDropWindow(unsigned long id) const;

private:
    std::map<unsigned long, std::shared_ptr<DropFileDlg>> _dropWindows;
    std::map<unsigned long, boost::shared_ptr<DataHandler>> _dataHandlers;
    std::map<unsigned long, boost::shared_ptr<ProbeDataCoder>> _coders;
    boost::shared_ptr<ProbeHandler> _pProbeHandler;
};

// Receiver of the drop window of one probe id.
class DropDlgCB : public DropFileDlgCB {
public:
    DropDlgCB(PSimuDevices& owner, unsigned long id) : _owner(owner), _nId(id) {}

    // A failure is logged and leaves the window open.
    void onDropped(std::string path) override;
    void onBadDrop() override;

private:
    PSimuDevices& _owner;
    unsigned long _nId;
};
