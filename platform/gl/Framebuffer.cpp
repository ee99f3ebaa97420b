/*
 * Creates, resizes, deletes and reads back framebuffer objects made of a colour and a
 * depth-stencil renderbuffer. The functions work on the current context, which must be the one
 * that made the framebuffer. Creation and resizing share allocate(), which records a size only
 * once OpenGL has accepted it. storeFramebuffer() copies the pixels into a spare frame as top-down
 * RGBA rows, puts the changed state back and passes the frame to the frame store.
 */
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>

#include "platform/gl/GlPrivate.h"
#include "platform/gl/WinGlLog.h"

namespace wingl::detail {

namespace {

// Storage of both renderbuffers; the renderbuffer binding is put back.
bool allocate(Framebuffer& fb, int width, int height)
{
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    // Errors left from earlier calls are cleared, so that the check below reports only what
    // happens here.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindRenderbuffer(GL_RENDERBUFFER, fb.color);
    // Held alpha needs a real alpha channel in storage although the framebuffer counts as one
    // without alpha.
    glRenderbufferStorage(GL_RENDERBUFFER, fb.alpha || fb.heldAlpha ? GL_RGBA8 : GL_RGB8, width,
                          height);
    glBindRenderbuffer(GL_RENDERBUFFER, fb.depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    if (glGetError() != GL_NO_ERROR) return false;
    // Set only on success: after a refusal the fields still give the old size, which
    // resizeFramebuffer() relies on.
    fb.width = width;
    fb.height = height;
    return true;
}

// Whether glReadPixels can hand out rows from the top (GL_MESA_pack_invert),
// asked of the current context.
bool packInverts()
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && std::strcmp(name, "GL_MESA_pack_invert") == 0) return true;
    }
    return false;
}

// Rows swapped top for bottom, where OpenGL cannot read them out from the top.
void turnOver(Frame& frame)
{
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    std::vector<std::uint8_t> row(rowBytes);
    std::uint8_t* data = frame.rgba.data();
    // The rows are swapped in pairs from the outside in. With height 5, rows 0 and 4 and then 1
    // and 3 change places, and row 2 stays.
    for (int top = 0, bottom = frame.height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = data + static_cast<std::size_t>(top) * rowBytes;
        std::uint8_t* b = data + static_cast<std::size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

// Alpha 255 throughout, whatever the drawing left in a channel it was to keep
// at 1.
void opaque(Frame& frame)
{
    std::uint8_t* p = frame.rgba.data();
    const std::size_t n = frame.rgba.size() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t v;
        // memcpy avoids alignment and aliasing trouble. On a little-endian machine the bytes 10 20
        // 30 00 load as 0x00302010, become 0xFF302010 and are written as 10 20 30 FF.
        std::memcpy(&v, p + 4 * i, 4);
        v |= 0xFF000000u;  // bytes red, green, blue, alpha: alpha is the top byte
        std::memcpy(p + 4 * i, &v, 4);
    }
}

}  // namespace

bool createFramebuffer(Framebuffer& fb, int width, int height, bool alpha)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    fb.alpha = alpha;
    // The caller sets these two before the call. deleteFramebuffer() resets the whole struct on
    // failure, so they are kept here and put back at the end.
    const bool topDown = fb.topDown, heldAlpha = fb.heldAlpha;
    glGenFramebuffers(1, &fb.fbo);
    glGenRenderbuffers(1, &fb.color);
    glGenRenderbuffers(1, &fb.depthStencil);
    bool ok = allocate(fb, width, height);
    if (ok) {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fb.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  fb.depthStencil);
        // Storage may be granted and the combination of attachments still be unsupported, hence
        // the separate check.
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    }
    if (!ok) {
        LOG4CPLUS_WARN(g_winGlLogger, "framebuffer of " << width << " x " << height << " refused");
        deleteFramebuffer(fb);
    }
    fb.topDown = topDown;
    fb.heldAlpha = heldAlpha;
    return ok;
}

bool resizeFramebuffer(Framebuffer& fb, int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The same size keeps the storage and with it the contents.
    if (width == fb.width && height == fb.height) return true;
    const int oldWidth = fb.width, oldHeight = fb.height;
    if (allocate(fb, width, height)) return true;
    LOG4CPLUS_WARN(g_winGlLogger,
                   "framebuffer resize to " << width << " x " << height << " refused");
    // The refused attempt may have resized one renderbuffer and not the other, so both get the old
    // size again. Their former contents are lost.
    allocate(fb, oldWidth, oldHeight);
    return false;
}

void deleteFramebuffer(Framebuffer& fb)
{
    if (fb.fbo) glDeleteFramebuffers(1, &fb.fbo);
    if (fb.color) glDeleteRenderbuffers(1, &fb.color);
    if (fb.depthStencil) glDeleteRenderbuffers(1, &fb.depthStencil);
    // Names go back to 0, which makes a second call harmless, and inverts to -1, so a new
    // framebuffer asks its context again.
    fb = Framebuffer{};
}

void storeFramebuffer(Framebuffer& fb, win::HWND hwnd)
{
    // No reader holds this frame, so its pixels can be overwritten without a lock here.
    std::shared_ptr<Frame> frame = spareFrame(hwnd);
    frame->width = fb.width;
    frame->height = fb.height;
    frame->rgba.resize(static_cast<std::size_t>(fb.width) * 4 *
                       static_cast<std::size_t>(fb.height));

    // The application's pixel-store and pixel-transfer settings (alignment,
    // row length, scales, colour maps, pack buffer) must not shape the copy.
    GLint readFramebuffer = 0, packBuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    // These two pushes cover pixel-store and pixel-transfer state. The framebuffer binding belongs
    // to neither group, which is why it was queried above.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_IMAGES, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
        glPixelTransferf(scale, 1.0f);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
        glPixelTransferf(bias, 0.0f);
    // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb.fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);

    // OpenGL's rows run bottom-up; Mesa reads them out from the top at no
    // cost, else they are swapped after.
    if (fb.inverts < 0) fb.inverts = packInverts() ? 1 : 0;
    const bool invert = !fb.topDown && fb.inverts == 1;
    // Set even when no inversion is wanted, since the application may have turned it on. Contexts
    // without the extension would raise an error for this parameter, so they are left out.
    if (fb.inverts == 1) glPixelStorei(GL_PACK_INVERT_MESA, invert ? GL_TRUE : GL_FALSE);
    glReadPixels(0, 0, fb.width, fb.height, GL_RGBA, GL_UNSIGNED_BYTE, frame->rgba.data());
    // Top-down framebuffers already have row 0 at the top; the others are turned here unless the
    // read did it.
    if (!fb.topDown && !invert) turnOver(*frame);
    // Plain RGB8 storage needs no such step, because glReadPixels supplies alpha 1 for a missing
    // channel.
    if (!fb.alpha && fb.heldAlpha) {
        // The channel holds 1 while its writes stay masked; else it is made so.
        GLboolean writes[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, writes);
        if (writes[3]) opaque(*frame);
    }

    // The binding goes back before glPopAttrib, because that group includes the read buffer, which
    // belongs to the bound framebuffer. Popped earlier, it would be applied to fb instead of the
    // application's framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    glPopAttrib();
    glPopClientAttrib();
    storeFrame(hwnd, std::move(frame));
}

}  // namespace wingl::detail
