#pragma once

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/mfc/Windows.h"

// The MFC core over the GUI layer: window wrappers with their handler
// overrides and message reflection, dialogs from templates described in code,
// the standard controls' wrappers, GDI objects and device contexts, geometry,
// strings, collections and the application with its profile.
//
// A CWnd is attached to one window; FromHandle answers the attached object, or
// a temporary one of the calling thread for a window no object is attached to
// (valid until the window goes or the next DeleteTempMap). Handlers are
// virtual members: the base forms pass the message on (Default()).
namespace win {
struct TOOLINFO;
}

namespace afx {

using namespace win;

class CWnd;
class CDC;
class CDataExchange;
class CScrollBar;

// ---- geometry ----

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(int x, int y) { cx = x, cy = y; }
    CSize(SIZE s) : SIZE(s) {}
    bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const SIZE& o) const { return !(*this == o); }
    CSize operator+(SIZE o) const { return CSize(cx + o.cx, cy + o.cy); }
    CSize operator-(SIZE o) const { return CSize(cx - o.cx, cy - o.cy); }
};

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(int px, int py) { x = px, y = py; }
    CPoint(POINT p) : POINT(p) {}
    // From the low and high words of a message's lParam.
    explicit CPoint(LPARAM lParam) { x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam); }
    void Offset(int dx, int dy) { x += dx, y += dy; }
    bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const POINT& o) const { return !(*this == o); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint& operator+=(SIZE s) { x += s.cx, y += s.cy; return *this; }
    CPoint& operator-=(SIZE s) { x -= s.cx, y -= s.cy; return *this; }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
    CRect(const RECT& r) : RECT(r) {}
    CRect(POINT p, SIZE s) : CRect(p.x, p.y, p.x + s.cx, p.y + s.cy) {}
    CRect(POINT tl, POINT br) : CRect(tl.x, tl.y, br.x, br.y) {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    BOOL IsRectEmpty() const { return ::win::IsRectEmpty(this); }
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT p) const { return ::win::PtInRect(this, p); }
    void SetRect(int l, int t, int r, int b) { ::win::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::win::SetRectEmpty(this); }
    void CopyRect(const RECT* r) { ::win::CopyRect(this, r); }
    BOOL EqualRect(const RECT* r) const { return ::win::EqualRect(this, r); }
    void OffsetRect(int dx, int dy) { ::win::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    void InflateRect(int dx, int dy) { ::win::InflateRect(this, dx, dy); }
    void InflateRect(int l, int t, int r, int b) { left -= l, top -= t, right += r, bottom += b; }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::win::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::win::UnionRect(this, a, b); }
    void NormalizeRect();
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) { OffsetRect(x - left, 0); }
    void MoveToY(int y) { OffsetRect(0, y - top); }
    bool operator==(const RECT& r) const { return ::win::EqualRect(this, &r) != 0; }
    bool operator!=(const RECT& r) const { return !(*this == r); }
    CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator&(const RECT& o) const { CRect r; r.IntersectRect(this, &o); return r; }
    CRect operator|(const RECT& o) const { CRect r; r.UnionRect(this, &o); return r; }
};

// ---- strings ----

// Narrow text (the code page of CP_ACP).
class CString {
public:
    CString() = default;
    CString(const char* text) : _s(text ? text : "") {}
    CString(const char* text, int length) : _s(text ? std::string(text, static_cast<std::size_t>(std::max(length, 0))) : "") {}
    CString(const std::string& text) : _s(text) {}
    CString(char c, int count = 1) : _s(static_cast<std::size_t>(std::max(count, 0)), c) {}

    operator const char*() const { return _s.c_str(); }
    const char* GetString() const { return _s.c_str(); }
    const std::string& str() const { return _s; }
    int GetLength() const { return static_cast<int>(_s.size()); }
    bool IsEmpty() const { return _s.empty(); }
    void Empty() { _s.clear(); }
    char GetAt(int i) const { return _s.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, char c) { _s.at(static_cast<std::size_t>(i)) = c; }
    char operator[](int i) const { return GetAt(i); }

    void Format(const char* format, ...);
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...);

    CString Left(int n) const;
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;
    // Index of the first match from `start`, -1 for none.
    int Find(char c, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char c) const;
    int Replace(const char* from, const char* to);
    int Replace(char from, char to);
    int Remove(char c);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& TrimLeft(char c);
    CString& TrimRight(char c);
    int Compare(const char* o) const { return _s.compare(o ? o : ""); }
    int CompareNoCase(const char* o) const;

    // A writable buffer of at least `minLength` characters; ReleaseBuffer
    // takes the text up to its terminator (or `newLength`).
    char* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(const char* t) { _s = t ? t : ""; return *this; }
    CString& operator+=(const CString& o) { _s += o._s; return *this; }
    CString& operator+=(const char* t) { _s += t ? t : ""; return *this; }
    CString& operator+=(char c) { _s += c; return *this; }
    friend CString operator+(const CString& a, const CString& b) { return CString(a._s + b._s); }
    friend CString operator+(const CString& a, const char* b) { return CString(a._s + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b._s); }
    friend CString operator+(const CString& a, char c) { return CString(a._s + c); }
    friend bool operator==(const CString& a, const CString& b) { return a._s == b._s; }
    friend bool operator==(const CString& a, const char* b) { return a._s == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a._s != b._s; }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a._s < b._s; }

private:
    std::string _s;
};

// Substring `index` of `full` split at `separator` into `out`; false (and
// `out` empty) when there are fewer substrings.
BOOL AfxExtractSubString(CString& out, const char* full, int index, char separator = '\n');

// ---- collections ----

using POSITION = void*;

// A map from keys to values (ordered by key here). InitHashTable and the block
// size are accepted for the callers' shape.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    explicit CMap(int blockSize = 10) { (void)blockSize; }
    void InitHashTable(UINT, BOOL = TRUE) {}
    int GetCount() const { return static_cast<int>(_m.size()); }
    int GetSize() const { return GetCount(); }
    bool IsEmpty() const { return _m.empty(); }
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        const auto it = _m.find(key);
        if (it == _m.end()) return FALSE;
        value = it->second;
        return TRUE;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { _m[key] = value; }
    VALUE& operator[](ARG_KEY key) { return _m[key]; }
    BOOL RemoveKey(ARG_KEY key) { return _m.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { _m.clear(); }
    POSITION GetStartPosition() const { return _m.empty() ? nullptr : reinterpret_cast<POSITION>(1); }
    // Answers the entry at `pos` and moves `pos` to the next (null after the last).
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const
    {
        const auto i = reinterpret_cast<std::uintptr_t>(pos) - 1;
        auto it = _m.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(i));
        key = it->first;
        value = it->second;
        pos = i + 1 < _m.size() ? reinterpret_cast<POSITION>(i + 2) : nullptr;
    }

private:
    std::map<KEY, VALUE> _m;
};

class CPtrArray {
public:
    int GetSize() const { return static_cast<int>(_v.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return _v.empty(); }
    void SetSize(int size) { _v.resize(static_cast<std::size_t>(std::max(size, 0))); }
    void* GetAt(int i) const { return _v.at(static_cast<std::size_t>(i)); }
    void SetAt(int i, void* p) { _v.at(static_cast<std::size_t>(i)) = p; }
    void*& ElementAt(int i) { return _v.at(static_cast<std::size_t>(i)); }
    void* operator[](int i) const { return GetAt(i); }
    void*& operator[](int i) { return ElementAt(i); }
    int Add(void* p) { _v.push_back(p); return GetUpperBound(); }
    void InsertAt(int i, void* p, int count = 1)
    {
        _v.insert(_v.begin() + std::min(std::max(i, 0), GetSize()), static_cast<std::size_t>(std::max(count, 0)), p);
    }
    void RemoveAt(int i, int count = 1)
    {
        if (i < 0 || count <= 0 || i >= GetSize()) return;
        _v.erase(_v.begin() + i, _v.begin() + std::min(i + count, GetSize()));
    }
    void RemoveAll() { _v.clear(); }

private:
    std::vector<void*> _v;
};

template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
public:
    TYPE GetAt(int i) const { return static_cast<TYPE>(BASE::GetAt(i)); }
    TYPE operator[](int i) const { return GetAt(i); }
    TYPE& ElementAt(int i) { return reinterpret_cast<TYPE&>(BASE::ElementAt(i)); }
    TYPE& operator[](int i) { return ElementAt(i); }
    void SetAt(int i, TYPE p) { BASE::SetAt(i, p); }
    int Add(TYPE p) { return BASE::Add(p); }
    void InsertAt(int i, TYPE p, int count = 1) { BASE::InsertAt(i, p, count); }
};

// ---- GDI objects ----

// Owns its handle (deleted with the object) unless detached.
class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject();
    HGDIOBJ m_hObject = nullptr;
    HGDIOBJ GetSafeHandle() const { return safeHandle(this); }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* buffer) const { return ::win::GetObject(m_hObject, size, buffer); }
    BOOL CreateStockObject(int index);
    static HGDIOBJ safeHandle(const CGdiObject* object);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateSysColorBrush(int index);
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* font);
    // Height in tenths of a point at 96 dpi.
    BOOL CreatePointFont(int pointSize, const char* face, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
    operator HFONT() const { return m_hObject; }
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
public:
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // The bitmap registered under id: the program's first, then the
    // libraries' in the order they registered it (false,
    // ERROR_RESOURCE_NAME_NOT_FOUND when there is none).
    BOOL LoadBitmap(UINT id);
    // The same by name (or MAKEINTRESOURCE id).
    BOOL LoadBitmap(const char* name);
    // The same with the colours of the map replaced (CreateMappedBitmap).
    BOOL LoadMappedBitmap(UINT id, UINT flags = 0, LPCOLORMAP map = nullptr, int mapSize = 0);
    int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

// ---- device contexts ----

class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    // A DC made by CreateCompatibleDC is deleted with the object.
    virtual ~CDC();
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return safeHdc(this); }
    static HDC safeHdc(const CDC* dc);
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    // A temporary of the calling thread (DeleteTempMap).
    static CDC* FromHandle(HDC dc);
    static void DeleteTempMap();

    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    int SaveDC() { return ::win::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::win::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::win::GetDeviceCaps(m_hDC, index); }
    CWnd* GetWindow() const;

    // The previous object of the kind, as a temporary wrapper (null on failure).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::win::SelectObject(m_hDC, object); }
    CGdiObject* SelectStockObject(int index);

    COLORREF SetTextColor(COLORREF c) { return ::win::SetTextColor(m_hDC, c); }
    COLORREF GetTextColor() const { return ::win::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF c) { return ::win::SetBkColor(m_hDC, c); }
    COLORREF GetBkColor() const { return ::win::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::win::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::win::GetBkMode(m_hDC); }
    int SetMapMode(int mode) { return ::win::SetMapMode(m_hDC, mode); }
    int SetROP2(int mode) { return ::win::SetROP2(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::win::SetStretchBltMode(m_hDC, mode); }
    UINT SetTextAlign(UINT align) { return ::win::SetTextAlign(m_hDC, align); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int dx, int dy);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y) { return ::win::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* points, int count) { return ::win::Polyline(m_hDC, points, count); }
    BOOL Polygon(const POINT* points, int count) { return ::win::Polygon(m_hDC, points, count); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::win::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::win::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(const RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(const RECT* r, POINT p) { return ::win::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
    void FillRect(const RECT* r, CBrush* brush) { ::win::FillRect(m_hDC, r, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
    // Fills with a colour (the background colour is left as it was).
    void FillSolidRect(const RECT* r, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* r, CBrush* brush) { ::win::FrameRect(m_hDC, r, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
    void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
    void DrawFocusRect(const RECT* r) { ::win::DrawFocusRect(m_hDC, r); }
    void InvertRect(const RECT* r) { ::win::InvertRect(m_hDC, r); }
    BOOL DrawEdge(RECT* r, UINT edge, UINT flags) { return ::win::DrawEdge(m_hDC, r, edge, flags); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::win::SetPixel(m_hDC, x, y, c); }
    COLORREF GetPixel(int x, int y) const { return ::win::GetPixel(m_hDC, x, y); }

    int DrawText(const char* text, int length, RECT* r, UINT format) { return ::win::DrawText(m_hDC, text, length, r, format); }
    int DrawText(const CString& text, RECT* r, UINT format) { return DrawText(text, text.GetLength(), r, format); }
    BOOL TextOut(int x, int y, const char* text, int length) { return ::win::TextOut(m_hDC, x, y, text, length); }
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    CSize GetTextExtent(const char* text, int length) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const { return ::win::GetTextMetrics(m_hDC, metrics); }

    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::win::PatBlt(m_hDC, x, y, w, h, rop); }
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop);

    int SelectClipRgn(HRGN region) { return ::win::SelectClipRgn(m_hDC, region); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::win::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(const RECT* r) { return IntersectClipRect(r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::win::ExcludeClipRect(m_hDC, l, t, r, b); }
    int GetClipBox(RECT* r) const { return ::win::GetClipBox(m_hDC, r); }

protected:
    bool _ownsDc = false;  // CreateCompatibleDC
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// ---- windows ----

// The offset MFC adds to a reflected message (a child's own copy of the
// notification its parent got).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

struct CCreateContext;

class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Destroys the window when one is still attached (and owned by this
    // thread), detaching first.
    virtual ~CWnd();

    HWND m_hWnd = nullptr;
    // Null-safe, as MFC's: callers use it on null pointers.
    HWND GetSafeHwnd() const { return safeHwnd(this); }
    static HWND safeHwnd(const CWnd* wnd);
    // The temporary of class `type` for `hwnd`, made by `make` once.
    static CWnd* typedTemporary(HWND hwnd, const std::type_info& type, CWnd* (*make)());
    operator HWND() const { return GetSafeHwnd(); }

    // The object attached to the window, else a temporary of the calling
    // thread; null for a null handle.
    static CWnd* FromHandle(HWND hwnd);
    // Only an attached object (null otherwise).
    static CWnd* FromHandlePermanent(HWND hwnd);
    // As FromHandle, for a control class: the attached object when it is a
    // T, else a temporary T of the calling thread; null for a null handle.
    template <class T>
    static T* FromHandleAs(HWND hwnd);
    static void DeleteTempMap();

    // Attaches without subclassing (the object sees messages only through
    // calls made on it). False for a null handle, a dead window or a window
    // another object holds.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Attaches and routes the window's procedure through this object
    // (PreSubclassWindow first): every message reaches WindowProc, and
    // DefWindowProc chains to the previous procedure.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Gives the window its previous procedure back and detaches.
    HWND UnsubclassWindow();

    virtual BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, CCreateContext* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                          int x, int y, int width, int height, HWND parent, HMENU idOrMenu,
                          void* param = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                          const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    virtual BOOL DestroyWindow();

    // Hooks.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Before the object routes the window's messages: when it subclasses a
    // window and when it creates one (as soon as the window exists).
    virtual void PreSubclassWindow();
    // Called for a message of this window or of a descendant before it is
    // dispatched (CWinApp's and DoModal's loops); true: handled, not dispatched.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // After WM_NCDESTROY, once detached; objects on the heap delete themselves here.
    virtual void PostNcDestroy();

    // The message path: WindowProc → OnWndMsg (handlers) → DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Dispatches to the handlers below; false for a message no handler takes.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The current message passed to DefWindowProc.
    LRESULT Default();
    static const MSG* GetCurrentMessage();

    // WM_COMMAND and WM_NOTIFY: the base forms reflect a control's
    // notification to the control's object first (OnChildNotify).
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification of this window (a child) that its parent got: the base
    // form offers it to this window as WM_REFLECT_BASE + message through
    // OnWndMsg; true when taken, with the parent's answer in `result`.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Offers the current message to the object of `child` (OnChildNotify).
    static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);

    // Handlers (the base forms pass the message on).
    virtual int OnCreate(CREATESTRUCT* cs);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnMButtonDown(UINT flags, CPoint point);
    virtual void OnMButtonUp(UINT flags, CPoint point);
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint);
    virtual void OnKeyDown(UINT key, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT key, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnContextMenu(CWnd* wnd, CPoint screenPoint);
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual LRESULT OnNcHitTest(CPoint screenPoint);
    virtual void OnNcPaint();
    virtual void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    virtual void OnSysColorChange();
    virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnCaptureChanged(CWnd* wnd);

    // Tool tips: while enabled, each mouse move in the window asks
    // OnToolHitTest for the tool under the pointer and shows its text in the
    // thread's tool-tip window (AfxGetToolTipWindow), asking the tool's
    // window for it with TTN_NEEDTEXTA or TTN_NEEDTEXTW when the text is
    // LPSTR_TEXTCALLBACK.
    BOOL EnableToolTips(BOOL enable = TRUE);
    // The tool's id, or -1 for none (the base form).
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const;

    // The window calls on this object's window.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);
    BOOL IsWindow() const { return ::win::IsWindow(GetSafeHwnd()); }
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return ::win::GetDlgCtrlID(m_hWnd); }
    CWnd* GetWindow(UINT command) const;
    // The window a dialog or message box should be owned by: the top-level
    // window of `parent` (or of the application's main window for null).
    static CWnd* GetSafeOwner(CWnd* parent = nullptr, HWND* topWindow = nullptr);
    static CWnd* GetFocus();
    static CWnd* GetCapture();
    CWnd* SetFocus();
    CWnd* SetCapture();
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    void SetWindowText(const char* text) { ::win::SetWindowText(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::win::GetWindowTextLength(m_hWnd); }
    void SetDlgItemText(int id, const char* text) { ::win::SetDlgItemText(m_hWnd, id, text); }
    // The check state (BST_*) of the button child `id`; 0 for none.
    UINT IsDlgButtonChecked(int id) const
    {
        return static_cast<UINT>(::win::SendDlgItemMessage(m_hWnd, id, BM_GETCHECK, 0, 0));
    }
    void CheckDlgButton(int id, UINT check) { ::win::SendDlgItemMessage(m_hWnd, id, BM_SETCHECK, check, 0); }
    // Checks `check` and unchecks the other buttons with ids from `first` to `last`.
    void CheckRadioButton(int first, int last, int check) { ::win::CheckRadioButton(m_hWnd, first, last, check); }
    // The first checked button with an id from `first` to `last`; 0 for none.
    int GetCheckedRadioButton(int first, int last) const;
    // The keyboard focus to a control of this window; an edit box's text
    // gets selected, as tabbing to it does.
    void GotoDlgCtrl(CWnd* control);
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::win::MoveWindow(m_hWnd, x, y, w, h, repaint); }
    void MoveWindow(const RECT* r, BOOL repaint = TRUE) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
    void GetWindowRect(RECT* r) const { ::win::GetWindowRect(m_hWnd, r); }
    void GetClientRect(RECT* r) const { ::win::GetClientRect(m_hWnd, r); }
    void ClientToScreen(POINT* p) const { ::win::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(RECT* r) const;
    void ScreenToClient(POINT* p) const { ::win::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(RECT* r) const;
    BOOL ShowWindow(int command) { return ::win::ShowWindow(m_hWnd, command); }
    BOOL IsWindowVisible() const { return ::win::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::win::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::win::IsWindowEnabled(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) { ::win::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::win::InvalidateRect(m_hWnd, r, erase); }
    void ValidateRect(const RECT* r) { ::win::ValidateRect(m_hWnd, r); }
    void UpdateWindow() { ::win::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* r = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::win::RedrawWindow(m_hWnd, r, region, flags);
    }
    void ScrollWindow(int dx, int dy, const RECT* r = nullptr, const RECT* clip = nullptr) { ::win::ScrollWindow(m_hWnd, dx, dy, r, clip); }
    void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw), 0); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id) { return ::win::KillTimer(m_hWnd, id); }
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE) { ::win::SetScrollInfo(m_hWnd, bar, info, redraw); return TRUE; }
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL);
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::win::SetScrollPos(m_hWnd, bar, pos, redraw); }
    int GetScrollPos(int bar) const { return ::win::GetScrollPos(m_hWnd, bar); }
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE) { ::win::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw); }
    int GetScrollLimit(int bar) { return ::win::getScrollLimit(m_hWnd, bar); }
    void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::win::ShowScrollBar(m_hWnd, static_cast<int>(bar), show); }
    BOOL EnableScrollBar(int bar, UINT arrows = ESB_ENABLE_BOTH) { return ::win::EnableScrollBar(m_hWnd, bar, arrows); }
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK);
    void DragAcceptFiles(BOOL accept = TRUE) { ::win::DragAcceptFiles(m_hWnd, accept); }
    BOOL SetForegroundWindow() { return ::win::SetForegroundWindow(m_hWnd); }
    HICON SetIcon(HICON icon, BOOL big)
    {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
    }

    // Dialog data exchange: DoDataExchange with the controls pulled into the
    // members (true) or the members pushed into the controls (false). False
    // when a control's text does not fit its member (the operator was told in
    // a message box and the control has the focus); members exchanged before
    // it keep their new values.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The window rectangle of a client rectangle (in place), by the
    // window's own styles (AdjustWindowRectEx, no menu).
    enum AdjustType { adjustBorder = 0, adjustOutside = 1 };
    virtual void CalcWindowRect(RECT* clientRect, UINT adjustType = adjustBorder);
    virtual void DoDataExchange(CDataExchange* dx);

protected:
    WNDPROC m_pfnSuper = nullptr;  // the procedure before this object subclassed the window

private:
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void attachCreating(HWND);
    bool _subclassed = false;
    bool _toolTips = false;
};

template <class T>
T* CWnd::FromHandleAs(HWND hwnd)
{
    if (!hwnd) return nullptr;
    if (T* attached = dynamic_cast<T*>(FromHandlePermanent(hwnd))) return attached;
    struct Temporary : T {
        ~Temporary() override { this->m_hWnd = nullptr; }  // the window is not its own
    };
    return static_cast<Temporary*>(
        typedTemporary(hwnd, typeid(T), []() -> CWnd* { return new Temporary; }));
}

// The thread's tool-tip window (TOOLTIPS_CLASS), null before a window of
// the thread enabled tool tips.
HWND AfxGetToolTipWindow();

// The procedure of windows that a CWnd subclasses.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class CStatic : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }
    void ReplaceSel(const char* text, BOOL canUndo = FALSE);
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
    void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
    int LineLength(int index = -1) const { return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index))); }
    int LineFromChar(int index = -1) const { return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(index))); }
    int GetLine(int line, char* buffer, int max) const;
    void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(chars), lines); }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
    void SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(static_cast<WORD>(left), static_cast<WORD>(right))); }
    DWORD GetMargins() const { return static_cast<DWORD>(SendMessage(EM_GETMARGINS)); }
    void GetRect(RECT* r) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(r)); }
    void SetRect(const RECT* r) { SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(r)); }
    int CharFromPos(CPoint p) const { return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(p.x, p.y))); }
    CPoint PosFromChar(UINT index) const;
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(WM_UNDO)); }
};

class CButton : public CWnd {
public:
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // An owner-drawn button draws itself here (the parent's WM_DRAWITEM,
    // reflected).
    virtual void DrawItem(DRAWITEMSTRUCT* item);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(highlight)); }
    UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
};

class CScrollBar : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetScrollPos() const { return CWnd::GetScrollPos(SB_CTL); }
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return CWnd::SetScrollPos(SB_CTL, pos, redraw); }
    void GetScrollRange(int* minPos, int* maxPos) const { ::win::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { CWnd::SetScrollRange(SB_CTL, minPos, maxPos, redraw); }
    BOOL SetScrollInfo(SCROLLINFO* info, BOOL redraw = TRUE) { return CWnd::SetScrollInfo(SB_CTL, info, redraw); }
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) { return CWnd::GetScrollInfo(SB_CTL, info, mask); }
    int GetScrollLimit() { return CWnd::GetScrollLimit(SB_CTL); }
    void ShowScrollBar(BOOL show = TRUE) { CWnd::ShowScrollBar(SB_CTL, show); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return CWnd::EnableScrollBar(SB_CTL, arrows); }
};

class CComboBox : public CWnd {
public:
    int AddString(const char* text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, const char* text)
    {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // From the item after `startAfter` (-1: from the first); CB_ERR for none.
    int FindStringExact(int startAfter, const char* text) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
    }
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    void GetLBText(int index, CString& text) const;
};

// ---- dialog data exchange ----

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    // The control of an id (null for none); the one a failure gives the focus.
    HWND PrepareCtrl(int id);
    // Ends the exchange: UpdateData answers false.
    [[noreturn]] void Fail();

private:
    HWND _last = nullptr;
};

// The window text of an edit (or any control).
void DDX_Text(CDataExchange* dx, int id, CString& value);
// Decimal; pulling text that is not a 32-bit unsigned number tells the
// operator "Please enter a positive integer." and fails.
void DDX_Text(CDataExchange* dx, int id, UINT& value);
// A signed 32-bit number (blanks around it allowed); other text is refused
// with a message box and the exchange fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
// A check box's state (BST_UNCHECKED, BST_CHECKED).
void DDX_Check(CDataExchange* dx, int id, int& value);
// Subclasses the control into `control` at the first exchange.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// The radio group from `id` to the next control with WS_GROUP: the index
// of its checked button (-1 for none); -1 pushed unchecks them all.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// When pulling: a value outside `minValue` to `maxValue` tells the operator
// "Enter an integer between <min> and <max>." and fails.
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);

// ---- dialogs ----

// A dialog template described in code. Rectangles are in dialog units
// (MapDialogRect: 4 horizontal units are 6 pixels, 8 vertical ones 13).
struct DialogItemTemplate {
    std::string className;  // "BUTTON", "EDIT", "STATIC", "listbox", "SCROLLBAR" or a registered class
    int id = 0;
    RECT rect;
    DWORD style = WS_CHILD | WS_VISIBLE;
    std::string text;
    DWORD exStyle = 0;
};
struct DialogTemplate {
    std::string caption;
    RECT rect;  // position and size of the client area (the frame goes around it)
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = 0;
    // The FONT statement, given to the dialog and its controls; none when 0.
    std::string fontFace;
    int pointSize = 0;
    std::vector<DialogItemTemplate> items;
};
// Registers (or replaces) the template of a dialog id.
void registerDialogTemplate(UINT id, const DialogTemplate& dialogTemplate);
bool hasDialogTemplate(UINT id);

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    // Modeless: creates the dialog and its controls from the template, sends
    // WM_INITDIALOG. False with ERROR_RESOURCE_NAME_NOT_FOUND for an unknown
    // template.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Modal: disables the owner, runs the dialog's loop until EndDialog and
    // answers its result; -1 when the dialog cannot be made (or WM_QUIT came).
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    UINT templateId() const { return m_nIDTemplate; }

protected:
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    BOOL createFromTemplate(HWND owner);
    bool _modal = false;
};

// ---- the application ----

// The wait cursor while the object lives; the earlier cursor comes back after.
class CWaitCursor {
public:
    CWaitCursor() : _previous(::win::SetCursor(::win::LoadCursor(nullptr, IDC_WAIT))) {}
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    ~CWaitCursor() { ::win::SetCursor(_previous); }
    void Restore() { ::win::SetCursor(::win::LoadCursor(nullptr, IDC_WAIT)); }

private:
    HCURSOR _previous;
};

// The framework's Help command.
constexpr UINT ID_HELP = 0xE146;

class CWinApp {
public:
    // The one application of the process (AfxGetApp).
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // The message loop: answers WM_QUIT's code.
    virtual int Run();
    BOOL PumpMessage();
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The application's command map: commands no window took (F1 is ID_HELP);
    // TRUE when handled. Without an override nothing is.
    virtual BOOL OnCmdMsg(UINT id);
    // The framework's help handler: opens m_pszHelpFilePath with the shell;
    // a file that does not exist is said in a message box ("help file not
    // found: " and the path).
    void OnHelp();

    // The profile lives in the registry store, under
    // HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>
    // (without a registry key: Software\<profile name>\<section>).
    void SetRegistryKey(const char* company);
    UINT GetProfileInt(const char* section, const char* entry, int defaultValue);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    CString GetProfileString(const char* section, const char* entry, const char* defaultValue = nullptr);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);

    CString m_pszAppName;
    CString m_pszRegistryKey;
    CString m_pszProfileName;
    CWnd* m_pMainWnd = nullptr;
    // The application's help file; empty: the program's file name with
    // ".chm" in place of its extension.
    CString m_pszHelpFilePath;
    // The program's words after argv[0] (set by AfxWinMain).
    std::vector<std::string> m_lpCmdLine;
};

// Initialises the class library for a program without an application object:
// starts the GUI layer (mfc::startGui). FALSE when it cannot.
BOOL AfxWinInit(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand);

CWinApp* AfxGetApp();
// The application's title: its name, else the program's file name without
// its folder and extension (as for an application built without a name);
// the caption of its message boxes.
const char* AfxGetAppName();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// Offers a message to the PreTranslateMessage of its window and of each
// ancestor's object, innermost first; true when one took it.
BOOL AfxPreTranslateMessage(MSG* msg);
// The name of a class of the stand-in (registered once per combination) with
// the default window procedure.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                HICON icon = nullptr);
// A message box owned by the main window, captioned with the application's name.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

}  // namespace afx

using namespace afx;  // NOLINT: MFC's names are global
