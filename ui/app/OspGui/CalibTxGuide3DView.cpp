/*
 * Draws a head and a scale bar with Direct3D and moves the camera around them, either on a timer
 * or by mouse. Construction sets up the device, the rest pose and the meshes; after that setStep
 * swaps the bar and startAnimation starts the timer whose WM_TIMER reaches animate through
 * msgProc. The manipulator and the animation move the same camera, and isTurning keeps the mouse
 * off it while a turn runs. A stop request is only noted at first; animate carries it out once the
 * current turn is complete.
 */
#include "ui/app/OspGui/CalibTxGuide3DView.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "platform/mfc/Windows.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/components/spaceview/XMesh.h"

namespace {

constexpr double kGuidePi = 3.14159265358979323846;
// The rest position lies on the circle that animate follows: a quarter turn gives cos 0 and sin 1,
// hence (0, -500, -1200).
const v3ddx::Vec3D kGuideRestPos(0, -500, -1200);
const v3ddx::Vec3D kGuideCentre(0, -500, 0);
const v3ddx::Vec3D kGuideDown(0, -1, 0);

// The id becomes the entity's name, the same number that showHead and showBar pass to remove. The
// mesh container is shared with _meshes, so swapping bars loads nothing again.
v3ddx::EntityPtr guideMeshEntity(int id, const boost::shared_ptr<v3ddx::D3DXMeshContainer>& container,
                            const v3ddx::Pose& pose)
{
    v3ddx::EntityPtr p(&v3ddx::XMesh::classXMesh);
    auto& mesh = static_cast<v3ddx::XMesh&>(p.entity());
    mesh.setName(id);
    mesh.useFileMaterials(true);
    mesh.setCullMode(v3ddx::Entity::CULL_CW);
    mesh.setFillMode(v3ddx::Entity::FILL_SOLID);
    mesh.setMeshContainer(container);
    mesh.allowSelection(false);
    mesh.setPose(pose);
    return p;
}

// m · v for the 3 x 3 block of a row-major matrix.
v3ddx::Vec3D guideApply(const double m[3][3], const v3ddx::Vec3D& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

}  // namespace

// The order matters: entries 0 to 3 belong to steps 1 to 4 (setStep takes step - 1) and showHead
// takes entry 4.
const char* const CalibTxGuide3DView::kMeshFiles[5] = {"body_x_sb.x", "body_y_sb.x", "body_z_down_sb.x",
                                                       "body_z_up_sb.x", "brevon.x"};

void CTG3DViewManipulator::onLButtonDown(v3ddx::Viewer* viewer, unsigned int keys, int x, int y)
{
    if (!_pView->isTurning()) SceneManipulator::onLButtonDown(viewer, keys, x, y);
}

void CTG3DViewManipulator::onLButtonUp(v3ddx::Viewer* viewer, unsigned int keys, int x, int y)
{
    if (!_pView->isTurning()) SceneManipulator::onLButtonUp(viewer, keys, x, y);
}

void CTG3DViewManipulator::onRButtonDown(v3ddx::Viewer*, unsigned int, int, int) { _pView->stopAnimation(false); }

void CTG3DViewManipulator::onMouseMove(v3ddx::Viewer* viewer, unsigned int keys, int x, int y)
{
    // A last coordinate of 0 counts as no drag begun, so the move is ignored.
    if (!viewer->doesWndExist() || _pView->isTurning() || !(keys & win::MK_LBUTTON) || _nLastX == 0 ||
        _nLastY == 0)
        return;
    const win::RECT client = viewer->getClientRect();
    // The width divides the mouse travel below, so an empty client area must leave here.
    if (client.right <= 0) return;
    float m[16];
    viewer->getCamTransfoMatrix(m);
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[i * 4 + j];
    const double dx = double(x - _nLastX) / client.right;
    v3ddx::Camera camera = viewer->getCamParams();
    const v3ddx::Vec3D pos = camera.getPos(), target = camera.getTarget();
    const double L = (target - pos).length();
    // For a nonzero distance L this is atan(4 dx): a move across a quarter of the width turns the
    // view by 45 degrees, and larger moves level off below 90.
    const double angle = std::atan2(4 * dx * L, L);
    // E: the rotation by the angle about y; R = r E r^-1 (r is a rotation).
    const double c = std::cos(angle), s = std::sin(angle);
    const double e[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
    double re[3][3] = {}, rot[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) re[i][j] += r[i][k] * e[k][j];
    // Reading r[j][k] takes r transposed, which for a rotation is its inverse.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) rot[i][j] += re[i][k] * r[j][k];
    // The target stays put and the distance to it is kept; the up vector turns with the position
    // so that the next move starts from a consistent camera.
    camera.setParams(target - guideApply(rot, target - pos), target, guideApply(rot, camera.getUp()));
    viewer->setCamParams(camera);
    viewer->invalidate();
    _nLastX = x;
    _nLastY = y;
}

CalibTxGuide3DView::CalibTxGuide3DView(win::HWND parent, unsigned int style, const win::RECT& rect,
                                       std::string meshDirectory)
    : Viewer(parent, style, rect, true, RIGHT_HANDED), _meshDirectory(std::move(meshDirectory))
{
    // Containers exist even for meshes that fail to load, so the entities are never given a null
    // one.
    for (auto& m : _meshes) m = boost::make_shared<v3ddx::D3DXMeshContainer>();
    initScene();
}

CalibTxGuide3DView::~CalibTxGuide3DView()
{
    // The timer goes while its window still exists, and the entities are cleared before the
    // containers they use are released.
    if (_timer && doesWndExist()) win::KillTimer(getHwnd(), kTimerId);
    entities().clear();
    for (auto& m : _meshes) m.reset();
}

void CalibTxGuide3DView::initScene()
{
    setManipulator(new CTG3DViewManipulator(this));
    win::ShowWindow(getHwnd(), win::SW_SHOWNORMAL);
    // This must precede the loading below, which creates the meshes on _pDevice.
    if (!initDirect3D()) throw KorvoError(__LINE__, "CalibTxGuide3DView", "initDirect3D()");
    setProjection(std::make_shared<v3ddx::PerspectiveProjection>(30, 10, 4000));
    restPose();
    displayReferenceFrame(true);
    for (int i = 0; i < 5; ++i) {
        const boost::filesystem::path file = boost::filesystem::path(_meshDirectory) / kMeshFiles[i];
        boost::system::error_code ec;
        if (!boost::filesystem::is_regular_file(file, ec)) {
            LOG4CPLUS_INFO(g_logger, "CalibTxGuide3DView: no mesh " << file.string());
            continue;
        }
        // A mesh that fails is logged and the loop goes on, so one bad file does not cost the
        // others.
        try {
            _meshes[i]->setFilename(file.string());
            _meshes[i]->create(_pDevice);
        } catch (const std::exception& e) {
            LOG4CPLUS_INFO(g_logger, "CalibTxGuide3DView: no mesh " << kMeshFiles[i] << " (" << e.what() << ")");
        }
    }
    showHead();
}

void CalibTxGuide3DView::restPose()
{
    v3ddx::Camera camera;
    camera.setParams(kGuideRestPos, kGuideCentre, kGuideDown);
    setCamParams(camera);
}

void CalibTxGuide3DView::refresh()
{
    invalidate();
    // Paints at once instead of waiting for the queue, where WM_PAINT comes after other messages.
    win::UpdateWindow(getHwnd());
}

void CalibTxGuide3DView::showHead()
{
    entities().remove(headId);
    v3ddx::Pose pose;
    pose.lookAt(v3ddx::Vec3D(0, -400, -1500), v3ddx::Vec3D(0, -400, 0), v3ddx::Vec3D(0, 1, 0));
    entities().insert(guideMeshEntity(headId, _meshes[4], pose));
    invalidate();
}

void CalibTxGuide3DView::showBar(const boost::shared_ptr<v3ddx::D3DXMeshContainer>& mesh)
{
    entities().remove(barId);
    v3ddx::Pose pose;
    pose.fromEuler(v3ddx::Vec3D(kGuidePi, 0, kGuidePi / 2));
    // A uniform scale of 1 / 0.0014 in homogeneous coordinates.
    pose(3, 3) = 0.0014;
    entities().insert(guideMeshEntity(barId, mesh, pose));
    invalidate();
}

void CalibTxGuide3DView::setStep(int step)
{
    // Any value is recorded, but one outside 0 to 4 leaves the displayed bar as it is. Step 3, for
    // example, shows _meshes[2].
    _nStep = step;
    if (step == 0) {
        entities().remove(barId);
        invalidate();
    } else if (step > 0 && step < 5) {
        showBar(_meshes[step - 1]);
    }
}

void CalibTxGuide3DView::startAnimation(double period)
{
    _bStopRequest = false;
    _nTurns = 0;
    _chrono.start();
    _period = period;
    // The flag must be set before animate, which otherwise returns at once; calling it here draws
    // the first frame without waiting for the timer.
    _bTurning = true;
    animate();
    _timer = win::SetTimer(getHwnd(), kTimerId, kTimerMs);
}

void CalibTxGuide3DView::stopAnimation(bool now)
{
    if (!now) {
        _bStopRequest = true;
        return;
    }
    _chrono.stop();
    if (_timer) win::KillTimer(getHwnd(), kTimerId);
    _timer = 0;
    _bTurning = false;
}

void CalibTxGuide3DView::animate()
{
    if (!_bTurning) return;
    const double t = _chrono.elapsed();
    // Whole turns so far. With a period of 5000 and t = 12500, n is 2 and the angle below is half
    // a turn, which puts the camera at (1200, -500, 0).
    const auto n = static_cast<unsigned int>(t * (1.0 / _period));
    // The request counts only when a new turn has begun since the last frame, so the camera never
    // jumps to rest in mid-turn.
    if (n > _nTurns && _bStopRequest) {
        restPose();
        const v3ddx::Vec3D p = _camera.getPos();
        _light.Position = D3DVECTOR{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
        if (_pDevice) _pDevice->SetLight(0, &_light);
        refresh();
        // Clears _bTurning, which gives the left drag back to the manipulator.
        stopAnimation(true);
        _bStopRequest = false;
        return;
    }
    const double a = 2 * kGuidePi * (t - n * _period) / _period;
    v3ddx::Camera camera;
    camera.setParams(v3ddx::Vec3D(-1200 * std::cos(a), -500, -1200 * std::sin(a)), kGuideCentre, kGuideDown);
    setCamParams(camera);
    refresh();
    _nTurns = n;
}

long CalibTxGuide3DView::msgProc(unsigned int message, unsigned int wParam, long lParam)
{
    if (message == win::WM_TIMER) {
        animate();
        return static_cast<long>(win::DefWindowProc(getHwnd(), message, wParam, lParam));
    }
    return Viewer::msgProc(message, wParam, lParam);
}
