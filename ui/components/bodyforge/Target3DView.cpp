/*
 * Draws targets and the measuring probe as spheres and a cylinder, and places the camera. Callers
 * fill the scene anew for each state: the target methods clear it first, so a probe has to be
 * added after them. Each sphere's centre is also noted in _drawnPositions, from which viewAll
 * works out a camera position that shows them all. The popup menu sends its choices back as
 * commands, and BodyForge3DView adds body targets with labels and fading colours.
 */
#include "ui/components/bodyforge/Target3DView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "library/processing/math/Euler.h"
#include "platform/mfc/Windows.h"
#include "ui/components/bodyforge/BodyForgeLibrary.h"
#include "ui/components/lumiscene/GL3DFont.h"
#include "ui/components/lumiscene/GLCylinder.h"
#include "ui/components/lumiscene/GLSphere.h"
#include "ui/components/lumiscene/GLString.h"

namespace {

const int kColors[13][3] = {
    {144, 192, 192}, {230, 0, 0},   {255, 255, 255}, {0, 255, 0},     {230, 255, 0},
    {0, 255, 255},   {255, 150, 0}, {240, 225, 90},  {192, 0, 0},     {200, 100, 220},
    {0, 0, 255},     {216, 16, 16}, {192, 192, 192},
};

// Names for objects that are not targets. A target's sphere is named by its map key, which is how
// a pick finds its way back to the target.
constexpr int kTipName = -1;
constexpr int kShaftName = -2;
constexpr int kHighlightName = 65535;

}  // namespace

void lookupTargetColor(int index, int& red, int& green, int& blue)
{
    // An index outside the table leaves the three colours as they were, so callers set them
    // beforehand.
    if (index < 0 || index >= 13) return;
    red = kColors[index][0];
    green = kColors[index][1];
    blue = kColors[index][2];
}

Target3DView::Target3DView(win::HWND parent, unsigned int style, const win::RECT& rect)
    : CustomGLWnd(parent, style, rect, true), _labelFont(std::make_shared<GL3DFont>())
{
    _labelFont->setName("Verdana");
    _labelFont->create();
}

Target3DView::~Target3DView()
{
    if (_hMenu) win::DestroyMenu(_hMenu);
}

void Target3DView::setProbeGeom(double tipRadius, double shaftRadius, double shaftLength)
{
    _fTipRadius = tipRadius;
    _fShaftRadius = shaftRadius;
    _fShaftLength = shaftLength;
}

void Target3DView::getProbeGeom(double& tipRadius, double& shaftRadius, double& shaftLength) const
{
    tipRadius = _fTipRadius;
    shaftRadius = _fShaftRadius;
    shaftLength = _fShaftLength;
}

void Target3DView::clearScene()
{
    // Scene and positions are cleared together; otherwise viewAll would still fit targets that are
    // no longer drawn.
    entities().clear();
    _drawnPositions.clear();
}

void Target3DView::setTransfoFromCam0ToCam1(const Vector& transform)
{
    _cam0ToCam1 = MatrixTH(Euler(transform[0], transform[1], transform[2]), transform(3, 3));
}

void Target3DView::popOn(const double* point)
{
    _bHighlightShown = true;
    // The three coordinates are copied because setTargetsColored draws the highlight again after
    // clearing the scene.
    std::copy(point, point + 3, _highlight);
    addPopSphere();
}

void Target3DView::drawSphere(unsigned int key, const Vector& p, int red, int green, int blue)
{
    GLEntityPtr handle = newSphere(_fTargetsRadius);
    auto* sphere = static_cast<GLSphere*>(handle.entity());
    sphere->setPos(p[0], p[1], p[2]);
    sphere->setName(static_cast<int>(key));
    sphere->setColor(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                     static_cast<unsigned char>(blue));
    entities().insert(handle);
    _drawnPositions.push_back(p);
}

// Keeps one prototype sphere per radius and hands out copies, so that spheres of equal size can
// share the prototype's compiled list. The radius is compared exactly.
GLEntityPtr Target3DView::newSphere(double radius)
{
    std::unique_ptr<GLEntityPtr>& prototype = _spherePrototypes[radius];
    if (!prototype) {
        prototype = std::make_unique<GLEntityPtr>(&GLSphere::classGLSphere);
        auto* sphere = static_cast<GLSphere*>(prototype->entity());
        sphere->setPolygonMode(GLEntity::FILLED);
        sphere->setRadius(radius);
        // Without the view's context each copy compiles its own list.
        if (makeCurrent()) sphere->create();
    }
    GLEntityPtr copy(*prototype->entity());
    copy->setPolygonMode(GLEntity::FILLED);
    return copy;
}

void Target3DView::addPopSphere()
{
    if (!_bHighlightShown) return;
    int r = 0, g = 0, b = 0;
    lookupTargetColor(10, r, g, b);
    drawSphere(kHighlightName, Vector(_highlight, 3), r, g, b);
}

// Here the second member of an entry is the class that picks the colour, not a partner as in
// setTargets.
void Target3DView::setTargetsColored(const TargetMap& targets, unsigned int limit, int selectedKey)
{
    clearScene();
    const Vector highlight(_highlight, 3);
    for (const auto& entry : targets) {
        // Draws only keys below `limit`.
        if (entry.first >= limit) continue;
        const Vector& p = entry.second.first;
        // A target closer than 1.0 to the highlight is left out, as the highlight sphere is drawn
        // in its place at the end.
        if (_bHighlightShown && (highlight - p).length() < 1.0) continue;
        int cls = entry.second.second;
        if (cls < 0 || cls > 2) cls = 0;
        const bool selected = static_cast<int>(entry.first) == selectedKey;
        // Rows of kColors by class: a target of class 1 takes row 6, or row 7 when selected.
        // Unknown classes have become 0 above.
        static const int normal[3] = {2, 6, 8}, chosen[3] = {4, 7, 9};
        int r = 0, g = 0, b = 0;
        lookupTargetColor(selected ? chosen[cls] : normal[cls], r, g, b);
        drawSphere(entry.first, p, r, g, b);
    }
    addPopSphere();
}

void Target3DView::setProbeTip(const Vector& tip, const Vector& direction, double distance)
{
    // The direction can have any length except 0.
    const Vector u = direction / direction.length();
    int r = 0, g = 0, b = 0;

    GLEntityPtr tipHandle = newSphere(_fTipRadius);
    auto* sphere = static_cast<GLSphere*>(tipHandle.entity());
    sphere->setPos(tip[0], tip[1], tip[2]);
    sphere->setName(kTipName);
    lookupTargetColor(11, r, g, b);
    sphere->setColor(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b));
    entities().insert(tipHandle);
    // Only the tip counts for viewAll; the shaft may reach out of the picture.
    _drawnPositions.push_back(tip);

    // The shaft's rim meets the tip sphere at o from its centre; a shaft wider
    // than the tip starts at the centre.
    const double o =
        _fShaftRadius <= _fTipRadius ? _fTipRadius * std::sin(std::acos(_fShaftRadius / _fTipRadius)) : 0.0;
    // With tip radius 5 and shaft radius 3 the offset is 5 * sin(acos(0.6)) = 4, so the shaft
    // begins 4 behind the tip's centre and runs on against `u`.
    const Vector base = tip - u * o;
    GLEntityPtr shaftHandle(&GLCylinder::classGLCylinder);
    auto* shaft = static_cast<GLCylinder*>(shaftHandle.entity());
    shaft->setName(kShaftName);
    shaft->setRadius(_fShaftRadius);
    shaft->setPos(base[0], base[1], base[2]);
    shaft->setHeight(_fShaftLength);
    shaft->setDir(-u[0], -u[1], -u[2]);
    lookupTargetColor(12, r, g, b);
    shaft->setColor(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b));
    entities().insert(shaftHandle);

    if (_bCameraFollowsProbe) {
        Vector c, t, up;
        getCamParams(c, t, up);
        // Keeps the current viewing direction and only moves the camera, so that it looks at the
        // tip from `distance`. A tip at the origin seen along (0, 0, -1) from 400 puts the camera
        // at (0, 0, 400). The move is made without a transition, as it repeats with each new tip.
        const Vector w = (t - c) / (t - c).length();
        setCamParams(tip - w * distance, tip, up, false);
    }
}

void Target3DView::onDrawInCamRef()
{
    // While a flash is running the background takes the second colour of the table, and each
    // drawing uses up one count.
    int lower = 0;
    if (_nFlashCount > 0) {
        lower = 1;
        --_nFlashCount;
    }
    drawBackground(static_cast<unsigned char>(kColors[lower][0]), static_cast<unsigned char>(kColors[lower][1]),
                   static_cast<unsigned char>(kColors[lower][2]));
}

void Target3DView::onRButtonDown(unsigned int, int)
{
    displayPopupMenu();
}

void Target3DView::displayPopupMenu()
{
    using namespace win;
    HMENU planes = CreatePopupMenu();
    // Pairs of command and text id. Commands 1 to 8 are a projection plane plus 1, as onCommand
    // expects; 6 is not offered.
    const unsigned items[][2] = {{1, 23}, {2, 24}, {3, 25}, {4, 26}, {5, 27}, {7, 28}, {8, 29}};
    for (const auto& item : items) AppendMenu(planes, MF_STRING, item[0], bodyforge::text(item[1]).c_str());
    _hMenu = CreatePopupMenu();
    AppendMenu(_hMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(planes), bodyforge::text(0).c_str());
    AppendMenu(_hMenu, MF_STRING, 11, bodyforge::text(34).c_str());
    if (_bFollowAllowed) {
        AppendMenu(_hMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(_hMenu, MF_STRING | (_bCameraFollowsProbe ? MF_CHECKED : MF_UNCHECKED), 10,
                   bodyforge::text(2).c_str());
    }
    POINT pt{0, 0};
    GetCursorPos(&pt);
    // Waits until the menu is closed; the choice reaches onCommand as a message to this window.
    TrackPopupMenu(_hMenu, 0, pt.x, pt.y, 0, _hWnd, nullptr);
    // Destroying the menu also destroys the submenu attached to it. The handle is then reset so
    // that the destructor does not destroy it again.
    DestroyMenu(_hMenu);
    _hMenu = nullptr;
}

void Target3DView::onCommand(unsigned int wParam, int)
{
    // The low word holds the command id.
    const unsigned id = wParam & 0xFFFF;
    if (id >= 1 && id <= 8) {
        setProjectionPlane(static_cast<ProjPlane>(id - 1));
        viewAll();
    } else if (id == 9) {
        activateSmoothTransition(!isSmoothTransitionActive());
    } else if (id == 10) {
        _bCameraFollowsProbe = !_bCameraFollowsProbe;
    } else if (id == 11) {
        viewAll();
    }
}

// Moves the camera along its present viewing direction until each drawn sphere fits the picture,
// looking at the middle of their bounding box.
void Target3DView::viewAll()
{
    // Without a drawn position there is no box to fit, and the camera stays.
    if (_drawnPositions.empty()) return;
    Vector c, t, up;
    getCamParams(c, t, up);
    // `d` points from the target to the camera, `u` up and `s` sideways. Measuring the positions
    // along these axes gives depth, height and width as the camera sees them.
    const Vector d = (c - t) / (c - t).length();
    const Vector u = up / up.length();
    const Vector s = u.cross(d);

    Vector lo, hi;
    lo.initVector(_drawnPositions.front());
    hi.initVector(_drawnPositions.front());
    for (const Vector& p : _drawnPositions)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    const Vector m = (lo + hi) * 0.5;

    float fovy = 45.0f, aspect = 1.0f;
    getPerspectiveRatios(fovy, aspect);
    const double pi = std::acos(-1.0);
    // The cotangent of half the field of view: multiplied by a half extent it gives the distance
    // at which this extent just fits. 45 degrees give 2.414.
    const double kY = 1.0 / std::tan(pi * fovy / 360.0);
    // A horizontal field below 1 degree counts as 1 degree.
    const double psi = std::max(1.0, std::trunc(double(fovy) * double(aspect)) - 6.0);
    const double kX = 1.0 / std::tan(pi * psi / 360.0);

    double e = -10000.0;
    for (const Vector& p : _drawnPositions) {
        const Vector q = p - m;
        const double grow = 2.0 * _fTargetsRadius;
        // Each position asks for its depth towards the camera plus the larger of the two fitting
        // distances, widened by a sphere's diameter as margin. With a radius of 5, fovy 45 and
        // aspect 1, a position at depth 10, height 50 and width 30 needs 10 + max(60 * 2.414, 40 *
        // 2.824), about 154.9. The largest demand decides.
        e = std::max(e, q.dot(d) + std::max((grow + std::fabs(q.dot(u))) * kY, (grow + std::fabs(q.dot(s))) * kX));
    }
    const Vector pos = m + d * e;
    setCamParams(pos, m, u, isSmoothTransitionActive());
    // The fitted view also becomes the default camera.
    setDefaultCamParams(pos[0], pos[1], pos[2], m[0], m[1], m[2], u[0], u[1], u[2]);
}

BodyForge3DView::BodyForge3DView(win::HWND parent, unsigned int style, const win::RECT& rect)
    : Target3DView(parent, style, rect)
{
}

BodyForge3DView::~BodyForge3DView() = default;

// Draws the maps that the window keeps: keys below liveCount are live targets, the others body
// targets whose id is the key minus liveCount.
void BodyForge3DView::setTargets(const TargetMap& targets, unsigned int liveCount, int selectedKey,
                                 const std::vector<unsigned short>& classes, const std::map<int, int>& visibility)
{
    clearScene();
    for (const auto& entry : targets) {
        const unsigned int key = entry.first;
        const Vector& p = entry.second.first;
        const bool body = key >= liveCount;
        // A live target paired with a body target is not drawn, since the body target already
        // stands at that place.
        if (!body && entry.second.second != -1) continue;
        const bool selected = static_cast<int>(key) == selectedKey;
        int r = 0, g = 0, b = 0;
        if (body) {
            lookupTargetColor(selected ? 5 : 3, r, g, b);
            // A body target without a visibility entry keeps its full colour.
            const auto v = visibility.find(static_cast<int>(key - liveCount));
            if (v != visibility.end()) {
                const double ratio = v->second / 100.0;
                // Up to 50 percent visibility the colour is at its darkest, a fiftieth of its
                // value, and from there it rises evenly to the full colour at 100. At 75 percent f
                // is 0.5, and a green of 255 becomes 127.5 + 0.5 * 5 = 130.
                const double f = ratio < 0.5 ? 0.0 : (ratio - 0.5) / 0.5;
                auto fade = [f](int c) { return static_cast<int>(c * f + (1.0 - f) * static_cast<int>(c / 50)); };
                r = fade(r);
                g = fade(g);
                b = fade(b);
            }
        } else {
            // A missing or unknown class is drawn as class 0.
            int cls = key < classes.size() ? classes[key] : 0;
            if (cls < 0 || cls > 2) cls = 0;
            static const int byClass[3] = {2, 6, 8};
            lookupTargetColor(selected ? 4 : byClass[cls], r, g, b);
        }
        drawSphere(key, p, r, g, b);
        if (body) {
            GLEntityPtr handle(&GLString::classGLString);
            auto* label = static_cast<GLString*>(handle.entity());
            label->useFont(_labelFont);
            label->setText("C" + std::to_string(key - liveCount));
            // The label must not catch the picks meant for its sphere.
            label->allowSelection(false);
            label->setSize(10.0);
            label->setColor(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                            static_cast<unsigned char>(b));
            label->setAlignment(GLString::CENTER);
            // Half a radius above the top of the sphere, along the y axis.
            label->setPos(p[0], p[1] + 1.5 * getTargetsRadius(), p[2]);
            // Shifted by 10000 so that the label does not share the name of its own sphere.
            label->setName(static_cast<int>(key + 10000));
            entities().insert(handle);
        }
    }
}
