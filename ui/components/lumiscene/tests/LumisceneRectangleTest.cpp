// The textured rectangle: texture sizes, the brightening table, what the
// texture holds and where its image appears in the view.

#include <memory>
#include <vector>

#include "platform/pixops/IImage.h"
#include "ui/components/lumiscene/GLRectangle.h"
#include "ui/components/lumiscene/tests/SceneViewFixture.h"

namespace {

using namespace lumiscenetest;

class RectangleTest : public SceneViewTest {
protected:
    // Adds a rectangle of 80 by 60 units, centred on the view axis 100 units in front of the test
    // camera.
    GLRectangle* addRectangle(int name)
    {
        GLEntityPtr p(&GLRectangle::classGLRectangle);
        auto* r = static_cast<GLRectangle*>(p.entity());
        r->setName(name);
        r->setPos(0, 0, 100);
        r->setXEdgeLength(80);
        r->setYEdgeLength(60);
        // The callers go on using r after p has gone out of scope, so from here on it is the
        // view's collection that keeps the entity, until it is cleared.
        view->entities().insert(p);
        return r;
    }
    // Level 0 of the rectangle's texture, row after row.
    static std::vector<unsigned char> textureImage(const GLRectangle& r)
    {
        // The GL context must already be current, which is the caller's task. The texture stays
        // bound afterwards.
        unsigned int w = 0, h = 0;
        r.getTextureSize(w, h);
        std::vector<unsigned char> texels(std::size_t(w) * h);
        glBindTexture(GL_TEXTURE_2D, r.getTexture());
        // Without row padding, the texel at (x, y) is found at y * w + x.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
    // The 8 × 6 image whose column c holds grey level c.
    static std::unique_ptr<IImage> columnsImage()
    {
        auto image = std::make_unique<IImage>(ISize(8, 6), IDataType::UChar);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) image->row<unsigned char>(y)[x] = static_cast<unsigned char>(x);
        return image;
    }
};

TEST_F(RectangleTest, TextureSizesArePowersOfTwoFromSixtyFour)
{
    struct Case {
        int w, h;
        unsigned int tw, th;
        double s, t;
    };
    // Each side grows to the next power of two, at least 64: 640 becomes 1024, 64 stays and 65
    // becomes 128. The last two numbers are the part of the texture the image covers, such as 640
    // / 1024 = 0.625.
    const Case cases[] = {{640, 480, 1024, 512, 0.625, 0.9375}, {10, 10, 64, 64, 10 / 64.0, 10 / 64.0},
                          {64, 65, 64, 128, 1.0, 65 / 128.0}, {0, 0, 64, 64, 0, 0}};
    // Creating and reading textures needs a current GL context, so this comes before any
    // rectangle.
    ASSERT_TRUE(view->makeCurrent());
    for (const Case& c : cases) {
        GLRectangle r;
        IImage image(ISize(c.w, c.h), IDataType::UChar);
        r.setTexture(image);
        unsigned int tw = 0, th = 0;
        r.getTextureSize(tw, th);
        EXPECT_EQ(tw, c.tw) << c.w;
        EXPECT_EQ(th, c.th) << c.h;
        EXPECT_DOUBLE_EQ(double(c.w) / tw, c.s);
        EXPECT_DOUBLE_EQ(double(c.h) / th, c.t);
        // The placeholder ramp runs from white to black over the first half.
        const std::vector<unsigned char> texels = textureImage(r);
        const std::size_t n = std::size_t(c.w) * c.h;
        for (std::size_t i = 0; i < n; i += 97) {
            const int expected = i < n / 2 ? int(255 - 510.0 * double(i) / double(n)) : 0;
            // The ramp follows the image's pixel order while the texture rows are tw wide. For 640
            // by 480, pixel 970 is column 330 of row 1, so it is read at 1024 + 330 = 1354 and
            // expected to be 253. An empty image skips the loop, and with it the division by c.w.
            EXPECT_EQ(texels[(i / c.w) * tw + i % c.w], expected) << c.w << " " << i;
        }
        r.updateTexture(image);  // a 0 × 0 image reads nothing
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(RectangleTest, UpdatesMapGreyLevelsThroughTheTable)
{
    ASSERT_TRUE(view->makeCurrent());
    GLRectangle r;
    IImage image(ISize(300, 7), IDataType::UChar);
    // A row of 300 pixels contains all 256 grey levels, and the shift of 31 per row makes mixed-up
    // rows show.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x) image.row<unsigned char>(y)[x] = static_cast<unsigned char>((x + 31 * y) % 256);
    r.setTexture(image);
    r.updateTexture(image);
    const std::vector<unsigned char> texels = textureImage(r);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 300; ++x) {
            const int s = image.row<unsigned char>(y)[x];
            // Level 5 becomes 250; from level 6 on, the product is capped at 255. The 300 columns
            // sit in a texture 512 wide, hence the row step.
            ASSERT_EQ(texels[y * 512 + x], std::min(50 * s, 255)) << x << "," << y;
        }
    // An image of another size changes nothing.
    IImage other(ISize(299, 7), IDataType::UChar);
    // Widths 299 and 300 both need a texture 512 wide, so the image size itself has to be
    // compared, not the texture size.
    r.updateTexture(other);
    EXPECT_EQ(textureImage(r), texels);
    GLRectangle untextured;
    // An update does not create a texture; without an earlier setTexture the name stays 0.
    untextured.updateTexture(image);
    EXPECT_EQ(untextured.getTexture(), 0u);
}

TEST_F(RectangleTest, ImageColumnsAppearAlongTheCornersInEitherXOrder)
{
    const double eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    const std::unique_ptr<IImage> image = columnsImage();
    for (bool reversed : {false, true}) {
        GLRectangle* r = addRectangle(1);
        if (reversed) r->setXes(40, -40);
        ASSERT_TRUE(view->makeCurrent());
        r->setTexture(*image);
        r->updateTexture(*image);
        const QImage shotImage = shot();
        testsupport::saveScreenshot(shotImage, reversed ? "reversed" : "forward");
        for (int c = 0; c < 8; ++c) {
            // The 80 units hold 8 columns of 10, sampled at their centres: column 0 lies at x =
            // -35, or at 35 when reversed. With 6 rows over 60 units, y = -5 is likewise the
            // middle of a row.
            const double x = (reversed ? 40 : -40) + (reversed ? -1 : 1) * (c + 0.5) * 10;
            double px, py;
            project(eye, target, up, x, -5, 100, px, py);
            const QRgb pixel = shotImage.pixel(int(px), int(py));
            EXPECT_NEAR(qGreen(pixel), std::min(50 * c, 255), 4) << reversed << " column " << c;
            EXPECT_EQ(qRed(pixel), qBlue(pixel));
        }
        // Otherwise the next pass would draw its rectangle in the same place as this one.
        view->entities().clear();
    }
}

TEST_F(RectangleTest, WireframeOutlineIsUnlitAndCopiesHaveNoTexture)
{
    const double eye[3] = {0, 0, 0}, target[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    GLRectangle* r = addRectangle(1);
    r->setColor(0, 255, 0);
    r->setPolygonMode(GLEntity::WIREFRAME);
    const QImage image = shot();
    double px, py;
    project(eye, target, up, 40, 0, 100, px, py);
    bool outline = false;
    // The edge may be rasterised one column to either side of the projected point, so its
    // neighbours count too.
    for (int dx = -1; dx <= 1; ++dx) {
        const QRgb c = image.pixel(int(px) + dx, int(py));
        outline = outline || (qGreen(c) == 255 && qRed(c) == 0);
    }
    EXPECT_TRUE(outline) << "unlit edge at x = 40";
    project(eye, target, up, 0, 0, 100, px, py);
    EXPECT_NE(qGreen(image.pixel(int(px), int(py))), 255);  // inside: background
    ASSERT_TRUE(view->makeCurrent());
    // The outline is drawn unlit, so lighting must be switched on again for whatever is drawn
    // next.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));

    r->setXes(-1, 3);
    // The direction is stored at unit length, so the copy below reports z = 1 and not 2.
    r->setDir1(0, 0, 2);
    r->setTexture(*columnsImage());
    const unsigned int name = r->getTexture();
    EXPECT_TRUE(glIsTexture(name));
    {
        GLEntityPtr copy(*r);
        auto* c = static_cast<GLRectangle*>(copy.entity());
        double a, b, z;
        c->getXes(a, b);
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, 3);
        c->getDir1(a, b, z);
        EXPECT_EQ(z, 1);
        // Since the copy holds no texture name, its end at the close of this block cannot delete
        // the original's texture.
        EXPECT_EQ(c->getTexture(), 0u);
        EXPECT_EQ(c->getClassName(), "GLRectangle");
    }
    // The texture goes with the rectangle.
    view->entities().clear();
    // The rectangle is gone by now, so the check uses the name saved earlier, and glIsTexture
    // needs the context to be current.
    ASSERT_TRUE(view->makeCurrent());
    EXPECT_FALSE(glIsTexture(name));
}

}  // namespace
