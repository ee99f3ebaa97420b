// Outline text facing the viewer: alignment by the font's advances, lists
// built once per font, copies without font.

#include <QFont>
#include <QFontMetricsF>

#include <memory>

#include "testing/InputDriver.h"
#include "ui/components/lumiscene/GL3DFont.h"
#include "ui/components/lumiscene/GLString.h"
#include "ui/components/lumiscene/tests/SceneViewFixture.h"

namespace {

using namespace lumiscenetest;

class TextTest : public SceneViewTest {
protected:
    GLString* addString(int name, const std::string& text, GLString::Alignment alignment)
    {
        GLEntityPtr p(&GLString::classGLString);
        auto* s = static_cast<GLString*>(p.entity());
        s->setName(name);
        s->setText(text);
        s->setPos(0, 0, 100);
        s->setSize(10);
        s->setAlignment(alignment);
        s->setColor(255, 0, 0);
        s->useFont(font);
        view->entities().insert(p);
        return s;
    }
    // Leftmost and rightmost columns of text pixels; -1 for none.
    static std::pair<int, int> textColumns(const QImage& image)
    {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QRgb c = image.pixel(x, y);
                if (qRed(c) > 200 && qGreen(c) < 60) {
                    if (left < 0) left = x;
                    right = x;
                    break;
                }
            }
        return {left, right};
    }
    // The text's width in em units, from the substituted face ("Arial" is
    // drawn with DejaVu Sans).
    static double advances(const std::string& text)
    {
        QFont f("DejaVu Sans");
        f.setPixelSize(2048);
        f.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF metrics(f);
        double w = 0;
        for (char c : text) w += metrics.horizontalAdvance(QChar(c)) / 2048;
        return w;
    }

    std::shared_ptr<GL3DFont> font = std::make_shared<GL3DFont>();
};

TEST_F(TextTest, AlignmentShiftsTheTextByItsAdvances)
{
    // Drawn at eye depth 100 - size; pixels per world unit there.
    const double scale = (kViewH / 2.0) / (90 * std::tan(22.5 * M_PI / 180));
    const double width = advances("HIH") * 10 * scale;
    std::pair<int, int> cols[3];
    for (int a : {0, 1, 2}) {
        addString(1, "HIH", GLString::Alignment(a));
        const QImage image = shot();
        testsupport::saveScreenshot(image, "alignment" + std::to_string(a));
        cols[a] = textColumns(image);
        ASSERT_GE(cols[a].first, 0) << a;
        view->entities().clear();
    }
    EXPECT_NEAR(cols[0].first - cols[2].first, width, 1.5);
    EXPECT_NEAR(cols[0].first - cols[1].first, width / 2, 1.5);
    EXPECT_NEAR(cols[0].second - cols[2].second, width, 1.5);
    // Starting at the window's centre (eye x 0).
    EXPECT_NEAR(cols[0].first, kViewW / 2.0, 0.1 * width + 1);
    EXPECT_NEAR(font->getCharacterWidth('I') * 2048,
                QFontMetricsF([] { QFont f("DejaVu Sans"); f.setPixelSize(2048); return f; }())
                    .horizontalAdvance(QChar('I')), 2);
    EXPECT_EQ(font->getCharacterWidth('\xff'), 0.0);
}

TEST_F(TextTest, StringsSharingAFontBuildItsListsOnce)
{
    addString(1, "A", GLString::CENTER);
    EXPECT_FALSE(font->isFontCreated());
    shot();
    ASSERT_TRUE(font->isFontCreated());
    // A second build would delete every list of the font, this one too.
    ASSERT_TRUE(view->makeCurrent());
    const GLuint marker = static_cast<GLuint>(font->getFontListBase() + 255);
    glNewList(marker, GL_COMPILE);
    glEndList();
    GLString* second = addString(2, "B", GLString::LEFT);
    second->setPos(20, 0, 100);
    const QImage image = shot();
    testsupport::saveScreenshot(image, "labels");
    ASSERT_TRUE(view->makeCurrent());
    EXPECT_TRUE(glIsList(marker));
    EXPECT_GE(textColumns(image).first, 0);
}

TEST_F(TextTest, CopiesAndEmptyOrHiddenStringsDrawNothing)
{
    GLString* original = addString(1, "WW", GLString::CENTER);
    GLEntityPtr copy(*original);
    view->entities().clear();
    auto* c = static_cast<GLString*>(copy.entity());
    EXPECT_EQ(c->getText(), "WW");
    EXPECT_EQ(c->getSize(), 10);
    c->setColor(255, 0, 0);
    view->entities().insert(copy);
    EXPECT_EQ(textColumns(shot()).first, -1);
    c->useFont(font);
    EXPECT_GE(textColumns(shot()).first, 0);
    c->setVisible(false);
    EXPECT_EQ(textColumns(shot()).first, -1);
    c->setVisible(true);
    c->setText("");
    EXPECT_EQ(textColumns(shot()).first, -1);
    ASSERT_TRUE(view->makeCurrent());
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// Picking through text with holes in its glyphs ("0", "8"), as the labels
// of a scene carry: a selectable string is picked over its line, a locked
// one lets the click through to what lies behind it.
TEST_F(TextTest, ClicksOnStringsPickTheSelectableOnesOverTheirLine)
{
    addString(5, "08", GLString::CENTER);  // eye y 0 to 10 at depth 90
    GLString* locked = addString(6, "80", GLString::CENTER);
    locked->setPos(0, -30, 100);
    locked->allowSelection(false);
    addSphere(7, 0, -25, 110, 3);  // behind the locked one's line
    shot();
    const double eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    auto at = [&](double x, double y, double z) {
        double px, py;
        project(eye, target, up, x, y, z, px, py);
        return win::POINT{int(px), int(py)};
    };
    testsupport::InputDriver input;
    input.click(view->getHWnd(), at(0, 5, 90));
    input.click(view->getHWnd(), at(-1.5, 2, 90));
    input.click(view->getHWnd(), at(20, 5, 90));  // beside the line: nothing
    input.doubleClick(view->getHWnd(), at(0, -25 * 90 / 110.0, 90));
    testsupport::settleGui();
    const std::vector<std::pair<unsigned, int>> expected = {
        {0x8001, 5}, {0x8001, 5}, {0x8001, 7}, {0x8002, 7}, {0x8001, 7}};
    EXPECT_EQ(posted, expected);
    // The pick passes left the drawing state as it was.
    EXPECT_GE(textColumns(shot()).first, 0);
}

TEST(GL3DFontNames, FaceNamesKeepThirtyOneCharacters)
{
    GL3DFont f;
    std::string name;
    f.getName(name);
    EXPECT_EQ(name, "Arial");
    f.setName(std::string(40, 'x'));
    f.getName(name);
    EXPECT_EQ(name, std::string(31, 'x'));
    EXPECT_FALSE(f.isFontCreated());
    EXPECT_EQ(f.getFontListBase(), -1);
    EXPECT_EQ(f.getCharacterWidth('A'), 0.0);
}

}  // namespace
