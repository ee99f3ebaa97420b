/*
 * Tests the localizer that finds bright blobs in an image, refines their centres and carries each
 * position through the correction chain to unit coordinates. A Tgt2D holds one position per stage
 * and a step counter that makes the stages run in order: temperature, residual mesh, distortion,
 * normalisation. Rough detection and an accepted sub-pixel fit both put a target at the first
 * step, so the corrections have to be run again after a fit. Small painted images and synthetic
 * discs give centres known in advance, and the corrections are compared with formulas written out
 * in the tests. The last test runs two localizers in parallel and expects the same numbers as from
 * separate runs.
 */
#include "scalebar/Tgt2DLocalizer.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "correction/residual_mesh/ResidualCorrection.h"
#include "correction/temperature/CorrectTemperatureUV.h"
#include "library/processing/math/Matrix.h"
#include "platform/pixops/IImage.h"
#include "scalebar/RodGaugeError.h"
#include "targets/detection/SubPixelDetector.h"
#include "testing/MeshTestValues.h"
#include "testing/SpotImages.h"
#include "testing/TestSupport.h"

using sbc::Pt2D;
using sbc::Tgt2D;
using sbc::Tgt2DLocalizer;
using testsupport::raises;

namespace {

// A black 8-bit image with white pixels painted on it.
struct Canvas {
    IImage image;
    Canvas(int w, int h) : image(ISize(w, h), IDataType::UChar) {}
    // Paints columns x0 to x0 + w - 1, so the centre of a uniform rectangle is x0 + (w - 1) / 2.
    // Later calls overwrite earlier ones, and the returned reference lets calls be chained.
    // Nothing is clipped here; the rectangle has to lie within the image.
    Canvas& rect(int x0, int y0, int w, int h, double level = 200)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) image.setPixel(x, y, level);
        return *this;
    }
};

std::vector<Tgt2D> detect(Tgt2DLocalizer& loc, IImage& image)
{
    // The image is handed over by address, and a later sub-pixel fit on the same localizer takes
    // no image of its own. The caller therefore keeps the image alive as long as it works with
    // loc.
    loc.setImage(&image);
    std::vector<Tgt2D> targets;
    loc.doRoughDetection(targets);
    return targets;
}

Vector camera(double au, double av, double cu, double cv, double af, double k1, double k2,
              double k3, double p1, double p2)
{
    // The order is fixed: two scales, the image centre, af, three radial terms and two tangential
    // ones. The localizer accepts no other length.
    const double values[10] = {au, av, cu, cv, af, k1, k2, k3, p1, p2};
    return Vector(values, 10);
}

TEST(Tgt2DLocalizer, DefaultsOfANewLocalizer)
{
    Tgt2DLocalizer loc;
    EXPECT_EQ(loc.getIntensityThreshold(), 30.0);
    EXPECT_EQ(loc.getMinArea(), 4u);
    EXPECT_EQ(loc.getMaxArea(), 300u);
    EXPECT_EQ(loc.getBlackWhiteRatio(), 0.4);
    EXPECT_EQ(loc.getAspectRatio(), 0.4);
    EXPECT_EQ(loc.getNbMaxBlobs(), 50u);
    EXPECT_EQ(loc.getBlurringFactor(), 3.0);
    EXPECT_EQ(loc.getRMSThreshold(), 30.0);
    EXPECT_EQ(loc.getStdThreshold(), 0.1);
    EXPECT_EQ(loc.getSubPixelMode(), tgt::NoSubPixel);
    // No detector exists until a mode has been chosen, so callers must expect a null pointer here.
    EXPECT_EQ(loc.getSubPixelDetector(), nullptr);
    EXPECT_EQ(loc.getDataType(), IDataType::UShort);
    EXPECT_FALSE(loc.isDazzled());
}

TEST(Tgt2DLocalizer, AreaBoundsAreInclusive)
{
    // Areas 3, 4, 300 and 301; fill and aspect tests switched off.
    Canvas c(200, 100);
    // The areas are 3 * 1 = 3, 2 * 2 = 4, 15 * 20 = 300, and 300 + 1 = 301 for the last, whose
    // extra pixel touches the rectangle from below and so belongs to the same blob.
    c.rect(5, 5, 3, 1).rect(20, 5, 2, 2).rect(40, 5, 15, 20).rect(80, 5, 15, 20).rect(80, 25, 1, 1);
    Tgt2DLocalizer loc;
    // With the default limits the 3 x 1 strip would also fail on its aspect of 1/3, and its
    // rejection would say nothing about the area.
    loc.setBlackWhiteRatio(0.0);
    loc.setAspectRatio(0.0);
    const auto targets = detect(loc, c.image);
    ASSERT_EQ(targets.size(), 2u);
    // Columns 20 and 21 have their mean at 20.5; the second blob spans columns 40 to 54 with the
    // mean at 47.
    EXPECT_DOUBLE_EQ(targets[0].getImgPos().u, 20.5);
    EXPECT_EQ(targets[0].getTgtSz().u, 2.0);
    EXPECT_DOUBLE_EQ(targets[1].getImgPos().u, 47.0);
    EXPECT_EQ(targets[1].getTgtSz().v, 20.0);
}

TEST(Tgt2DLocalizer, FillAndAspectAtTheirBounds)
{
    // Six pixels in a 4 x 2 box: fill 0.75, aspect 0.5.
    Canvas c(40, 20);
    c.rect(10, 10, 4, 1).rect(10, 11, 2, 1);
    // Both tests have to pass, and a value equal to its limit is accepted: fill 0.75 passes at
    // 0.75 and fails at 0.76, aspect 0.5 passes at 0.5 and fails at 0.51.
    struct Case {
        double bw, aspect;
        bool accepted;
    } const cases[] = {{0.4, 0.4, true},   {0.4, 0.6, false}, {0.75, 0.4, true},
                       {0.76, 0.4, false}, {0.4, 0.5, true},  {0.4, 0.51, false}};
    for (const auto& k : cases) {
        Tgt2DLocalizer loc;
        loc.setBlackWhiteRatio(k.bw);
        loc.setAspectRatio(k.aspect);
        EXPECT_EQ(detect(loc, c.image).size(), k.accepted ? 1u : 0u) << k.bw << " " << k.aspect;
    }
}

TEST(Tgt2DLocalizer, MoreBlobsThanTheMaximumMarkTheImageDazzled)
{
    for (int n : {0, 50, 51}) {
        Canvas c(400, 100);
        // Squares of 3 pixels at a pitch of 9 leave gaps of 6, so none merge. Forty fit in a row,
        // and the second row takes the rest.
        for (int i = 0; i < n; ++i) c.rect(5 + (i % 40) * 9, 5 + (i / 40) * 9, 3, 3);
        Tgt2DLocalizer loc;
        const auto targets = detect(loc, c.image);
        // The list is not cut at the maximum: with 51 blobs all 51 targets are returned, and the
        // flag is the only sign that there were too many.
        EXPECT_EQ(targets.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(loc.isDazzled(), n > 50) << n;
    }
}

TEST(Tgt2DLocalizer, CentroidIsWeightedAndInImageCoordinates)
{
    Canvas c(60, 50);
    c.rect(20, 30, 3, 2, 100).rect(22, 31, 1, 1, 250);
    // Grey-weighted mean of the six pixels.
    double sg = 0, sx = 0, sy = 0;
    for (int y = 30; y < 32; ++y)
        for (int x = 20; x < 23; ++x) {
            // The grey values are read back from the image. They add up to 5 * 100 + 250 = 750,
            // and the mean is 15900 / 750 = 21.2 across and 22950 / 750 = 30.6 down; without the
            // weights it would be 21 and 30.5.
            const double g = c.image.getPixel(x, y);
            sg += g;
            sx += g * x;
            sy += g * y;
        }
    Tgt2DLocalizer loc;
    loc.setImage(&c.image);
    // The region starts at (10, 25), yet the centre must still come out near (21.2, 30.6) and not
    // relative to that corner.
    loc.setROI(10, 25, 40, 45);
    std::vector<Tgt2D> targets;
    loc.doRoughDetection(targets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_NEAR(targets[0].getImgPos().u, sx / sg, 1e-12);
    EXPECT_NEAR(targets[0].getImgPos().v, sy / sg, 1e-12);
    EXPECT_EQ(targets[0].getLocalizationMode(), Tgt2D::Rough);
    EXPECT_EQ(targets[0].getStep(), Tgt2D::ImgLocalized);
    // A region that leaves the blob out finds nothing; reset finds it again.
    loc.setROI(0, 0, 15, 15);
    loc.doRoughDetection(targets);
    // The vector still held the earlier target, so detection has to clear its output before
    // filling it.
    EXPECT_TRUE(targets.empty());
    loc.resetROI();
    loc.doRoughDetection(targets);
    EXPECT_EQ(targets.size(), 1u);
}

TEST(Tgt2DLocalizer, RegionOfInterestChecks)
{
    Tgt2DLocalizer loc;
    // The bounds are checked against the image, so a region can't be set before there is one.
    EXPECT_TRUE(raises([&] { loc.setROI(0, 0, 10, 10); }, "Set Image before use"));
    Canvas c(64, 48);
    loc.setImage(&c.image);
    // The full size is accepted as the end of the region, so the right and bottom bounds are
    // exclusive.
    loc.setROI(0, 0, 64, 48);
    // The rows are a region without width, one without height, two with a negative start, two that
    // pass the image by one pixel, and one with left and right exchanged.
    for (auto r : {std::vector<int>{10, 10, 10, 20},
                   {10, 20, 30, 20},
                   {-1, 0, 10, 10},
                   {0, -1, 10, 10},
                   {0, 0, 65, 48},
                   {0, 0, 64, 49},
                   {20, 10, 10, 20}})
        EXPECT_TRUE(raises([&] { loc.setROI(r[0], r[1], r[2], r[3]); }, "Invalid ROI"));
    int x = -1, y = -1;
    // The refused regions have left the last accepted one, which starts at the origin, in force.
    loc.getOffset(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(Tgt2D, StepsAdvanceOneAtATime)
{
    Tgt2D t;
    EXPECT_EQ(t.getStep(), Tgt2D::NotLocalized);
    // The errors carry the text of the failed condition itself, so renaming the member or a step
    // changes these strings.
    const std::string img =
        "static_cast<unsigned int>(_step) >= static_cast<unsigned int>(ImgLocalized)";
    EXPECT_TRUE(raises([&] { t.getImgPos(); }, img));
    EXPECT_TRUE(raises([&] { t.getTgtSz(); }, img));
    EXPECT_TRUE(raises([&] { t.getLocalizationMode(); }, img));
    // A setter demands exactly the step before its own, while a getter is content with its own
    // step or any later one. A stage can thus be neither skipped nor repeated.
    EXPECT_TRUE(raises([&] { t.setTempCompPos(Pt2D()); }, "_step == ImgLocalized"));
    t.setImgPos(Pt2D(1, 2), Pt2D(3, 4), Tgt2D::Rough);
    EXPECT_TRUE(
        raises([&] { t.getResCorPos(); },
               "static_cast<unsigned int>(_step) >= static_cast<unsigned int>(ResCorrected)"));
    EXPECT_TRUE(raises([&] { t.setResCorPos(Pt2D()); }, "_step == TemperatureCompensated"));
    t.setTempCompPos(Pt2D(5, 6));
    EXPECT_TRUE(raises([&] { t.setTempCompPos(Pt2D()); }, "_step == ImgLocalized"));
    EXPECT_TRUE(raises([&] { t.setUndistoPos(Pt2D()); }, "_step == ResCorrected"));
    t.setResCorPos(Pt2D(7, 8));
    EXPECT_TRUE(
        raises([&] { t.getUndistoPos(); },
               "static_cast<unsigned int>(_step) >= static_cast<unsigned int>(Undistorted)"));
    EXPECT_TRUE(raises([&] { t.setUnitPos(Pt2D()); }, "_step == Undistorted"));
    t.setUndistoPos(Pt2D(9, 10));
    EXPECT_TRUE(
        raises([&] { t.getUnitPos(); },
               "static_cast<unsigned int>(_step) >= static_cast<unsigned int>(Normalized)"));
    t.setUnitPos(Pt2D(11, 12));
    EXPECT_EQ(t.getStep(), Tgt2D::Normalized);
    // Positions of earlier stages stay readable after the last one has been set.
    EXPECT_EQ(t.getTempCompPos().u, 5);
    EXPECT_EQ(t.getUnitPos().v, 12);
    // A copy keeps every stage; setImgPos goes back to the first.
    Tgt2D copy = t;
    // This is the one setter that works from any step. It makes the later positions unreadable
    // again, as they belonged to the old image position.
    copy.setImgPos(Pt2D(0, 0), Pt2D(1, 1), Tgt2D::SubPixel);
    EXPECT_EQ(copy.getStep(), Tgt2D::ImgLocalized);
    EXPECT_EQ(t.getStep(), Tgt2D::Normalized);
    EXPECT_TRUE(raises(
        [&] { copy.getTempCompPos(); },
        "static_cast<unsigned int>(_step) >= static_cast<unsigned int>(TemperatureCompensated)"));
    const Vector v = Pt2D(1.5, -2).toVector();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 1.5);
    EXPECT_EQ(v[1], -2);
}

// The correction chain with its closed forms: temperature drift
// dT (A + B dT + C u + D v) taken off, linear residual fields added, the
// camera model's distortion added back, then unit coordinates.
TEST(Tgt2DLocalizer, CorrectionChainMatchesItsClosedForms)
{
    const Vector cam = camera(1200, 1180, 330, 250, 1e-3, -0.08, 0.02, 0.0, 1e-3, -2e-3);
    auto temp = boost::make_shared<ttool::CorrectTemperatureUV>();
    // The two leading values are 20, and at a temperature of 30 the difference dT is 10. The next
    // four are A, B, C and D for u, the last four the same for v.
    const double tp[10] = {20, 20, 0.01, 0.002, 1e-5, -2e-5, -0.02, 0.001, 3e-5, 1e-5};
    temp->setParams(Vector(tp, 10));
    temp->setTemperature(30);
    // Both correctors work in full-image coordinates. The origin is added to the target's position
    // before the coefficients or the mesh are applied, hence the + 16 and + 8 in the formulas
    // below.
    temp->setROIOrigin(16, 8);
    temp->enable(true);
    auto res = boost::make_shared<rc::ResidualCorrection>();
    // Each field is linear in u and v, so the expected value at any pixel can be written down
    // without regard to the spacing of the mesh.
    auto meshU = testsupport::fieldMesh(
        800, 600, 17, 13, [](double u, double v) { return 0.25 + 1e-3 * u - 5e-4 * v; });
    auto meshV = testsupport::fieldMesh(
        800, 600, 17, 13, [](double u, double v) { return -0.125 + 2e-4 * u + 1e-3 * v; });
    res->setParams(meshU, meshV);
    res->setROIOrigin(16, 8);
    res->enable(true);

    Tgt2DLocalizer loc;
    loc.setCamParams(cam);
    loc.setTemperatureCorrector(temp);
    loc.setResidualCorrector(res);
    for (Pt2D p : {Pt2D(100.25, 80.5), Pt2D(512.75, 300.125), Pt2D(700, 500)}) {
        Tgt2D t;
        t.setImgPos(p, Pt2D(5, 5), Tgt2D::Rough);
        loc.doTemperatureCompensation(t);
        const double uf = p.u + 16, vf = p.v + 8, dT = 10;
        // For the first point uf = 116.25 and vf = 88.5. The drift in u is 10 * (0.01 + 0.02 +
        // 0.0011625 - 0.00177) = 0.293925, so 100.25 becomes 99.956075.
        const double tu = p.u - dT * (tp[2] + tp[3] * dT + tp[4] * uf + tp[5] * vf);
        const double tv = p.v - dT * (tp[6] + tp[7] * dT + tp[8] * uf + tp[9] * vf);
        EXPECT_NEAR(t.getTempCompPos().u, tu, 1e-12);
        EXPECT_NEAR(t.getTempCompPos().v, tv, 1e-12);
        loc.doWarpMesh(t);
        // The field is evaluated at the temperature-corrected position, not at the measured one,
        // and is added where the drift was subtracted.
        const double ru = tu + 0.25 + 1e-3 * (tu + 16) - 5e-4 * (tv + 8);
        const double rv = tv - 0.125 + 2e-4 * (tu + 16) + 1e-3 * (tv + 8);
        EXPECT_NEAR(t.getResCorPos().u, ru, 1e-5);  // meshes hold floats
        EXPECT_NEAR(t.getResCorPos().v, rv, 1e-5);
        loc.undisto(t);
        // Starts from the localizer's own result and not from ru and rv; otherwise the float error
        // of the meshes would swamp the 1e-9 allowed below. Within the loop this name hides the
        // namespace rc.
        const Pt2D rc = t.getResCorPos();
        const double x = (rc.u - 330) / 1200, y = (rc.v - 250) / 1180, r2 = x * x + y * y;
        const double radial = -0.08 * r2 + 0.02 * r2 * r2;
        // The terms are the radial part, then p1 = 0.001 with r2 + 2 x², p2 = -0.002 with 2 x y,
        // and af = 0.001 with y. The af term appears in u alone.
        const double dx = radial * x + 1e-3 * (r2 + 2 * x * x) + 2 * -2e-3 * x * y + 1e-3 * y;
        const double dy = radial * y + -2e-3 * (r2 + 2 * y * y) + 2 * 1e-3 * x * y;
        EXPECT_NEAR(t.getUndistoPos().u, rc.u + 1200 * dx, 1e-9);
        EXPECT_NEAR(t.getUndistoPos().v, rc.v + 1180 * dy, 1e-9);
        loc.toUnit(t);
        // Normalising takes off the centre and divides by the scale. The af term does not come in
        // a second time.
        EXPECT_NEAR(t.getUnitPos().u, (t.getUndistoPos().u - 330) / 1200, 1e-15);
        EXPECT_NEAR(t.getUnitPos().v, (t.getUndistoPos().v - 250) / 1180, 1e-15);
        EXPECT_EQ(t.getStep(), Tgt2D::Normalized);
    }
}

TEST(Tgt2DLocalizer, MissingOrDisabledCorrectionsPassThePositionOn)
{
    auto disabled = boost::make_shared<ttool::CorrectTemperatureUV>();
    // If these parameters were applied, dT = 10 with A = 1 would move the target by 10 pixels. The
    // corrector is never enabled, so the position must come through exactly.
    const double tp[10] = {20, 20, 1, 0, 0, 0, 1, 0, 0, 0};
    disabled->setParams(Vector(tp, 10));
    disabled->setTemperature(30);
    // The opposite case: this corrector is enabled but has been given no meshes, and it too must
    // leave the position alone.
    auto noMeshes = boost::make_shared<rc::ResidualCorrection>();
    noMeshes->enable(true);
    for (bool withObjects : {false, true}) {
        Tgt2DLocalizer loc;
        if (withObjects) {
            loc.setTemperatureCorrector(disabled);
            loc.setResidualCorrector(noMeshes);
        }
        Tgt2D t;
        t.setImgPos(Pt2D(12.5, 7.25), Pt2D(4, 4), Tgt2D::Rough);
        loc.doTemperatureCompensation(t);
        loc.doWarpMesh(t);
        EXPECT_EQ(t.getTempCompPos().u, 12.5);
        EXPECT_EQ(t.getResCorPos().v, 7.25);
        EXPECT_EQ(t.getStep(), Tgt2D::ResCorrected);
        // Without camera parameters the last two stages refuse.
        EXPECT_TRUE(raises([&] { loc.undisto(t); }, "_vCamParams.size() == vis::CamSize"));
        EXPECT_TRUE(raises([&] { loc.toUnit(t); }, "_vCamParams.size() == vis::CamSize"));
        // A refused stage leaves the step where it was, so the target can go on once the
        // parameters are set.
        EXPECT_EQ(t.getStep(), Tgt2D::ResCorrected);
    }
    Tgt2DLocalizer loc;
    EXPECT_TRUE(raises([&] { loc.setCamParams(Vector(9)); }, "camParams.size() == vis::CamSize"));
    // A stage applied at the wrong step reports the accessor that refuses.
    loc.setCamParams(camera(1000, 1000, 0, 0, 0, 0, 0, 0, 0, 0));
    Tgt2D t;
    t.setImgPos(Pt2D(1, 1), Pt2D(4, 4), Tgt2D::Rough);
    // The refusal comes from reading the residual-corrected position, which does not exist yet,
    // before anything has been written to the target.
    EXPECT_TRUE(
        raises([&] { loc.undisto(t); },
               "static_cast<unsigned int>(_step) >= static_cast<unsigned int>(ResCorrected)"));
    loc.doTemperatureCompensation(t);
    EXPECT_TRUE(raises([&] { loc.doTemperatureCompensation(t); }, "_step == ImgLocalized"));
}

// A 16-bit image of area-integrated discs.
struct DiscImage {
    // Discs are gathered here in double precision over a background of 20. The image itself gets
    // them in render, which therefore has to follow the last call of disc.
    std::vector<double> values;
    IImage image;
    DiscImage(int w, int h)
        : values(static_cast<std::size_t>(w) * h, 20.0), image(ISize(w, h), IDataType::UShort)
    {
    }
    void disc(double cx, double cy, double r)
    {
        spotimages::addDisc(values, image.getWidth(), image.getHeight(), cx, cy, r, 2000.0);
    }
    void render() { spotimages::fill(image, values); }
};

TEST(Tgt2DLocalizer, DetectorModesAndBlurringFactor)
{
    Tgt2DLocalizer loc;
    EXPECT_TRUE(raises(
        [&] {
            Tgt2D t;
            t.setImgPos(Pt2D(1, 1), Pt2D(4, 4), Tgt2D::Rough);
            loc.doSubPixelLocalization(t);
        },
        "Set sub-pixel mode before use"));
    loc.setSubPixelMode(tgt::TanhDistSubPixel);
    // Choosing a mode creates the detector, and the localizer gives out a plain pointer to it.
    // Choosing the same mode again must keep the object, so the pointer stays good.
    tgt::SubPixelDetector* first = loc.getSubPixelDetector();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getBlurringFactor(), 3.0);
    loc.setSubPixelMode(tgt::TanhDistSubPixel);
    EXPECT_EQ(loc.getSubPixelDetector(), first);
    loc.setBlurringFactor(1.5);
    // A new factor reaches the detector that already exists and not just those created afterwards.
    EXPECT_EQ(first->getBlurringFactor(), 1.5);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(raises([&] { loc.setBlurringFactor(bad); },
                           "blurringFactor must be positive and finite"));
    // The refused values, NaN among them, have left the last good factor in place.
    EXPECT_EQ(loc.getBlurringFactor(), 1.5);
    // An unknown mode is stored and keeps the detector.
    loc.setSubPixelMode(static_cast<tgt::SubPixelMode>(7));
    EXPECT_EQ(loc.getSubPixelMode(), static_cast<tgt::SubPixelMode>(7));
    EXPECT_EQ(loc.getSubPixelDetector(), first);
    // Each newly chosen detector must take over the stored factor of 1.5 and not start from the
    // default of 3. The pointer first is not used from here on, since a change of mode may replace
    // the object.
    for (tgt::SubPixelMode m : {tgt::GaussSubPixel, tgt::AlsmSubPixel, tgt::GaussCannySubPixel}) {
        loc.setSubPixelMode(m);
        ASSERT_NE(loc.getSubPixelDetector(), nullptr);
        EXPECT_EQ(loc.getSubPixelDetector()->getBlurringFactor(), 1.5) << m;
    }
}

TEST(Tgt2DLocalizer, DiscsAreRefinedThroughTheChain)
{
    DiscImage d(160, 120);
    // Listed from top to bottom, because the targets are compared with the centres by index and
    // must be found in this order.
    const std::vector<Pt2D> centres = {
        {30.3, 25.7}, {80.55, 40.125}, {120.9, 90.45}, {50.0, 95.37}};
    for (const auto& c : centres) d.disc(c.u, c.v, 5.0);
    d.render();
    const Vector cam = camera(1000, 1000, 80, 60, 0, -0.1, 0, 0, 0, 0);
    Tgt2DLocalizer loc;
    loc.setCamParams(cam);
    loc.setSubPixelMode(tgt::TanhDistSubPixel);
    loc.setBlurringFactor(1.0);
    // Lies between the background of 20 and the discs at about 2000, so the partly covered edge
    // pixels above it still count as blob.
    loc.setIntensityThreshold(200);
    std::vector<Tgt2D> targets = detect(loc, d.image);
    ASSERT_EQ(targets.size(), centres.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Tgt2D& t = targets[i];
        // The fit also accepts a target that has already been compensated. It then puts it back to
        // the first step, which is why the compensation runs a second time below; without that
        // return the second call would be refused.
        loc.doTemperatureCompensation(t);
        ASSERT_TRUE(loc.doSubPixelLocalization(t)) << i;
        EXPECT_EQ(t.getStep(), Tgt2D::ImgLocalized);
        EXPECT_EQ(t.getLocalizationMode(), Tgt2D::SubPixel);
        EXPECT_NEAR(t.getImgPos().u, centres[i].u, 0.02) << i;
        EXPECT_NEAR(t.getImgPos().v, centres[i].v, 0.02) << i;
        loc.doTemperatureCompensation(t);
        loc.doWarpMesh(t);
        loc.undisto(t);
        loc.toUnit(t);
        double u = centres[i].u, v = centres[i].v;
        // For the first centre x = -0.0497 and y = -0.0343, so k is about -0.000365 and the
        // distortion moves u by about +0.018 pixel.
        const double x = (u - 80) / 1000, y = (v - 60) / 1000, k = -0.1 * (x * x + y * y);
        // Dividing by the scale of 1000 turns the 0.02 pixel allowed for the fit into unit
        // coordinates.
        EXPECT_NEAR(t.getUnitPos().u, (u + 1000 * k * x - 80) / 1000, 0.02 / 1000);
        EXPECT_NEAR(t.getUnitPos().v, (v + 1000 * k * y - 60) / 1000, 0.02 / 1000);
    }
}

TEST(Tgt2DLocalizer, FitThresholdsAreInclusiveAndARefusalLeavesTheTarget)
{
    DiscImage d(60, 60);
    d.disc(30.4, 29.8, 5.0);
    d.render();
    Tgt2DLocalizer loc;
    loc.setSubPixelMode(tgt::TanhDistSubPixel);
    loc.setBlurringFactor(1.0);
    loc.setIntensityThreshold(200);
    std::vector<Tgt2D> targets = detect(loc, d.image);
    ASSERT_EQ(targets.size(), 1u);
    Tgt2D t = targets[0];
    ASSERT_TRUE(loc.doSubPixelLocalization(t));
    tgt::SubPixelDetector* spd = loc.getSubPixelDetector();
    // The detector keeps the figures of its last fit. They are read here, right after the fit on
    // the copy, to set thresholds exactly at and just below them.
    const double rms = spd->getGreyLevelRMS();
    const Matrix cov = spd->getCenterCov();
    const double su = std::sqrt(cov.at(0, 0)), sv = std::sqrt(cov.at(1, 1));
    // The next double below the larger deviation, so at least one axis exceeds the limit by the
    // smallest possible amount.
    const double tight = std::nextafter(std::max(su, sv), 0.0);
    // The first row passes at equality, which works because a repeated fit on the same image gives
    // the same bits. The next two miss by one double in one threshold each. A NaN threshold
    // refuses, since no comparison with it is true.
    struct Case {
        double rms, std;
        bool accepted;
    } const cases[] = {{rms, std::max(su, sv), true},
                       {std::nextafter(rms, 0.0), 1.0, false},
                       {30.0, tight, false},
                       {std::numeric_limits<double>::quiet_NaN(), 1.0, false}};
    for (const auto& c : cases) {
        loc.setRMSThreshold(c.rms);
        loc.setStdThreshold(c.std);
        Tgt2D target = targets[0];
        // Moves the target one step on, so that the step tells the outcomes apart: an accepted fit
        // returns it to ImgLocalized, a refused one leaves it compensated with its rough position.
        loc.doTemperatureCompensation(target);
        EXPECT_EQ(loc.doSubPixelLocalization(target), c.accepted) << c.rms << " " << c.std;
        if (c.accepted) {
            EXPECT_EQ(target.getStep(), Tgt2D::ImgLocalized);
            EXPECT_EQ(target.getTgtSz().u, targets[0].getTgtSz().u);
        } else {
            EXPECT_EQ(target.getStep(), Tgt2D::TemperatureCompensated);
            EXPECT_EQ(target.getImgPos().u, targets[0].getImgPos().u);
            EXPECT_EQ(target.getLocalizationMode(), Tgt2D::Rough);
        }
    }
}

}  // namespace

namespace {

// The server runs the two cameras' localizers at once: they share nothing.
TEST(Tgt2DLocalizer, TwoLocalizersWorkAtTheSameTime)
{
    DiscImage images[2] = {DiscImage(160, 120), DiscImage(160, 120)};
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < 6; ++k) images[c].disc(20.3 + 22.1 * k + c, 30.7 + 9.3 * k, 4.5);
        images[c].render();
    }
    auto run = [&](int c, std::vector<Pt2D>& out) {
        Tgt2DLocalizer loc;
        loc.setCamParams(camera(1000, 1000, 80, 60, 0, -0.1, 0, 0, 0, 0));
        loc.setSubPixelMode(c == 0 ? tgt::TanhDistSubPixel : tgt::GaussSubPixel);
        loc.setIntensityThreshold(200);
        std::vector<Tgt2D> targets = detect(loc, images[c].image);
        for (Tgt2D& t : targets) {
            // The result is ignored because the target is at the first step either way: a refused
            // fit keeps the rough position, and the chain below runs on that.
            loc.doSubPixelLocalization(t);
            loc.doTemperatureCompensation(t);
            loc.doWarpMesh(t);
            loc.undisto(t);
            loc.toUnit(t);
            out.push_back(t.getUnitPos());
        }
    };
    std::vector<Pt2D> alone[2], together[2];
    // Runs one after the other give the reference values for the parallel run.
    run(0, alone[0]);
    run(1, alone[1]);
    // Each thread has its own localizer, image and output vector, and the two use different
    // detector modes. The results of the second thread may be read only after join.
    std::thread other([&] { run(1, together[1]); });
    run(0, together[0]);
    other.join();
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(together[c].size(), 6u);
        ASSERT_EQ(together[c].size(), alone[c].size());
        for (std::size_t i = 0; i < alone[c].size(); ++i) {
            // Exact equality, as the same computation on the same image must give identical bits;
            // a difference would point to state shared between the localizers.
            EXPECT_EQ(together[c][i].u, alone[c][i].u);
            EXPECT_EQ(together[c][i].v, alone[c][i].v);
        }
    }
}

}  // namespace
