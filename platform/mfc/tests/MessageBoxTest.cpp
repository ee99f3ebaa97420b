// Message boxes on a display without a responder: a modal Qt box with the
// text, the caption and the type's buttons, answering the button pressed;
// a quit of the thread ends it with the default answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "platform/mfc/Gui.h"
#include "platform/mfc/WinUser.h"
#include "platform/mfc/tests/GuiWindowFixture.h"

namespace {

// Calls `act` with the Qt box once it is open (from inside its loop); gives
// up after 10 s of tries and closes whatever box is left.
class BoxWatch {
public:
    explicit BoxWatch(std::function<void(QMessageBox&)> act) : _act(std::move(act))
    {
        _poll.setInterval(20);
        QObject::connect(&_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                if (++_tries > 500)
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* b = qobject_cast<QMessageBox*>(w)) b->done(0);
                return;
            }
            _poll.stop();
            _act(*box);
        });
        _poll.start();
    }

private:
    std::function<void(QMessageBox&)> _act;
    QTimer _poll;
    int _tries = 0;
};

}  // namespace

TEST(MessageBoxXvfb, TheQtBoxShowsItsTextAndAnswersTheButtonPressed)
{
    QString text, caption;
    QStringList labels;
    BoxWatch watch([&](QMessageBox& box) {
        text = box.text();
        caption = box.windowTitle();
        QAbstractButton* no = nullptr;
        for (QAbstractButton* b : box.buttons()) {
            labels << b->text();
            if (b->text() == "No") no = b;
        }
        ASSERT_TRUE(no);
        no->click();
    });
    EXPECT_EQ(win::MessageBox(nullptr, "Forget this tip?", "Tips", win::MB_YESNO | win::MB_ICONQUESTION), win::IDNO);
    EXPECT_EQ(text, "Forget this tip?");
    EXPECT_EQ(caption, "Tips");
    EXPECT_EQ(labels, (QStringList{"Yes", "No"}));
}

TEST(MessageBoxXvfb, AQuitOfTheThreadEndsTheBoxWithItsDefaultAnswer)
{
    BoxWatch watch([](QMessageBox&) { win::PostQuitMessage(3); });
    EXPECT_EQ(win::MessageBox(nullptr, "Save?", "", win::MB_YESNO | win::MB_DEFBUTTON2), win::IDNO);
    win::MSG quit{};
    ASSERT_TRUE(win::PeekMessage(&quit, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) << "the quit stays";
    EXPECT_EQ(quit.wParam, 3u);
}
