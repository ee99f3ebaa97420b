/*
 * Collects text under a lock and lets the edit control's own thread insert it. AddText extends
 * m_pending and posts WM_ADDTEXT unless m_posted says a request is already under way. The handler
 * calls OnAddText, which declines while the user has a selection or is away from the end; a timer
 * then retries with force, and that append restores selection and scroll position. Text leaves
 * m_pending only after it has been inserted, so a declined attempt loses nothing.
 */
#include "ui/components/tools/EditLog.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/mfc/Windows.h"
#include "ui/components/tools/ToolsLibrary.h"

// Without a control, text given to AddText gathers in m_pending; once one is attached, the next
// AddText posts the request that delivers it.
CEditLog::CEditLog(HWND edit, UINT periodMs) : m_period(periodMs)
{
    if (edit) attach(edit);
}

CEditLog::~CEditLog()
{
    if (HWND hwnd = GetHandle(); hwnd && m_timer) KillTimer(hwnd, m_timer);
}

void CEditLog::attach(HWND edit)
{
    // A limit of zero means the largest the control supports; under the default limit a long log
    // would stop growing.
    if (SubclassWindow(edit, true)) SendMessage(edit, EM_SETLIMITTEXT, 0, 0);
}

void CEditLog::SetEditCtrl(HWND edit)
{
    if (GetHandle()) UnsubclassWindow();
    attach(edit);
}

void CEditLog::AddText(const wchar_t* text, bool convert)
{
    if (!text) return;
    HWND target = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (convert) {
            const std::size_t n = std::wcslen(text);
            // Room for the worst case, where every character is a line feed and doubles: "a\n"
            // goes from 2 characters to 3, "\n\n" from 2 to 4.
            m_pending.reserve(m_pending.size() + 2 * n);
            for (std::size_t i = 0; i < n; ++i) {
                if (text[i] == L'\n') m_pending.push_back(L'\r');
                m_pending.push_back(text[i]);
            }
        } else {
            m_pending.append(text);
        }
        target = GetHandle();
        // One outstanding request is enough, because the handler reads m_pending when it runs and
        // so finds text added after the post.
        if (m_posted || !target) return;
        m_posted = true;
    }
    if (!PostMessage(target, WM_ADDTEXT, 0, 0)) {
        std::lock_guard<std::mutex> lock(m_lock);
        // With the flag left set, no later AddText would post again; clearing it lets the next
        // call retry with the text still pending.
        m_posted = false;
    }
}

void CEditLog::AddText(const char* text, bool convert)
{
    if (!text) return;
    {
        // This lock must end before the wide overload is called, as that takes the same mutex and
        // std::mutex is not recursive.
        std::lock_guard<std::mutex> lock(m_lock);
        m_added.append(text);
    }
    // A length of -1 makes the count include the terminating null, so the buffer needs no extra
    // element.
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 0) return;
    constexpr int kStackChars = 1024;
    wchar_t stackBuffer[kStackChars];
    std::unique_ptr<wchar_t[]> heap;
    wchar_t* wide = stackBuffer;
    if (size > kStackChars) {
        heap.reset(new wchar_t[static_cast<std::size_t>(size)]);
        wide = heap.get();
    }
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, size);
    AddText(static_cast<const wchar_t*>(wide), convert);
}

std::string CEditLog::GetAddedText()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::string taken;
    taken.swap(m_added);
    return taken;
}

bool CEditLog::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
        case WM_DESTROY:
            OnDestroy();
            result = 0;
            return true;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wParam));
            result = 0;
            return true;
        case WM_ADDTEXT:
            // A declined append leaves its text pending, and a timer already running is kept, so
            // steady output cannot keep postponing the forced attempt.
            if (!OnAddText(false) && !m_timer) m_timer = SetTimer(GetHandle(), RETRY_TIMER, m_period);
            result = 0;
            return true;
        default:
            return CSubclassWnd::ProcessWindowMessage(message, wParam, lParam, result);
    }
}

void CEditLog::OnTimer(UINT_PTR id)
{
    // A forced append returns false only when there is no window, so the timer normally stops
    // after one tick.
    if (id == RETRY_TIMER && m_timer && OnAddText(true)) {
        KillTimer(GetHandle(), m_timer);
        m_timer = 0;
    }
}

void CEditLog::OnDestroy()
{
    if (HWND hwnd = GetHandle(); hwnd && m_timer) {
        KillTimer(hwnd, m_timer);
        m_timer = 0;
    }
    UnsubclassWindow();
}

namespace {
std::size_t appendLength(const std::wstring& pending)
{
    if (pending.size() <= CEditLog::MAX_APPEND) return pending.size();
    // The search starts at the last index that fits: a line feed at index 131000 gives a piece of
    // 131001 characters, line feed included.
    const std::size_t lineEnd = pending.rfind(L'\n', CEditLog::MAX_APPEND - 1);
    if (lineEnd != std::wstring::npos) return lineEnd + 1;
    // No line end: cut, but never between CR and LF.
    return pending[CEditLog::MAX_APPEND - 1] == L'\r' ? CEditLog::MAX_APPEND - 1 : CEditLog::MAX_APPEND;
}

void insertText(HWND edit, const std::wstring& text)
{
    if (uitools::ntFamily()) {
        // EM_REPLACESEL replaces the selection, so callers first collapse it at the end of the
        // text to make this an append; FALSE keeps it out of the undo buffer.
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        return;
    }
    const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(std::max(size, 1)), '\0');
    if (size > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(narrow.c_str()));
}
}  // namespace

bool CEditLog::OnAddText(bool force)
{
    HWND edit = GetHandle();
    std::wstring copy;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only a copy is taken, and the lock is released before any message goes to the control,
        // so threads in AddText do not wait for it to draw.
        copy = m_pending.substr(0, appendLength(m_pending));
        m_posted = false;
    }
    if (!edit) return false;
    DWORD start = 0, end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0));
    bool appended = false;
    if (start == end && end == length) {
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(edit, SB_VERT, &si);
        // Tests for the lowest scroll position: with nMax 99 and nPage 20 that is 80, and 99 - 20
        // + 1 = 80.
        if (si.nPos >= si.nMax - static_cast<int>(si.nPage) + 1) {
            SendMessage(edit, EM_SETSEL, length, length);
            insertText(edit, copy);
            appended = true;
        } else if (!force) {
            return false;
        }
    } else {
        if (!force) return false;
        // EM_GETSEL returns the ends in ascending order without telling which holds the caret. The
        // end nearer the caret is moved into `end`, where EM_SETSEL puts the caret: for 10 to 20
        // with the caret at 10, the pair becomes 20, 10.
        if (start != end) {
            POINT caret;
            GetCaretPos(&caret);
            const int at = LOWORD(static_cast<std::uintptr_t>(
                SendMessage(edit, EM_CHARFROMPOS, 0, MAKELPARAM(caret.x, caret.y))));
            const long s = static_cast<long>(start % 65535), e = static_cast<long>(end % 65535);
            if (std::labs(s - at) < std::labs(e - at)) std::swap(start, end);
        }
    }
    if (!appended) {
        // Drawing is off while the selection jumps to the end and back, which would otherwise
        // flicker; the control is invalidated afterwards to show the result.
        SendMessage(edit, WM_SETREDRAW, FALSE, 0);
        const auto first = static_cast<int>(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
        SendMessage(edit, EM_SETSEL, length, length);
        insertText(edit, copy);
        SendMessage(edit, EM_SETSEL, start, end);
        const auto now = static_cast<int>(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
        SendMessage(edit, EM_LINESCROLL, 0, first - now);
        SendMessage(edit, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(edit, nullptr, TRUE);
    }
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Other threads only add at the back, so the first copy.size() characters are still the
        // ones just inserted.
        m_pending.erase(0, copy.size());
        // If AddText has posted meanwhile, its request will also carry the rest, and a second one
        // is not needed.
        more = !m_pending.empty() && !m_posted;
        m_posted = m_posted || more;
    }
    // The rest goes with a request of its own, so that the window's other
    // messages are served in between.
    if (more && !PostMessage(edit, WM_ADDTEXT, 0, 0)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_posted = false;
    }
    return true;
}
