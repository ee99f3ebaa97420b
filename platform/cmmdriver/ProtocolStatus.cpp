#include "platform/cmmdriver/ProtocolStatus.h"

namespace CMMDriverLib {

win::HWND CThreadSafeCMMProtocolStatus::GetParentWnd()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _calls.push_back("GetParentWnd");
    return _parent;
}

void CThreadSafeCMMProtocolStatus::EnableModeless(win::BOOL enable)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _calls.push_back(std::string("EnableModeless ") + (enable ? "1" : "0"));
}

int CThreadSafeCMMProtocolStatus::MessageBoxA(const char* text, const char* caption, win::UINT type)
{
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _calls.push_back("MessageBoxA " + std::to_string(type) + "|" + (caption ? caption : "") + "|" +
                         (text ? text : ""));
        observer = _observer;
    }
    if (observer) observer();
    std::lock_guard<std::mutex> lock(_mutex);
    return _answer;
}

void CThreadSafeCMMProtocolStatus::setMessageBoxObserver(std::function<void()> observer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _observer = std::move(observer);
}

bool CThreadSafeCMMProtocolStatus::IsConnected() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _connected;
}

void CThreadSafeCMMProtocolStatus::SetConnected(bool connected)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _connected = connected;
}

void CThreadSafeCMMProtocolStatus::setParentWnd(win::HWND wnd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _parent = wnd;
}

void CThreadSafeCMMProtocolStatus::setMessageBoxAnswer(int button)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _answer = button;
}

std::vector<std::string> CThreadSafeCMMProtocolStatus::calls() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _calls;
}

}  // namespace CMMDriverLib
