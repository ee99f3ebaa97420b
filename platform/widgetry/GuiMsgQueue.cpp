/*
 * Owns message windows and deletes them once their answers have been handled. A window's
 * destructor calls forget, the one place where a dying window is dropped from the queue's records,
 * so deleting a window is enough to remove it. An answer runs through answered, which calls the
 * answer function and then endMsgLess, unless the function has already deleted the window.
 */
#include "platform/widgetry/GuiMsgQueue.h"

#include <algorithm>

GuiMsgQueue::GuiMsgQueue(MsgWnd::AnswerFn answer) : _pfnAnswer(answer) {}

GuiMsgQueue::~GuiMsgQueue()
{
    while (!_vInfoWnds.empty()) delete _vInfoWnds.back();
    delete _pMsgLess;
}

MsgWnd* GuiMsgQueue::msgBox(const std::string& text, int x, int y, MsgWnd::MsgWndStyle style,
                            const std::string& title, win::HWND owner)
{
    // Held by the queue from its construction on.
    return new MsgWnd(text, x, y, style, title, _pfnAnswer, owner, this);
}

MsgWnd* GuiMsgQueue::setMsgLess(MsgWnd* window)
{
    // Setting the current message again must not delete it as its own predecessor.
    if (window == _pMsgLess) return window;
    MsgWnd* previous = _pMsgLess;
    // Cleared before the delete, so the queue never points to a window under destruction.
    _pMsgLess = nullptr;
    delete previous;
    if (window) {
        if (window->m_pQueue && window->m_pQueue != this) window->m_pQueue->forget(window);
        // An information window that becomes the current message leaves the list, so it has one
        // owner entry only.
        _vInfoWnds.erase(std::remove(_vInfoWnds.begin(), _vInfoWnds.end(), window), _vInfoWnds.end());
        window->m_pQueue = this;
        // Its answer now goes to its own answer function instead of the queue's.
        window->m_bQueueAnswers = false;
    }
    _pMsgLess = window;
    return window;
}

bool GuiMsgQueue::isMsgLess(MsgWnd* window) const { return window && window == _pMsgLess; }

void GuiMsgQueue::endMsgLess(int, MsgWnd* window)
{
    if (window && owns(window)) delete window;  // leaves the queue through forget
}

void GuiMsgQueue::answered(int answer, MsgWnd* window)
{
    // Lives on the stack for the length of this call; forget sets its flag through the pointer in
    // _vAnswering, and done must remove that pointer on every way out.
    Answering answering{window};
    _vAnswering.push_back(&answering);
    const auto done = [&] {
        _vAnswering.erase(std::remove(_vAnswering.begin(), _vAnswering.end(), &answering), _vAnswering.end());
    };
    try {
        if (_pfnAnswer) _pfnAnswer(answer, window);
    } catch (...) {
        done();
        // A function that throws still has its window ended before the exception goes on.
        if (!answering.gone) endMsgLess(answer, window);
        throw;
    }
    done();
    // Unless the function ended it (the window may be gone, its address
    // reused by another).
    if (!answering.gone) endMsgLess(answer, window);
}

void GuiMsgQueue::forget(MsgWnd* window)
{
    _vInfoWnds.erase(std::remove(_vInfoWnds.begin(), _vInfoWnds.end(), window), _vInfoWnds.end());
    if (_pMsgLess == window) _pMsgLess = nullptr;
    // Marks every running call for this window, as answers can nest when a function runs a message
    // loop.
    for (Answering* a : _vAnswering)
        if (a->window == window) a->gone = true;
    window->m_pQueue = nullptr;
}

bool GuiMsgQueue::owns(MsgWnd* window) const
{
    return window == _pMsgLess || std::find(_vInfoWnds.begin(), _vInfoWnds.end(), window) != _vInfoWnds.end();
}
