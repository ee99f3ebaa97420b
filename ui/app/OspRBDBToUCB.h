#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/StiffsetDBToUCB.h"
#include "ui/app/DlgRBDBEdit.h"

class CMainWindow;

// The receiver of the rigid-body database events, which is also the
// rigid-body database dialog: the answers wake the dialog and update its
// list and the controller's table of rigid bodies.
class OspRBDBToUCB : public oisa::StiffsetDBToUCB, public DlgRBDBEdit {
public:
    OspRBDBToUCB() = default;
    ~OspRBDBToUCB() override;

    void init(const boost::shared_ptr<CMainWindow>& mainWindow) { _pMainWindow = mainWindow; }

    void onStiffsetList(std::list<std::string>& ids, std::list<unsigned>& counts) override;
    void onStiffsetError(OAData::DBResult result) override;
    void onStiffsetCopied(const std::string& id, unsigned count, OAData::DBResult result, bool moved) override;
    void onStiffsetDeleted(const std::string& id, OAData::DBResult result) override;
    // KorvoError "Modified stiffset should exist !" for a success on an id
    // the list does not hold.
    void onStiffsetModified(const std::string& id, unsigned count, OAData::DBResult result) override;
    void onStiffsetExported(const std::string& id, OAData::DBResult result) override;
    void onStiffsetInfo(const std::string& id, const Rb::Stiffset& rb) override;

private:
    boost::shared_ptr<CMainWindow> _pMainWindow;
};
