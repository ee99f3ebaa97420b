// One frame of a scene view (drawGLScene and SwapBuffers) at 800 x 600: 500
// spheres (copies of one, so one display list), 20 text labels and the
// reference frame. Reference: a hand-written loop in the same context that
// calls one compiled gluSphere list per sphere with the same transforms,
// draws the same 20 labels through the same glyph lists, and reads the frame
// back with the same SwapBuffers. Goal: at most 1.2 times the reference.
//
// GLRectangle::updateTexture of a 1280 x 1024 grey image, against a plain
// 256-entry lookup loop followed by glTexSubImage2D into a texture of the
// same size. Goal: at most 1.2 times the reference. Both end with glFinish.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGoal.h"
#include "bench/BenchSmoke.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "platform/pixops/IImage.h"
#include "ui/components/lumiscene/CustomGLWnd.h"
#include "ui/components/lumiscene/GL3DFont.h"
#include "ui/components/lumiscene/GLRectangle.h"
#include "ui/components/lumiscene/GLSphere.h"
#include "ui/components/lumiscene/GLString.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSpheresX = 25;
// Together with kSpheresX this gives the 500 spheres of the frame, laid out row by row. There must
// be at least kLabels rows, since each label takes its place from a row of its own.
constexpr int kSpheresY = 20;
constexpr int kLabels = 20;
constexpr double kRadius = 15;
constexpr double kDepth = 2000;
constexpr double kLabelSize = 20;
constexpr int kImageWidth = 1280;
constexpr int kImageHeight = 1024;

win::LRESULT parentProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// A top-level window holding the view.
struct ParentWindow {
    // Stays null until the constructor body has registered the class, which CreateWindowEx looks
    // up by name.
    win::HWND hwnd = nullptr;
    ParentWindow()
    {
        win::WNDCLASSEX cls;
        cls.lpfnWndProc = &parentProc;
        cls.lpszClassName = "LumisceneBenchParent";
        win::RegisterClassEx(&cls);
        hwnd = win::CreateWindowEx(0, "LumisceneBenchParent", "Bench", win::WS_POPUP | win::WS_VISIBLE, 0,
                                   0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    }
    ~ParentWindow()
    {
        // The window goes before its class, because a class cannot be unregistered while one of
        // its windows exists. The check covers a window that is already gone.
        if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
        win::UnregisterClass("LumisceneBenchParent", nullptr);
    }
};

// The view, with one frame on demand.
class BenchView : public CustomGLWnd {
public:
    using CustomGLWnd::CustomGLWnd;
    // Makes the context current itself, so a caller needs no preparation, and ends with the same
    // swap as the hand-written loop, so that both sides pay for it.
    void frame()
    {
        makeCurrent();
        drawGLScene();
        win::SwapBuffers(getDC());
    }
};

// Centre and colour of one sphere. The view's entities and the hand-written loop both read these,
// which keeps the two scenes equal.
struct SpherePlace {
    double x, y, z;
    unsigned char r, g, b;
};

std::vector<SpherePlace> spherePlaces()
{
    std::vector<SpherePlace> places;
    // The centres run from -600 to 600 in x and from -475 to 475 in y, with z cycling through 2000
    // to 2018. The colour terms peak at 232, 231 and 200 and fall no lower than 40, 60 and 104, so
    // no cast wraps; a larger grid would need other factors.
    for (int j = 0; j < kSpheresY; ++j)
        for (int i = 0; i < kSpheresX; ++i)
            places.push_back({-600.0 + 50 * i, -475.0 + 50 * j, kDepth + 3 * ((i + j) % 7),
                              static_cast<unsigned char>(40 + 8 * i), static_cast<unsigned char>(60 + 9 * j),
                              static_cast<unsigned char>(200 - 4 * i)});
    return places;
}

std::string labelText(int i)
{
    return "Target " + std::to_string(100 + i);
}

// The view with its spheres and labels, built once for both benchmarks.
struct Scene {
    // Declared first, so the parent window exists before the constructor creates the view in it,
    // and is destroyed only after the destructor body has destroyed the view's window.
    ParentWindow parent;
    BenchView* view = nullptr;
    std::shared_ptr<GL3DFont> font = std::make_shared<GL3DFont>();
    std::vector<SpherePlace> places = spherePlaces();

    Scene()
    {
        win::RECT rect{0, 0, kWidth, kHeight};
        view = new BenchView(parent.hwnd, win::WS_CHILD | win::WS_VISIBLE, rect, true);
        view->init();
        mfc::processGuiEvents();
        GLEntityPtr prototype(&GLSphere::classGLSphere);
        // The radius has to be set before create() compiles the list, since every copy draws that
        // same list.
        static_cast<GLSphere*>(prototype.entity())->setRadius(kRadius);
        view->makeCurrent();
        prototype->create();  // copies of a compiled sphere share its list
        int name = 1;
        for (const SpherePlace& p : places) {
            GLEntityPtr copy(*prototype.entity());
            static_cast<GLSphere*>(copy.entity())->setPos(p.x, p.y, p.z);
            copy->setColor(p.r, p.g, p.b);
            // The counter runs on into the labels: spheres are named 1 to 500 and labels 501 to
            // 520, so no name occurs twice.
            copy->setName(name++);
            view->entities().insert(copy);
        }
        view->makeCurrent();
        // Creating the font makes display lists, so the context must be current here. The
        // hand-written loop draws from these same lists.
        font->create();
        for (int i = 0; i < kLabels; ++i) {
            GLEntityPtr label(&GLString::classGLString);
            auto* s = static_cast<GLString*>(label.entity());
            // Picks column 3 of row i: i = 0 gives place 3 and i = 19 gives place 478 of 500. The
            // 25 is the row length and has to follow kSpheresX; the reference loop uses the same
            // index.
            const SpherePlace& p = places[static_cast<std::size_t>(i) * 25 + 3];
            s->useFont(font);
            s->setText(labelText(i));
            // Two radii up from the centre, which is 15 units clear of the sphere's top.
            s->setPos(p.x, p.y + 2 * kRadius, p.z);
            s->setSize(kLabelSize);
            s->setColor(255, 255, 0);
            s->setName(name++);
            view->entities().insert(label);
        }
        view->frame();  // compiles the lists
    }
    ~Scene()
    {
        // The entities are released while the view's window still exists; the font and the parent
        // window follow as members.
        view->entities().clear();
        win::DestroyWindow(view->getHWnd());
    }
};

// One view for the whole run, released before the GUI layer goes.
std::unique_ptr<Scene> g_scene;

// Built by whichever benchmark asks first, outside its timed loop, and then kept, as the library
// may call a benchmark function several times. It creates windows, so main must have made the
// QApplication before.
Scene& scene()
{
    if (!g_scene) g_scene = std::make_unique<Scene>();
    return *g_scene;
}

void BM_LumisceneFrame(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) s.view->frame();
    // Read after the loop, so it costs no measured time. It shows whether the sphere copies still
    // share one list, as a list for each would put the count above 500.
    state.counters["lists"] = static_cast<double>(GLEntity::displayListCount());
}
BENCHMARK(BM_LumisceneFrame)->Unit(benchmark::kMillisecond);

// The labels as a viewer-facing text is drawn: at the eye-space position,
// unrotated, scaled by the size; centred by the glyph advances.
void drawLabel(const GL3DFont& font, const std::string& text, double x, double y, double z)
{
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // OpenGL stores the matrix by columns, so m[12] to m[14] hold the translation. With the loop's
    // camera, label 0 at (-450, -445, 2009) lands at (450, -445, -2009) in eye space.
    const double ex = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double ey = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double ez = m[2] * x + m[6] * y + m[10] * z + m[14];
    double width = 0;
    for (char c : text) width += font.getCharacterWidth(c) * kLabelSize;
    glPushMatrix();
    glLoadIdentity();
    // Moves left by half the text width to centre it, and 20 units towards the eye, which is more
    // than the sphere radius of 15.
    glTranslated(ex - width / 2, ey, ez + kLabelSize);
    // A z scale of 0 flattens the glyphs into a plane. It also leaves the matrix without an
    // inverse, which normals would need, so the caller has to switch lighting off first.
    glScaled(kLabelSize, kLabelSize, 0);
    glListBase(static_cast<GLuint>(font.getFontListBase()));
    // Each byte selects the list at base plus its value, so 'T' calls base + 84. The matrix pop
    // afterwards discards any movement the glyph lists leave behind.
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    glPopMatrix();
}

void BM_HandWrittenFrameReference(benchmark::State& state)
{
    Scene& s = scene();
    s.view->makeCurrent();
    GLUquadric* q = gluNewQuadric();
    gluQuadricNormals(q, GLU_SMOOTH);
    const GLuint sphere = glGenLists(1);
    glNewList(sphere, GL_COMPILE);
    // Takes the slice and stack counts from GLSphere's defaults, so both sides draw equally fine
    // spheres.
    gluSphere(q, kRadius, GLSphere::getDefaultNbSlices(), GLSphere::getDefaultNbStacks());
    glEndList();
    std::vector<std::string> texts;
    for (int i = 0; i < kLabels; ++i) texts.push_back(labelText(i));
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Projection, viewport and matrix mode are not set here: the loop relies on the state left
        // by the view's frames in this context, with the modelview matrix selected.
        glLoadIdentity();
        gluLookAt(0, 0, 0, 0, 0, 1, 0, 1, 0);
        for (const SpherePlace& p : s.places) {
            glPushMatrix();
            glTranslated(p.x, p.y, p.z);
            glColor4ub(p.r, p.g, p.b, 255);
            glCallList(sphere);
            glPopMatrix();
        }
        glDisable(GL_LIGHTING);
        glColor3ub(255, 255, 0);
        for (int i = 0; i < kLabels; ++i) {
            const SpherePlace& p = s.places[static_cast<std::size_t>(i) * 25 + 3];
            drawLabel(*s.font, texts[static_cast<std::size_t>(i)], p.x, p.y + 2 * kRadius, p.z);
        }
        // Must be restored, or the spheres of the next frame, and of the view's own frames, could
        // be drawn unlit.
        glEnable(GL_LIGHTING);
        win::SwapBuffers(s.view->getDC());
    }
    glDeleteLists(sphere, 1);
    gluDeleteQuadric(q);
}
BENCHMARK(BM_HandWrittenFrameReference)->Unit(benchmark::kMillisecond);

std::unique_ptr<IImage> cameraImage()
{
    auto image = std::make_unique<IImage>(ISize(kImageWidth, kImageHeight), IDataType::UChar);
    for (int y = 0; y < kImageHeight; ++y) {
        unsigned char* row = image->row<unsigned char>(y);
        // The sum passes 255 and the cast keeps it modulo 256: x = 1000, y = 600 gives 432 + 150 =
        // 582, stored as 70. The pattern is fixed, so both texture benchmarks get the same pixels.
        for (int x = 0; x < kImageWidth; ++x) row[x] = static_cast<unsigned char>((x ^ y) + y / 4);
    }
    return image;
}

void BM_RectangleUpdateTexture(benchmark::State& state)
{
    Scene& s = scene();
    s.view->makeCurrent();
    const std::unique_ptr<IImage> image = cameraImage();
    GLRectangle rectangle;
    rectangle.setTexture(*image);
    for (auto _ : state) {
        rectangle.updateTexture(*image);
        // Waits until the upload is complete; otherwise an iteration might time no more than the
        // queuing of the work.
        glFinish();
    }
    // One byte per pixel, 1310720 per pass. The 64-bit iteration count comes first, so the product
    // is not formed in int.
    state.SetBytesProcessed(state.iterations() * kImageWidth * kImageHeight);
}
BENCHMARK(BM_RectangleUpdateTexture)->Unit(benchmark::kMillisecond);

void BM_LookupAndTexSubImageReference(benchmark::State& state)
{
    Scene& s = scene();
    s.view->makeCurrent();
    const std::unique_ptr<IImage> image = cameraImage();
    unsigned char table[256];
    // Rises in steps of 50 and saturates: 5 maps to 250, and 6 and above to 255.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(std::min(50 * i, 255));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kImageWidth) * kImageHeight);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only reserves storage, with power-of-two sides. The loop fills the left 1280 of the 2048
    // columns.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8, 2048, 1024, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    // The rows in pixels are packed without padding. A width of 1280 would also suit the default
    // alignment of 4, but a width not divisible by 4 would not.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state) {
        for (int y = 0; y < kImageHeight; ++y) {
            const unsigned char* src = image->row<unsigned char>(y);
            unsigned char* dst = pixels.data() + static_cast<std::size_t>(y) * kImageWidth;
            for (int x = 0; x < kImageWidth; ++x) dst[x] = table[src[x]];
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kImageWidth, kImageHeight, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        pixels.data());
        glFinish();
    }
    glDeleteTextures(1, &texture);
    state.SetBytesProcessed(state.iterations() * kImageWidth * kImageHeight);
}
BENCHMARK(BM_LookupAndTexSubImageReference)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchsmoke::initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchgoal::Collector runs;
    benchmark::RunSpecifiedBenchmarks(&runs);
    // The names must match the registered function names, since the collected times are looked up
    // by them.
    benchgoal::ratioAtMost("scene frame / hand-written reference", runs.ms("BM_LumisceneFrame"),
                           runs.ms("BM_HandWrittenFrameReference"), 1.2);
    benchgoal::ratioAtMost("updateTexture / lookup and glTexSubImage2D",
                           runs.ms("BM_RectangleUpdateTexture"),
                           runs.ms("BM_LookupAndTexSubImageReference"), 1.2);
    // Released here while app still exists; left to static destruction, the windows would outlive
    // the QApplication.
    g_scene.reset();
    benchmark::Shutdown();
    return 0;
}
