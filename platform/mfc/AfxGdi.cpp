/*
 * Provides string editing on a std::string, and owners for GDI handles and device contexts. A GDI
 * object holds at most one handle, taken by Attach and deleted by its destructor unless Detach
 * gives it up first. A device context deletes its handle only when it made it; the paint, client
 * and window contexts hand theirs back to the window instead. Handles that come from elsewhere,
 * such as the object SelectObject replaces, are wrapped in per-thread temporaries that clear their
 * handle before the base destructor can delete it.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/mfc/Afx.h"

namespace afx {

// ---- geometry, strings ----

void CRect::NormalizeRect()
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

// Formats in two passes, one to measure and one to write. The result is built apart from _s and
// moved in last, so an argument may point into this string's own text.
void CString::FormatV(const char* format, va_list args)
{
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and `args` stays fresh for
    // the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative count is a formatting error; the string is then emptied, not left with its old
    // text.
    if (n < 0) {
        _s.clear();
        return;
    }
    // One byte more than the text for the terminator vsnprintf writes; the resize below cuts it
    // off. "%d" with 42 gives n = 2, a buffer of 3 and a final length of 2.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    _s = std::move(out);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// The new text is formatted in a string of its own and appended afterwards, so this string may
// itself be an argument.
void CString::AppendFormat(const char* format, ...)
{
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    _s += more._s;
}

CString CString::Left(int n) const { return CString(_s.substr(0, static_cast<std::size_t>(std::max(n, 0)))); }
CString CString::Right(int n) const
{
    // Clamped at both ends: a negative n gives an empty string, and an n beyond the length gives
    // the whole string.
    const std::size_t k = std::min(_s.size(), static_cast<std::size_t>(std::max(n, 0)));
    return CString(_s.substr(_s.size() - k));
}
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
CString CString::Mid(int first, int n) const
{
    first = std::max(first, 0);
    // substr throws for a start beyond the end, so that case is answered here. The count needs no
    // upper limit: Mid(1, 10) of "abc" is "bc".
    if (first >= GetLength() || n <= 0) return CString();
    return CString(_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
}
int CString::Find(char c, int start) const
{
    if (start < 0 || start >= GetLength()) return -1;
    const auto i = _s.find(c, static_cast<std::size_t>(start));
    return i == std::string::npos ? -1 : static_cast<int>(i);
}
int CString::Find(const char* sub, int start) const
{
    // Unlike the search for a character, a start equal to the length is allowed, so an empty `sub`
    // is found at the very end.
    if (!sub || start < 0 || start > GetLength()) return -1;
    const auto i = _s.find(sub, static_cast<std::size_t>(start));
    return i == std::string::npos ? -1 : static_cast<int>(i);
}
int CString::ReverseFind(char c) const
{
    const auto i = _s.rfind(c);
    return i == std::string::npos ? -1 : static_cast<int>(i);
}
int CString::Replace(const char* from, const char* to)
{
    // An empty search text would match at every position without moving on, so it replaces
    // nothing.
    if (!from || !*from) return 0;
    const std::string f(from), t(to ? to : "");
    int count = 0;
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again: "a" to "aa" in "aba" gives "aabaa" and a count of 2.
    for (std::size_t i = _s.find(f); i != std::string::npos; i = _s.find(f, i + t.size())) {
        _s.replace(i, f.size(), t);
        ++count;
    }
    return count;
}
int CString::Replace(char from, char to)
{
    int count = 0;
    for (char& c : _s)
        if (c == from) c = to, ++count;
    return count;
}
int CString::Remove(char c)
{
    const std::size_t before = _s.size();
    _s.erase(std::remove(_s.begin(), _s.end(), c), _s.end());
    return static_cast<int>(before - _s.size());
}
int CString::Insert(int index, const char* text)
{
    // The index is clamped to the string: below 0 inserts at the front, beyond the end appends.
    // Null inserts nothing.
    _s.insert(static_cast<std::size_t>(std::min(std::max(index, 0), GetLength())), text ? text : "");
    return GetLength();
}
int CString::Delete(int index, int count)
{
    if (index >= 0 && index < GetLength() && count > 0)
        _s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}
CString& CString::MakeUpper()
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which bytes above 127 become where char is signed.
    for (char& c : _s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}
CString& CString::MakeLower()
{
    for (char& c : _s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft()
{
    std::size_t i = 0;
    while (i < _s.size() && std::isspace(static_cast<unsigned char>(_s[i]))) ++i;
    _s.erase(0, i);
    return *this;
}
CString& CString::TrimRight()
{
    while (!_s.empty() && std::isspace(static_cast<unsigned char>(_s.back()))) _s.pop_back();
    return *this;
}
CString& CString::TrimLeft(char c)
{
    std::size_t i = 0;
    while (i < _s.size() && _s[i] == c) ++i;
    _s.erase(0, i);
    return *this;
}
CString& CString::TrimRight(char c)
{
    while (!_s.empty() && _s.back() == c) _s.pop_back();
    return *this;
}
// Bytes after ASCII case folding, whatever the locale.
int CString::CompareNoCase(const char* o) const
{
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    const unsigned char* a = reinterpret_cast<const unsigned char*>(_s.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(o ? o : "");
    for (;; ++a, ++b) {
        // Both sides are folded to lower case first, so 'B' against 'a' is 98 - 97 and answers 1.
        // The shorter text ends in its zero byte, which sorts before every other byte.
        const int d = fold(*a) - fold(*b);
        if (d != 0) return d < 0 ? -1 : 1;
        if (*a == 0) return 0;
    }
}
// Grows the string with zero bytes when needed but never shortens it. The pointer holds until the
// string next changes; ReleaseBuffer then sets the length to what was written.
char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) _s.resize(static_cast<std::size_t>(minLength));
    return &_s[0];
}
void CString::ReleaseBuffer(int newLength)
{
    // A negative length means up to the first zero byte, which drops the padding GetBuffer added.
    if (newLength < 0) newLength = static_cast<int>(std::strlen(_s.c_str()));
    _s.resize(static_cast<std::size_t>(std::min(newLength, GetLength())));
}

// ---- GDI objects ----

namespace {

// Non-owning wrappers answered by SelectObject and FromHandle, per thread.
template <class T>
T* tempObject(HGDIOBJ handle)
{
    // This destructor runs before that of CGdiObject, which would delete the handle; clearing it
    // leaves the object to its real owner.
    struct Temp : T {
        ~Temp() override { this->m_hObject = nullptr; }
    };
    // Each type T has its own map on each thread, so a handle asked for again gets the same
    // wrapper, and wrappers are not shared between threads.
    thread_local std::map<HGDIOBJ, std::unique_ptr<Temp>> temps;
    if (!handle) return nullptr;
    auto& slot = temps[handle];
    if (!slot) {
        slot = std::make_unique<Temp>();
        slot->m_hObject = handle;
    }
    return slot.get();
}

// Bitmap `id` made by `load` from the first module that holds it, the
// program's own module tried first.
template <class Key, class Load>
HBITMAP firstBitmap(Key id, Load load)
{
    std::vector<HINSTANCE> modules = ::win::bitmapResourceModules(id);
    const HINSTANCE program = AfxGetInstanceHandle();
    const auto it = std::find(modules.begin(), modules.end(), program);
    // Moves the program's module to the front and keeps the order of the others: A, B, P, C
    // becomes P, A, B, C.
    if (it != modules.end()) std::rotate(modules.begin(), it, it + 1);
    for (HINSTANCE module : modules)
        if (HBITMAP bitmap = load(module)) return bitmap;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

}  // namespace

HGDIOBJ CGdiObject::safeHandle(const CGdiObject* object) { return object ? object->m_hObject : nullptr; }

CGdiObject::~CGdiObject() { DeleteObject(); }

// Takes ownership: the destructor will delete the handle. An object that already holds one
// refuses, so the handle it owns is not overwritten.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object || m_hObject) return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    // Detach clears the member before the deletion, so a second call, or the destructor after an
    // explicit call, finds nothing to delete.
    return ::win::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(GetStockObject(index)); }

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::win::CreatePen(style, width, color)); }
CPen* CPen::FromHandle(HPEN pen) { return tempObject<CPen>(pen); }
BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::win::CreateSolidBrush(color)); }
BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::win::CreateSolidBrush(GetSysColor(index))); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return tempObject<CBrush>(brush); }
BOOL CFont::CreateFontIndirect(const LOGFONT* font) { return Attach(::win::CreateFontIndirect(font)); }
BOOL CFont::CreatePointFont(int pointSize, const char* face, CDC*)
{
    LOGFONT lf;
    // The size is in tenths of a point, taken at a fixed 96 dots per inch without asking the
    // device context: 90 (9 points) gives 90 * 96 / 720 = 12. The minus sign asks for character
    // height, not cell height.
    lf.lfHeight = -MulDiv(pointSize, 96, 720);
    if (face) std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
    return CreateFontIndirect(&lf);
}
CFont* CFont::FromHandle(HFONT font) { return tempObject<CFont>(font); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::win::CreateCompatibleBitmap(CDC::safeHdc(dc), width, height));
}
BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::win::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
BOOL CBitmap::LoadBitmap(UINT id)
{
    const HBITMAP bitmap =
        firstBitmap(id, [id](HINSTANCE module) { return ::win::LoadBitmap(module, MAKEINTRESOURCE(id)); });
    return bitmap ? Attach(bitmap) : FALSE;
}
BOOL CBitmap::LoadBitmap(const char* name)
{
    const HBITMAP bitmap = firstBitmap(name, [name](HINSTANCE module) { return ::win::LoadBitmap(module, name); });
    return bitmap ? Attach(bitmap) : FALSE;
}
BOOL CBitmap::LoadMappedBitmap(UINT id, UINT flags, LPCOLORMAP map, int mapSize)
{
    const HBITMAP bitmap = firstBitmap(id, [=](HINSTANCE module) {
        return ::win::CreateMappedBitmap(module, static_cast<std::intptr_t>(id), flags, map, mapSize);
    });
    return bitmap ? Attach(bitmap) : FALSE;
}
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return tempObject<CBitmap>(bitmap); }

// ---- device contexts ----

namespace {
struct TempDc : CDC {
    ~TempDc() override { m_hDC = nullptr; }
};
std::map<HDC, std::unique_ptr<TempDc>>& tempDcs()
{
    thread_local std::map<HDC, std::unique_ptr<TempDc>> m;
    return m;
}
}  // namespace

HDC CDC::safeHdc(const CDC* dc) { return dc ? dc->m_hDC : nullptr; }

CDC::~CDC()
{
    // Only a context made by CreateCompatibleDC is deleted here; one taken with Attach is not
    // marked as owned.
    if (_ownsDc) DeleteDC();
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC) return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = nullptr;
    _ownsDc = false;
    return h;
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc) return nullptr;
    auto& slot = tempDcs()[dc];
    if (!slot) {
        slot = std::make_unique<TempDc>();
        slot->m_hDC = dc;
    }
    return slot.get();
}

// Pointers that FromHandle gave out on this thread are dead after this, so none may be kept across
// it.
void CDC::DeleteTempMap() { tempDcs().clear(); }

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    if (m_hDC) return FALSE;
    m_hDC = ::win::CreateCompatibleDC(safeHdc(dc));
    _ownsDc = m_hDC != nullptr;
    return _ownsDc;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    const HDC h = Detach();
    return ::win::DeleteDC(h);
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(WindowFromDC(m_hDC)); }

// The answer is a temporary wrapper of the previous object, not the C++ object that was selected,
// so compare handles and not pointers. It does not own the handle and serves to select the old
// object back.
CPen* CDC::SelectObject(CPen* pen) { return CPen::FromHandle(::win::SelectObject(m_hDC, CGdiObject::safeHandle(pen))); }
CBrush* CDC::SelectObject(CBrush* brush) { return CBrush::FromHandle(::win::SelectObject(m_hDC, CGdiObject::safeHandle(brush))); }
CFont* CDC::SelectObject(CFont* font) { return CFont::FromHandle(::win::SelectObject(m_hDC, CGdiObject::safeHandle(font))); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) { return CBitmap::FromHandle(::win::SelectObject(m_hDC, CGdiObject::safeHandle(bitmap))); }
CGdiObject* CDC::SelectStockObject(int index)
{
    return tempObject<CGdiObject>(::win::SelectObject(m_hDC, GetStockObject(index)));
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old;
    ::win::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetViewportOrg() const
{
    POINT p;
    ::win::GetViewportOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old;
    ::win::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}
CPoint CDC::MoveTo(int x, int y)
{
    POINT old;
    ::win::MoveToEx(m_hDC, x, y, &old);
    return old;
}

void CDC::FillSolidRect(const RECT* r, COLORREF color)
{
    const HBRUSH brush = ::win::CreateSolidBrush(color);
    ::win::FillRect(m_hDC, r, brush);
    ::win::DeleteObject(brush);
}
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}
// The right and bottom edges are drawn last at full length and lie just inside the rectangle. For
// 0, 0, 10, 10 the top line covers x 0 to 8, the right line is x = 9 and the bottom line y = 9, so
// the top right and bottom left corners take `bottomRight`.
void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight)
{
    const int w = r->right - r->left, h = r->bottom - r->top;
    FillSolidRect(r->left, r->top, w - 1, 1, topLeft);
    FillSolidRect(r->left, r->top, 1, h - 1, topLeft);
    FillSolidRect(r->right - 1, r->top, 1, h, bottomRight);
    FillSolidRect(r->left, r->bottom - 1, w, 1, bottomRight);
}

CSize CDC::GetTextExtent(const char* text, int length) const
{
    SIZE s;
    ::win::GetTextExtentPoint32(m_hDC, text, length, &s);
    return s;
}

BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop)
{
    return ::win::BitBlt(m_hDC, x, y, w, h, safeHdc(src), sx, sy, rop);
}
BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop)
{
    return ::win::StretchBlt(m_hDC, x, y, w, h, safeHdc(src), sx, sy, sw, sh, rop);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(CWnd::safeHwnd(wnd)) { Attach(BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC()
{
    // EndPaint must match the BeginPaint of the constructor and needs the same m_ps. Detach
    // follows, so the base destructor finds no handle left.
    if (m_hDC) EndPaint(m_hWnd, &m_ps);
    Detach();
}
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(CWnd::safeHwnd(wnd)) { Attach(::win::GetDC(m_hWnd)); }
CClientDC::~CClientDC()
{
    // A window's context is released to the window, not deleted, which is why it is detached
    // before the base destructor runs.
    if (m_hDC) ::win::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}
CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(CWnd::safeHwnd(wnd)) { Attach(::win::GetWindowDC(m_hWnd)); }
CWindowDC::~CWindowDC()
{
    if (m_hDC) ::win::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}

}  // namespace afx
