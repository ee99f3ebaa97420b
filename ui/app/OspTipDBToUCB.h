#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/TipDBToUCB.h"
#include "ui/app/DlgTipDBEdit.h"

class CMainWindow;

// The receiver of the tip-database service's events, which is the tip
// database dialog itself: the answers act on the dialog's list and fields,
// on the controller's active tip and on the windows that show it.
class OspTipDBToUCB : public oisa::TipDBToUCB, public DlgTipDBEdit {
public:
    explicit OspTipDBToUCB(CWnd* parent = nullptr);
    ~OspTipDBToUCB() override;

    // The main window shows the active tip (once it exists).
    void attachMainWindow(const boost::shared_ptr<CMainWindow>& mainWindow) { _pMainWindow = mainWindow; }

    void onTipListCal(std::list<ProbeTipProperties>& tips) override;
    void onTipAdded(const std::string& name, bool ok) override;
    void onTipDeleted(const std::string& name, bool ok) override;
    void onTipModified(const std::string& name, bool ok) override;
    // KorvoError "Activated Tip does not exist in OSP !" for a name without
    // a row (the controller already holds the name, tip status 1).
    void onTipActivated(const std::string& name, double diameter, bool calibrated, bool ok) override;
    void onTipInfo(const std::string& name, double diameter, bool calibrated) override;

private:
    boost::shared_ptr<CMainWindow> _pMainWindow;
};
