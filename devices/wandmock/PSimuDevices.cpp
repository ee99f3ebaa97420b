#include "devices/wandmock/PSimuDevices.h"

#include <log4cplus/loggingmacros.h>

#include <exception>
#include <stdexcept>

#include "bodies/stiffset/Stiffset.h"
#include "devices/common/ProbeTables.h"
#include "devices/mockpanel/OmbrelProbeDlg.h"
#include "devices/probe/PDSimuCoder.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataText.h"
#include "devices/wandmock/PDHSimu.h"
#include "devices/wandmock/WandMockLogger.h"
#include "platform/mfc/WinUser.h"
#include "support/admin/FileTools.h"

PSimuDevices::~PSimuDevices()
{
    devcommon::clearProbeTables(_pProbeHandler, _dataHandlers, _coders);
    _dropWindows.clear();
}

void PSimuDevices::createUIHandler()
{
    if (isUIHandled())
        _pProbeHandler.reset(new OmbrelProbeDlg);
    else
        _pProbeHandler.reset();
    _bHdwCreated = true;
}

void PSimuDevices::createDataHandler(unsigned long id)
{
    if (!isDataHandled()) {
        LOG4CPLUS_WARN(g_wandMockLogger, "PSimuDevices::createDataHandler Data not handled");
        return;
    }
    if (isDataHandlerKnown(id)) {
        LOG4CPLUS_WARN(g_wandMockLogger, "PSimuDevices::createDataHandler already created " << id);
        return;
    }
    LOG4CPLUS_ERROR(g_wandMockLogger, "PSimuDevices::createDataHandler should have been created "
                                          << id);
    boost::shared_ptr<DataHandler> handler(new PDHSimu);
    _dataHandlers[id] = handler;
    boost::shared_ptr<PDSimuCoder> coder(new PDSimuCoder(handler));
    _coders[id] = coder;
    handler->setCB(coder);

    auto window = std::make_shared<DropFileDlg>();
    window->setCB(std::make_shared<DropDlgCB>(*this, id));
    _dropWindows[id] = window;
}

void PSimuDevices::clearDataHandler(unsigned long id)
{
    devcommon::clearProbeEntry(_dataHandlers, _coders, id);
}

void PSimuDevices::clearHdw()
{
    devcommon::clearProbeTables(_pProbeHandler, _dataHandlers, _coders);
}

bool PSimuDevices::isDataHandlerKnown(unsigned long id) const
{
    return _dataHandlers.count(id) != 0;
}

boost::shared_ptr<DataHandler> PSimuDevices::getDataHandler(unsigned long id) const
{
    if (const auto* handler = devcommon::findProbeEntry(_dataHandlers, id)) return *handler;
    WANDMOCK_THROW("PSimuDevices::getDataHandler unknown " + std::to_string(id));
}

boost::shared_ptr<ProbeDataCoder> PSimuDevices::getDataCoder(unsigned long id) const
{
    if (const auto* coder = devcommon::findProbeEntry(_coders, id)) return *coder;
    WANDMOCK_THROW("PSimuDevices::getDataCoder unknown " + std::to_string(id));
}

boost::shared_ptr<ProbeHandler> PSimuDevices::getProbeHandler() const
{
    if (!_bHdwCreated) WANDMOCK_THROW("Cannot getProbeHandler as hdw created");
    return _pProbeHandler;
}

std::shared_ptr<DropFileDlg> PSimuDevices::getDropWindow(unsigned long id) const
{
    const auto it = _dropWindows.find(id);
    return it == _dropWindows.end() ? nullptr : it->second;
}

void PSimuDevices::onDropped(std::string path, unsigned long id)
{
    const auto it = _dataHandlers.find(id);
    if (it == _dataHandlers.end()) WANDMOCK_THROW("Drop on unknown WandMockHandler");
    const boost::shared_ptr<DataHandler> handler = it->second;

    if (admin::getFileNameExtension(path) == ".rb") {
        ProbeData data;
        data.setDefaultDir(0, 0, 0);
        data.setMaskThickness(0);
        try {
            const boost::shared_ptr<Rb::Stiffset> body = Rb::Stiffset::restoreStiffset(path);
            if (!body) throw std::runtime_error("no body");
            data.setStiffset(*body);
        } catch (const std::exception&) {
            LOG4CPLUS_ERROR(g_wandMockLogger, "onDropped :: restoreStiffset " + path + " failed");
            return;
        }
        data.setChecksum(data.computeChecksum());
        const std::string spd = path.substr(0, path.size() - 2) + "spd";
        if (!saveToFile(spd, data, false)) {
            LOG4CPLUS_ERROR(g_wandMockLogger,
                            "onDropped :: Rb handling saveToFile " + spd + " failed");
            return;
        }
        path = spd;
    }
    auto* simu = static_cast<PDHSimu*>(handler.get());
    simu->setFilename(path);
    simu->setFileAsBinary(false);
    // Discards the window whose drop notification this is: nothing of it is
    // touched afterwards.
    _dropWindows.erase(id);
}

void DropDlgCB::onDropped(std::string path)
{
    const unsigned long id = _nId;
    try {
        _owner.onDropped(path, id);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_wandMockLogger, "Drop of " << path << " for " << id
                                                     << " failed: " << errorMessage(e));
    }
}

void DropDlgCB::onBadDrop()
{
    win::MessageBox(nullptr, ("Bad Drop for " + std::to_string(_nId)).c_str(), "", win::MB_OK);
}
