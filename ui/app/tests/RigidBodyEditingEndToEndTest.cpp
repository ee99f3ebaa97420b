// The rigid-body editing against the real server: Learn in the dialog opens
// the creation window with the simulated probe's targets live, an imported
// reflector file brings its positions into the window, the created body is
// stored by the server and listed by the dialog, quitting ends the editing.
#include <gtest/gtest.h>

#include <QImage>

#include <boost/filesystem.hpp>
#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetExchange.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "frame/StiffsetDB.h"
#include "platform/mfc/FileDialog.h"
#include "testing/InputDriver.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/OspRBDBToUCB.h"
#include "ui/app/OspRBEditToUCB.h"
#include "ui/app/RbListTreeCtrl.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/bodyforge/BodyCreator.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"
#include "ui/components/lumiscene/GLSphere.h"
#include "ui/components/tools/CustomButton.h"

namespace {

int editingSpheres(BodyForgeByVisionWnd& wnd)
{
    std::list<GLEntity*> all;
    wnd._pView->entities().getListEntities(all);
    int n = 0;
    for (GLEntity* e : all) n += dynamic_cast<GLSphere*>(e) != nullptr;
    return n;
}

TEST(RigidBodyEditingEndToEnd, LearnImportCreateAndQuit)
{
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    ASSERT_TRUE(korvotest::startMeasuring(h));
    const boost::shared_ptr<OSPCtrl> ctrl = theApp.controller();
    const auto dlg = boost::dynamic_pointer_cast<OspRBDBToUCB>(ctrl->stiffsetDBWindow());
    ASSERT_TRUE(dlg);
    const auto until = [](const std::function<bool()>& done) {
        return win::pumpMessagesUntil(done, std::chrono::seconds(30));
    };
    ASSERT_TRUE(until([&] { return bool(dlg->findItem("SIMPROBE")); }));
    dlg->ShowWindow(SW_SHOW);
    // "NEWRB" typed, Learn pressed once the server's status events say the
    // sensor is ready (the dialog follows them).
    testsupport::InputDriver input;
    dlg->nameField().SetWindowText("NEWRB");
    testsupport::settleGui();
    ASSERT_TRUE(until([&] {
        dlg->refresh();
        return dlg->button(DlgRBDBEdit::IDC_LEARN)->IsEnabled() != 0;
    })) << "sensor status " << ctrl->sensorStatus();
    korvotest::clickControl(input, dlg->button(DlgRBDBEdit::IDC_LEARN)->GetHandle());
    ASSERT_TRUE(until([&] { return ctrl->currentAction() == OAData::RBEdit && ctrl->rbEditCoder(); }));
    EXPECT_EQ(ctrl->stiffsetToEdit(), "NEWRB");
    EXPECT_FALSE(ctrl->editExisting());
    boost::shared_ptr<OspRBEditToUCB> receiver =
        boost::dynamic_pointer_cast<OspRBEditToUCB>(ctrl->rbEditCoder()->getCB());
    ASSERT_TRUE(receiver);
    // The server's rigid body opens the window over the work area.
    ASSERT_TRUE(until([&] { return bool(receiver->window()); }));
    // The action's receiver keeps it (the test does not).
    BodyForgeByVisionWnd& wnd = *receiver->window();
    receiver.reset();
    EXPECT_TRUE(win::IsWindowVisible(wnd._hWnd));
    EXPECT_FALSE(dlg->IsWindowVisible());
    win::RECT area{};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &area, 0);
    const win::RECT r = korvotest::windowRectOf(wnd._hWnd);
    EXPECT_EQ((std::array<long, 4>{r.left, r.top, r.right, r.bottom}),
              (std::array<long, 4>{0, 0, area.right - area.left, area.bottom - area.top}));
    EXPECT_EQ(wnd.creator().getNbTargets(), 0);
    // The simulated probe's targets reach the view.
    ASSERT_TRUE(until([&] { return editingSpheres(wnd) > 0; }));

    // The import: the window's request, the file dialog naming a file of
    // SIMPROBE's positions under the server's data root.
    const std::string root = sim.root();
    boost::filesystem::create_directories(root + "/export");
    const std::string file = root + "/export/reflectors.csv";
    Rb::Stiffset probe;
    {
        StiffsetDB db(root + "/data/referentials");
        ASSERT_EQ(db.load(), StiffsetDB::Success);
        ASSERT_EQ(db.getRB("SIMPROBE", probe), StiffsetDB::Success);
    }
    ASSERT_TRUE(Rb::exportToCsv(probe, file));
    std::vector<Vector> written;
    ASSERT_TRUE(Rb::importFromCsv(written, file));
    mfc::setFileDialogResponder([&](const mfc::FileDialogRequest&) { return mfc::FileDialogAnswer{IDOK, file}; });
    win::SendMessage(wnd._hWnd, win::WM_COMMAND, 1, 0);
    mfc::setFileDialogResponder(nullptr);
    ASSERT_TRUE(until([&] { return wnd.creator().getNbTargets() == static_cast<int>(written.size()); }));
    std::vector<Vector> positions;
    wnd.creator().getTargetPositions(positions);
    ASSERT_EQ(positions.size(), written.size());
    for (std::size_t k = 0; k < positions.size(); ++k)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(positions[k][c], written[k][c], 1e-4) << k;

    // Created with the window's positions: the server stores it, the dialog
    // lists and selects it.
    cbCreateRB(positions);
    const std::string count = std::to_string(written.size());
    ASSERT_TRUE(until([&] {
        const HTREEITEM item = dlg->findItem("NEWRB");
        return item && dlg->list()->GetItemText(item, 1) == count;
    }));
    EXPECT_EQ(dlg->getSelectedName(), "NEWRB");
    EXPECT_EQ(ctrl->stiffsets().at("NEWRB"), written.size());
    {
        StiffsetDB db(root + "/data/referentials");
        ASSERT_EQ(db.load(), StiffsetDB::Success);
        Rb::Stiffset stored;
        ASSERT_EQ(db.getRB("NEWRB", stored), StiffsetDB::Success);
        EXPECT_EQ(stored.getNbTargets(), static_cast<int>(written.size()));
    }

    // Quitting aborts; the action's end takes the window, the dialog comes back.
    const win::HWND hwnd = wnd._hWnd;
    cbQuit();
    ASSERT_TRUE(until([&] { return ctrl->currentAction() != OAData::RBEdit; }));
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return !win::IsWindow(hwnd); }, std::chrono::seconds(10)));
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(until([&] { return bool(dlg->IsWindowEnabled()); }));
    ASSERT_EQ(h.shutdown(), 0);
}

}  // namespace
