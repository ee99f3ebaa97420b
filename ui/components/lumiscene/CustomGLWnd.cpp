/*
 * Draws a 3D scene over a shaded background and finds which entity lies under a mouse click. Two
 * containers hold the entities: the reserved ones are drawn in a parallel projection of their own,
 * the others in the normal view. Picking draws the second group again in OpenGL's selection mode,
 * so reserved entities cannot be picked. A click or double click that hits a single selectable
 * entity is posted to the receiver window with the entity's number.
 */
#include "ui/components/lumiscene/CustomGLWnd.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/mfc/Windows.h"

CustomGLWnd::CustomGLWnd(win::HWND parent, unsigned int style, const win::RECT& rect,
                         bool showReferenceFrame)
    : GLWnd(parent, style, rect),
      _pEntities(new GLContainer),
      _pReservedEntities(new GLContainer),
      _bShowReferenceFrame(showReferenceFrame)
{
}

CustomGLWnd::~CustomGLWnd()
{
    // The entities' lists belong to this view's context.
    makeCurrent();
    _referenceFont.reset();
    delete _pReservedEntities;
    delete _pEntities;
}

void CustomGLWnd::setDefaultCamParams(double px, double py, double pz, double tx, double ty,
                                      double tz, double ux, double uy, double uz)
{
    // Stored only; the current camera does not move.
    _defaultCamera.setParams(px, py, pz, tx, ty, tz, ux, uy, uz);
}

void CustomGLWnd::getDefaultCamParams(double& px, double& py, double& pz, double& tx, double& ty,
                                      double& tz, double& ux, double& uy, double& uz) const
{
    _defaultCamera.getPos(px, py, pz);
    _defaultCamera.getTarget(tx, ty, tz);
    _defaultCamera.getUp(ux, uy, uz);
}

int CustomGLWnd::initGL()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Rows of image data may then have any length, without padding to four bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const GLfloat ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    // Lets glColor set the material, as lighting would otherwise ignore the entities' colours.
    glEnable(GL_COLOR_MATERIAL);
    glInitNames();
    if (_bShowReferenceFrame) createReferenceFrame();
    return 1;
}

void CustomGLWnd::onDrawInCamRef()
{
    drawBackground(144, 192, 192);
}

void CustomGLWnd::drawBackground(unsigned char red, unsigned char green, unsigned char blue)
{
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    glColor3ub(red, green, blue);
    // Depth 9999 is just inside the far plane of 10000 used for picking. The given colour is at
    // the bottom and blends into a fixed dark tone at the top.
    glVertex3f(-10000.0f, -10000.0f, -9999.0f);
    glVertex3f(10000.0f, -10000.0f, -9999.0f);
    glColor3ub(16, 32, 32);
    glVertex3f(10000.0f, 10000.0f, -9999.0f);
    glVertex3f(-10000.0f, 10000.0f, -9999.0f);
    glEnd();
    // Culling is switched on here whatever it was before; initGL does not enable it.
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
}

void CustomGLWnd::onDrawInWorldRef()
{
    win::RECT client;
    win::GetClientRect(_hWnd, &client);
    const int w = client.right - client.left;
    // The parallel view is 400 units wide and its height follows the window: 200 by 150 pixels
    // give a = 0.75 and -150 to 150. A width of zero falls back to 1.
    const double a = w > 0 ? double(client.bottom - client.top) / w : 1.0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-200, 200, -200 * a, 200 * a, 1, 500);
    glMatrixMode(GL_MODELVIEW);
    std::list<GLEntity*> reserved;
    _pReservedEntities->getListEntities(reserved);
    for (GLEntity* e : reserved) e->draw();
    glMatrixMode(GL_PROJECTION);
    // Restores the perspective, which the world entities drawn next need.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    drawWorldEntities();
}

void CustomGLWnd::onSize(unsigned int wParam, int lParam)
{
    GLWnd::onSize(wParam, lParam);
    updateReferenceFrameIfShown();
    invalidate();
}

void CustomGLWnd::drawWorldEntities()
{
    std::list<GLEntity*> all;
    _pEntities->getListEntities(all);
    for (GLEntity* e : all) e->draw();
}

void CustomGLWnd::updateSelection(int x, int y, int& pickedName)
{
    pickedName = -1;
    // Room for 16 records of four values. If more are hit, glRenderMode returns -1, the loop below
    // does not run and nothing is picked.
    GLuint buffer[64] = {};
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glSelectBuffer(64, buffer);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glLoadIdentity();
    // Narrows the view to 2 by 2 pixels around the pointer and must come before the perspective.
    // OpenGL counts y from the bottom, hence the subtraction.
    gluPickMatrix(x, viewport[3] - y, 2, 2, viewport);
    const int vh = viewport[3] - viewport[1];
    _fAspect = float(viewport[2] - viewport[0]) / float(vh > 0 ? vh : 1);
    gluPerspective(_fFovy, _fAspect, 1.0, 10000.0);
    glMatrixMode(GL_MODELVIEW);
    drawWorldEntities();
    const GLint hits = glRenderMode(GL_RENDER);
    int found = 0, name = -1;
    // Each record: name count, minimum depth, maximum depth, one name.
    for (GLint i = 0; i < hits && 4 * i + 3 < 64; ++i) {
        // Names are stored unsigned; the cast brings back negative entity numbers.
        const int hitName = static_cast<int>(buffer[4 * i + 3]);
        GLEntity* e = _pEntities->getEntity(hitName);
        if (e && e->isSelectionAllowed()) {
            name = hitName;
            ++found;
        }
    }
    // Two or more selectable hits are ambiguous and pick nothing; depth is not used to decide
    // between them.
    if (found == 1) pickedName = name;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void CustomGLWnd::onLButtonDown(unsigned int, int lParam)
{
    // With the mouse captured, the release arrives here even if the pointer has left the window.
    win::SetCapture(_hWnd);
    _nLastX = win::GET_X_LPARAM(lParam);
    _nLastY = win::GET_Y_LPARAM(lParam);
    _bDragged = false;
}

void CustomGLWnd::onLButtonUp(unsigned int, int lParam)
{
    win::ReleaseCapture();
    _nLastX = win::GET_X_LPARAM(lParam);
    _nLastY = win::GET_Y_LPARAM(lParam);
    if (!_bDragged) {
        int picked = -1;
        updateSelection(_nLastX, _nLastY, picked);
        // Posted, not sent, so the receiver acts after this handler has returned. The entity's
        // number travels in lParam.
        if (picked != -1 && _hReceiver) win::PostMessage(_hReceiver, 0x8001, 0, picked);
    }
    _bDragged = false;
}

void CustomGLWnd::onLButtonDblClick(unsigned int, int lParam)
{
    int picked = -1;
    updateSelection(win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam), picked);
    // Windows delivers a release before and after the double-click message, so the receiver can
    // get 0x8001 on either side of this one.
    if (picked != -1 && _hReceiver) win::PostMessage(_hReceiver, 0x8002, 0, picked);
}
