#pragma once

#include <memory>

#include "platform/win/WinTypes.h"

// An OpenGL context (desktop, compatibility profile) with one framebuffer
// object of its own size that belongs to no window: what a drawing interface
// other than WGL renders into (the Direct3D-like device of platform/d3d).
// Its rows run top-down: OpenGL's row 0 (window y from 0 to 1) is the frame's
// top row, so the other interface draws upside down in OpenGL's terms (y of
// its clip space negated) and the frame is copied without turning it.
// The context is current only inside a Scope, which puts back the thread's
// previous context when it ends, so a WGL context current on the thread stays
// current across the other interface's calls.
namespace wingl {

class OffscreenGl {
public:
    // Framebuffer of width x height pixels (at least 1 x 1): 8-bit colour,
    // with an alpha channel when `alpha` (else alpha reads 255), 24-bit
    // depth, 8-bit stencil. Null when no context can be made (no display,
    // fault switch included).
    static std::unique_ptr<OffscreenGl> create(int width, int height, bool alpha);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    int width() const;
    int height() const;
    // Whether the frame keeps the alpha drawn. Without, the colour's alpha
    // writes are masked from the start (glColorMask) and the channel holds
    // 1: drawing code that sets the colour mask keeps alpha off.
    bool hasAlpha() const;

    // Makes the context current with its framebuffer bound.
    class Scope {
    public:
        explicit Scope(OffscreenGl& gl);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // False when the context could not be made current (it is current
        // on another thread); then nothing may be drawn.
        explicit operator bool() const { return _ok; }

    private:
        struct Saved;
        std::unique_ptr<Saved> _saved;  // only when the context was switched
        bool _ok = false;
    };

    // Keeps the context current from here to its end when the thread has no
    // context current, so that the calls in between reach OpenGL as one batch
    // (a context let go is flushed); does nothing when another context is
    // current, which the Scopes inside then put back after each call. At its
    // end the context is let go if it is still the thread's current one.
    class Hold {
    public:
        explicit Hold(OffscreenGl& gl);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        OffscreenGl& _gl;
        bool _held = false;
    };

    // Inside a Scope: new storage of the given size, contents undefined;
    // false (size unchanged) when OpenGL refuses it.
    bool resize(int width, int height);
    // Inside a Scope: copies the framebuffer into the window's frame
    // (platform/gl/WindowFrame.h) and tells the window layer.
    void storeFrame(win::HWND hwnd);

private:
    struct Impl;
    explicit OffscreenGl(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace wingl
