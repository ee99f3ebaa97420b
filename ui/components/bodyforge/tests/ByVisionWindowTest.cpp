/*
 * Drives the by-vision window as its callers and an operator would: measured targets go in through
 * Update, picks and button calls change the body, and the results are read from the 3D scene, the
 * controls and the calls recorded by the fixture. Keys tie these together: a live target's key is
 * its index in the last update, a body target's is the live count plus its id, so a body target
 * changes key when the number of live targets changes. The flow is editing, sampling, a one-second
 * pause, a verdict, then hand-over or back to editing.
 */
#include <gtest/gtest.h>

#include <random>

#include "bodies/stiffset/Stiffset.h"

#include "testing/ScenePixels.h"
#include "ui/components/bodyforge/tests/WindowFixture.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace bodyforgetest {
namespace {

using ByVisionWindow = WindowTest;

// Four targets of a generic probe, far enough apart to never pair by mistake.
const std::vector<Vector>& probeTargets()
{
    static const std::vector<Vector> t{v3(0, 0, 1000), v3(80, 0, 1000), v3(10, 60, 1000), v3(30, 20, 1040)};
    return t;
}

// Builds a body of the first n probe targets from live measurements.
void buildBody(WindowTest& t, std::size_t n, BodyForgeByVisionWnd& wnd)
{
    std::vector<Vector> live(probeTargets().begin(), probeTargets().begin() + static_cast<long>(n));
    // Index k is picked from the full live set each round. A target already in the body is paired,
    // so its round adds nothing, which lets a later call extend an existing body.
    for (std::size_t k = 0; k < n; ++k) {
        wnd.Update(false, v3(0, 0, 0), v3(0, 0, 1), live, std::vector<unsigned short>(live.size(), 0));
        wnd.onTargetPicked(k);
        wnd.onAddButtonClicked();
    }
    (void)t;
}

TEST_F(ByVisionWindow, PairsALiveTargetBelowTwoButNotAtTwo)
{
    open(true);
    update({v3(0, 0, 1000)});
    pickAndAdd(0);
    ASSERT_EQ(wnd->creator().getNbTargets(), 1);
    const struct {
        double offset;
        bool paired;
    } cases[] = {{1.999, true}, {2.0, false}};
    // Both offsets are measured from the body target at x = 0: had the first case moved it to
    // 1.999, the second would be 0.001 away and pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        update({v3(c.offset, 0, 1000)});
        // A paired live target is drawn only as the body target (key 1 + id 0).
        EXPECT_EQ(wnd->_pView->entities().getEntity(0) == nullptr, c.paired);
        EXPECT_NE(dynamic_cast<GLSphere*>(wnd->_pView->entities().getEntity(1)), nullptr);
    }
}

TEST_F(ByVisionWindow, ProbeSelectsWithinItsRadiusAndABodyTargetWinsATie)
{
    open(true);
    update({v3(0, 0, 1000)});
    pickAndAdd(0);  // body target 0 at (0, 0, 1000)
    const Vector tip = v3(0, 50, 1000);
    const struct {
        const char* name;
        Vector live;
        int selected;  // key: 0 the live target, 2 the body target (live count 2)
    } cases[] = {
        {"live target nearer", v3(0, 50 + 40, 1000), 0},
        {"equal distances", v3(0, 100, 1000), 2},
        {"live beyond the radius, body within", v3(0, 151, 1000), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second live target lies on the body target and is paired, so it raises the live
        // count to 2 without being a candidate itself. From the tip the body target is 50 away,
        // the first live one 40, 50 and 101 in turn.
        updateWithProbe(tip, {c.live, v3(0, 0, 1000)});
        EXPECT_EQ(wnd->selectedKey(), c.selected);
        EXPECT_EQ(wnd->isAddAllowed(), c.selected == 0);
        EXPECT_EQ(wnd->isRemoveAllowed(), c.selected == 2);
    }
    // Nothing within the radius: the selection is kept.
    BodyForgeByVisionWnd::setProbeDistance(10.0);
    updateWithProbe(tip, {v3(0, 0, 1000)});
    // Same body target as before: its key went from 2 to 1 because one live target is left. It is
    // 50 from the tip, outside the radius of 10.
    EXPECT_EQ(wnd->selectedKey(), 1);
    // A live target paired with a body target is never chosen: the body target is.
    BodyForgeByVisionWnd::setProbeDistance(100.0);
    // The live target is 39 from the tip and the body target 40, but they are 1 apart and so
    // paired.
    updateWithProbe(v3(0, 0, 1040), {v3(0, 0, 1001)});
    EXPECT_EQ(wnd->selectedKey(), 1);
}

TEST_F(ByVisionWindow, SelectionFollowsSmallMovesAndClearsWhenLost)
{
    open(true);
    update({v3(0, 0, 1000)});
    wnd->onTargetPicked(0);
    EXPECT_TRUE(wnd->isAddAllowed());
    for (int step = 1; step <= 5; ++step) {
        // A stray in front shifts the followed target from index 0 to 1, so the selection must be
        // found again by position. Each step is 1.9 from the last place, below 2.0, though the
        // total reaches 9.5.
        update({v3(500, 0, 0), v3(1.9 * step, 0, 1000)});
        EXPECT_EQ(wnd->selectedKey(), 1) << step;
        EXPECT_NEAR(wnd->box(0)->getValue(), 1.9 * step, 1e-9);
    }
    // A jump of exactly 2.0 from 9.5 is too far, and the selection is dropped rather than passed
    // to the stray.
    update({v3(500, 0, 0), v3(1.9 * 5 + 2.0, 0, 1000)});
    EXPECT_EQ(wnd->selectedKey(), -1);
    EXPECT_FALSE(wnd->isAddAllowed());
    EXPECT_FALSE(enabled(6));
    EXPECT_FALSE(enabled(7));
}

// The operator's mouse in the live view: a double click on a free target
// adds it (the added ones then carry their "C<id>" labels, which the later
// picks pass through), a click on a body target selects it for removal.
TEST_F(ByVisionWindow, DoubleClicksInTheViewAddTargetsAndAClickSelectsABodyTarget)
{
    open(true);
    const std::vector<Vector> live{v3(-60, 0, 1000), v3(0, 0, 1000), v3(60, 0, 1000)};
    const auto pixelOf = [this](int key) {
        auto* sphere = dynamic_cast<GLSphere*>(wnd->_pView->entities().getEntity(key));
        double p[3] = {0, 0, 0};
        if (sphere) sphere->getPos(p[0], p[1], p[2]);
        EXPECT_NE(sphere, nullptr) << key;
        return testsupport::pixelInView(*wnd->_pView, p);
    };
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        update(live);
        input.doubleClick(wnd->_pView->getHWnd(), pixelOf(k));
        EXPECT_EQ(wnd->creator().getNbTargets(), k + 1);
    }
    update(live);
    ASSERT_NE(wnd->_pView->entities().getEntity(3 + 0 + 10000), nullptr);  // the label of body target 0
    ASSERT_NE(wnd->selectedKey(), 3 + 0);
    input.click(wnd->_pView->getHWnd(), pixelOf(3 + 0));
    EXPECT_EQ(wnd->selectedKey(), 3 + 0);
    EXPECT_EQ(wnd->list()->getCurSel(), 0);
    EXPECT_TRUE(enabled(7));
}

TEST_F(ByVisionWindow, ClassTwoTargetsAreNeverSelectedPairedOrAdded)
{
    open(true);
    update({v3(0, 0, 1000)}, {2});
    wnd->onTargetPicked(0);
    EXPECT_EQ(wnd->selectedKey(), -1);
    wnd->onAddButtonClicked();
    // Button 0 of the probe adds like the window's own button, and is refused in the same way.
    wnd->OnProbeButton(0);
    EXPECT_EQ(wnd->creator().getNbTargets(), 0);
    wnd->Update(true, v3(0, 0, 1000), v3(0, 0, 1), {v3(0, 0, 1000)}, {2});
    EXPECT_EQ(wnd->selectedKey(), -1);
    // Drawn dark red.
    unsigned char r = 0, g = 0, b = 0;
    wnd->_pView->entities().getEntity(0)->getColor(r, g, b);
    EXPECT_EQ(int(r), 192);
    EXPECT_EQ(int(g), 0);
}

TEST_F(ByVisionWindow, VisibilityCountsSightingsSinceCreation)
{
    open(true);
    update({v3(0, 0, 1000)});
    pickAndAdd(0);
    EXPECT_EQ(wnd->visibility().at(0), 100);
    const bool seen[] = {true, false, true, true};
    // 0.5 is within the pairing distance and counts as seen, 300 does not. With the sighting at
    // creation that makes 4 of 5, hence 80.
    for (const bool s : seen) update({s ? v3(0.5, 0, 1000) : v3(300, 0, 1000)});
    EXPECT_EQ(wnd->visibility().at(0), 80);
}

TEST_F(ByVisionWindow, ButtonsFollowTheSelectionAndTheTargetCount)
{
    open(true);
    EXPECT_FALSE(enabled(6));
    EXPECT_FALSE(enabled(7));
    EXPECT_FALSE(enabled(5));
    buildBody(*this, 2, *wnd);
    EXPECT_FALSE(enabled(5));
    buildBody(*this, 3, *wnd);  // the first two are already body targets
    EXPECT_EQ(wnd->creator().getNbTargets(), 3);
    EXPECT_TRUE(enabled(5));
    EXPECT_TRUE(enabled(7));
    EXPECT_FALSE(enabled(6));
    // The target just added, C2, is still selected, so it is the one removed.
    wnd->onRemoveButtonClicked();
    EXPECT_EQ(wnd->creator().getNbTargets(), 2);
    EXPECT_FALSE(enabled(5));
    // The list's entry at the deleted place (the last, C1) is selected; the
    // removed target's live partner is free again and may be added anew.
    EXPECT_EQ(wnd->selectedKey(), 3 + 1);
    EXPECT_EQ(wnd->list()->getCurSel(), 1);
    EXPECT_TRUE(enabled(7));
    ASSERT_NE(wnd->_pView->entities().getEntity(2), nullptr);
    wnd->onTargetPicked(2);
    EXPECT_TRUE(enabled(6));
    EXPECT_FALSE(enabled(7));
    wnd->OnProbeButton(0);
    EXPECT_EQ(wnd->creator().getNbTargets(), 3);
    // The new target gets id 3; id 2 is not given out again.
    EXPECT_EQ(listEntries(), (std::vector<std::string>{"C0", "C1", "C3"}));
}

TEST_F(ByVisionWindow, OkSamplesChecksAndHandsOverTheAveragedBody)
{
    open(true);
    buildBody(*this, 4, *wnd);
    wnd->OnProbeButton(1);
    EXPECT_TRUE(wnd->isSampling());
    EXPECT_TRUE(mainButtonsHidden());
    ASSERT_NE(wnd->progressBar(), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(wnd->progressBar()->m_hWnd));
    EXPECT_EQ(status(), bodyforge::text(17));

    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<Vector> sum(4, v3(0, 0, 0));
    for (int s = 0; s < 30; ++s) {
        std::vector<Vector> live;
        for (std::size_t k = 0; k < 4; ++k) {
            const Vector& p = probeTargets()[k];
            live.push_back(v3(p[0] + noise(rng), p[1] + noise(rng), p[2] + noise(rng)));
            // Summed before the swap below, while index k still stands for body target k.
            sum[k] += live.back();
        }
        // Measured in another order, with a stray target.
        std::swap(live[0], live[3]);
        live.push_back(v3(500, 500, 500));
        update(live);
        // The thirtieth sample ends the sampling and hides the bar, so its position is checked
        // only up to 29.
        if (s < 29) {
            EXPECT_EQ(wnd->progressBar()->GetPos(), s + 1);
        }
    }
    EXPECT_FALSE(wnd->isSampling());
    EXPECT_FALSE(win::IsWindowVisible(wnd->progressBar()->m_hWnd));
    EXPECT_EQ(status(), bodyforge::text(9));
    // The verdict waits a full second after the last sample: nothing is reported at 999 ms, and
    // the next millisecond brings it.
    advance(999);
    EXPECT_EQ(calls().statuses, (std::vector<int>{1}));
    advance(1);
    EXPECT_EQ(status(), bodyforge::text(10));
    EXPECT_TRUE(shown(10));
    EXPECT_EQ(calls().statuses, (std::vector<int>{1, 4}));
    wnd->OnProbeButton(1);
    EXPECT_EQ(calls().quits, 1);
    ASSERT_EQ(calls().created.size(), 1u);
    ASSERT_EQ(calls().created[0].size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(calls().created[0][k][c], sum[k][c] / 30, 1e-9);
    EXPECT_FALSE(win::IsWindowVisible(wnd->_hWnd));
    EXPECT_TRUE(win::IsWindow(wnd->_hWnd));
}

TEST_F(ByVisionWindow, AnInvalidVerdictReturnsToEditing)
{
    BodyForgeByVisionWnd::setNbSamples(2);
    open(true);
    const std::vector<Vector> line{v3(0, 0, 1000), v3(30, 0, 1000), v3(100, 0, 1000)};
    for (std::size_t k = 0; k < 3; ++k) {
        update(line);
        pickAndAdd(k);
    }
    wnd->OnProbeButton(1);
    update(line);
    update(line);
    advance(1000);
    EXPECT_EQ(status(), bodyforge::text(11));
    EXPECT_TRUE(shown(11));
    EXPECT_FALSE(shown(10));
    EXPECT_FALSE(wnd->isLive());
    // The same button that hands over a valid body leads back to editing here, and no body is
    // passed on.
    wnd->OnProbeButton(1);
    EXPECT_EQ(calls().statuses, (std::vector<int>{1, 4, 0}));
    EXPECT_TRUE(mainButtonsShown());
    EXPECT_FALSE(shown(11));
    EXPECT_TRUE(wnd->isLive());
    EXPECT_TRUE(calls().created.empty());
}

TEST_F(ByVisionWindow, ATargetMissingDuringSamplingPromptsRetryOrCancel)
{
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry);
        // Both rounds share the fixture, so the record is emptied or the second would also hold
        // the first round's statuses.
        calls() = Calls();
        open(true);
        buildBody(*this, 4, *wnd);
        wnd->OnProbeButton(1);
        update(probeTargets());
        // Targets 1 and 2 hidden: the prompt names the first.
        update({probeTargets()[0], probeTargets()[3]});
        EXPECT_FALSE(wnd->isSampling());
        EXPECT_EQ(status(), bodyforge::formatText(20, {1}));
        EXPECT_NE(status().find("C1"), std::string::npos);
        EXPECT_TRUE(shown(12));
        EXPECT_TRUE(shown(13));
        EXPECT_EQ(calls().statuses, (std::vector<int>{1, 3}));
        update(probeTargets());  // nothing happens at the prompt
        EXPECT_EQ(wnd->creator().getNbSamples(), 1);
        // Button 0 retries and button 2 cancels. A retry throws away the sample already taken and
        // starts the series from zero.
        wnd->OnProbeButton(retry ? 0 : 2);
        EXPECT_EQ(calls().statuses, (std::vector<int>{1, 3, retry ? 1 : 0}));
        EXPECT_FALSE(shown(12));
        EXPECT_FALSE(shown(13));
        EXPECT_EQ(wnd->isSampling(), retry);
        if (retry) {
            EXPECT_EQ(wnd->creator().getNbSamples(), 0);
            EXPECT_EQ(wnd->progressBar()->GetPos(), 0);
        } else {
            EXPECT_TRUE(mainButtonsShown());
            EXPECT_TRUE(wnd->isLive());
        }
        wnd.reset();
    }
}

TEST_F(ByVisionWindow, ALoadedTargetCountsAsPresentWhileHidden)
{
    BodyForgeByVisionWnd::setNbSamples(3);
    open(true);
    Rb::Stiffset body;
    body.insertTarget(2, 0, 0, 1000);
    body.insertTarget(5, 80, 0, 1000);
    body.insertTarget(6, 10, 60, 1000);
    wnd->setRB(body);
    // None of the three loaded targets is in sight, and yet sampling may start without the prompt
    // for a missing target.
    update({v3(500, 0, 0)});
    wnd->OnProbeButton(1);
    // Target 5 measured, the others hidden: they keep their loaded positions.
    for (int s = 0; s < 3; ++s) update({v3(80.5, 0, 1000)});
    EXPECT_FALSE(wnd->isSampling());
    EXPECT_EQ(calls().statuses, (std::vector<int>{1}));
    EXPECT_EQ(wnd->creator().getTargetPosition(5)[0], 80.5);
    EXPECT_EQ(wnd->creator().getTargetPosition(2)[2], 1000.0);
    advance(1000);
    EXPECT_EQ(calls().statuses, (std::vector<int>{1, 4}));
}

TEST_F(ByVisionWindow, ATooCloseTargetWarnsAndARefusalRestartsTheWarning)
{
    open(true);
    // The threshold is raised above the pairing distance of 2.0: a live target 5 away stays free
    // and can be picked, but adding it is refused.
    wnd->setConfusedTargetsDistanceThreshold(10.0);
    update({v3(0, 0, 1000)});
    pickAndAdd(0);
    update({v3(0, 0, 1000), v3(5, 0, 1000)});
    wnd->onTargetPicked(1);
    ASSERT_TRUE(wnd->isAddAllowed());
    wnd->onAddButtonClicked();
    EXPECT_EQ(status(), bodyforge::formatText(18, {0}));
    EXPECT_TRUE(mainButtonsHidden());
    advance(600);
    // This refusal at 600 ms starts the one-second wait anew. The warning is therefore still up at
    // 1200 and goes at 1600; without the restart it would have ended at 1000.
    wnd->OnProbeButton(0);  // still allowed while the buttons are hidden
    advance(600);
    EXPECT_TRUE(mainButtonsHidden());
    EXPECT_TRUE(calls().statuses.empty());
    advance(400);
    EXPECT_TRUE(mainButtonsShown());
    EXPECT_EQ(calls().statuses, (std::vector<int>{0}));
    EXPECT_EQ(status(), "");
    EXPECT_EQ(wnd->creator().getNbTargets(), 1);
}

TEST_F(ByVisionWindow, UpdatesWithShortClassListsOrInManualModeChangeNothing)
{
    open(true);
    update({v3(0, 0, 1000)});
    // Two targets with one class: the whole update is dropped, so the scene keeps the single
    // target of the one before.
    wnd->Update(false, v3(0, 0, 0), v3(0, 0, 1), {v3(0, 0, 1000), v3(50, 0, 1000)}, {0});
    EXPECT_NE(wnd->_pView->entities().getEntity(0), nullptr);
    EXPECT_EQ(wnd->_pView->entities().getEntity(1), nullptr);
    wnd.reset();
    open(false);
    update({v3(0, 0, 1000)});
    EXPECT_EQ(wnd->_pView->entities().getEntity(0), nullptr);
}

TEST_F(ByVisionWindow, TheCloseCommandActsAsCancel)
{
    open(true);
    win::SendMessage(wnd->_hWnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_EQ(calls().quits, 1);
    EXPECT_TRUE(win::IsWindow(wnd->_hWnd));
    EXPECT_FALSE(win::IsWindowVisible(wnd->_hWnd));
    EXPECT_TRUE(calls().created.empty());
}

TEST_F(ByVisionWindow, Screenshot)
{
    open(true);
    buildBody(*this, 3, *wnd);
    // Targets 0 and 1 are paired, C2 is out of sight and the third live target is free, so the
    // picture holds each kind; the tip is nearest to target 0, at 40.
    updateWithProbe(v3(0, -40, 1000), {probeTargets()[0], probeTargets()[1], v3(-60, 30, 1000)});
    const QImage shot = testsupport::grabWindow(wnd->_hWnd);
    // The 3D view is drawn by Mesa: a little room for its rasteriser.
    testsupport::expectMatchesReference(shot, "by-vision-window", {50, 16});
    EXPECT_FALSE(shot.isNull());
}

}  // namespace
}  // namespace bodyforgetest
