#include "platform/mfc/HtmlDialog.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/com/OcIdl.h"
#include "platform/mfc/Afx.h"
#include "platform/win/Module.h"

namespace mfc {

namespace {

constexpr UINT kTemplate = 0x7F10;          // the view's template (ours)
constexpr UINT kShown = WM_APP + 0x3F10;    // posted once the view is up
constexpr HRESULT kUnknownProtocol = static_cast<HRESULT>(0x800C000D);

std::mutex g_hookMutex;
std::function<void(const HtmlDialogRequest&)> g_hook;

// "name:" in the features as a number (px optional); `fallback` without.
int featureOf(const std::string& features, const std::string& name, int fallback)
{
    const auto at = features.find(name + ":");
    if (at == std::string::npos) return fallback;
    const int value = std::atoi(features.c_str() + at + name.size() + 1);
    return value > 0 ? value : fallback;
}

class CHtmlView : public CDialog {
public:
    CHtmlView(CWnd* owner, HtmlDialogRequest request, const std::string& html)
        : CDialog(kTemplate, owner), _request(std::move(request))
    {
        _document.setHtml(QString::fromUtf8(html.c_str(), static_cast<int>(html.size())));
        _request.title = _document.metaInformation(QTextDocument::DocumentTitle).toStdString();
    }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetWindowText(_request.title.c_str());
        const int width = featureOf(_request.features, "dialogWidth", 400);
        const int height = featureOf(_request.features, "dialogHeight", 300);
        win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER);
        render();
        _request.view = GetSafeHwnd();
        win::PostMessage(GetSafeHwnd(), kShown, 0, 0);
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kShown) {
            std::function<void(const HtmlDialogRequest&)> hook;
            {
                std::lock_guard<std::mutex> lock(g_hookMutex);
                hook = g_hook;
            }
            if (hook) hook(_request);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    void OnPaint() override
    {
        win::PAINTSTRUCT ps;
        const win::HDC dc = win::BeginPaint(GetSafeHwnd(), &ps);
        if (!_pixels.isNull()) {
            win::BITMAPINFO info;
            info.bmiHeader.biWidth = _pixels.width();
            info.bmiHeader.biHeight = -_pixels.height();  // top down
            info.bmiHeader.biBitCount = 32;
            win::SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(_pixels.width()), static_cast<DWORD>(_pixels.height()),
                                   0, 0, 0, static_cast<UINT>(_pixels.height()), _pixels.constBits(), &info,
                                   win::DIB_RGB_COLORS, static_cast<std::size_t>(_pixels.sizeInBytes()));
        }
        win::EndPaint(GetSafeHwnd(), &ps);
    }

private:
    void render()
    {
        win::RECT client{};
        win::GetClientRect(GetSafeHwnd(), &client);
        const int w = std::max(1, static_cast<int>(client.right - client.left));
        const int h = std::max(1, static_cast<int>(client.bottom - client.top));
        _pixels = QImage(w, h, QImage::Format_RGB32);
        _pixels.fill(Qt::white);
        _document.setTextWidth(w);
        QPainter painter(&_pixels);
        _document.drawContents(&painter, QRectF(0, 0, w, h));
    }

    HtmlDialogRequest _request;
    QTextDocument _document;
    QImage _pixels;
};

void registerTemplate()
{
    static const bool registered = [] {
        afx::DialogTemplate t;
        t.rect = win::RECT{0, 0, 200, 150};
        t.style = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU;
        afx::registerDialogTemplate(kTemplate, t);
        return true;
    }();
    (void)registered;
}

const win::SystemFunction g_export("MSHTML", "ShowHTMLDialog", reinterpret_cast<win::FARPROC>(&ShowHTMLDialog));

}  // namespace

void setHtmlDialogHook(std::function<void(const HtmlDialogRequest&)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

HRESULT ShowHTMLDialog(win::HWND owner, IMoniker* moniker, VARIANT* arguments, LPOLESTR features, VARIANT* result)
{
    if (!moniker) return E_INVALIDARG;
    if (result) VariantInit(result);
    LPOLESTR name = nullptr;
    HRESULT hr = moniker->GetDisplayName(nullptr, nullptr, &name);
    if (FAILED(hr)) return hr;
    HtmlDialogRequest request;
    request.owner = owner;
    request.url = com::toUtf8(name);
    CoTaskMemFree(name);
    request.arguments = arguments;
    request.features = features ? com::toUtf8(features) : std::string();
    const std::string scheme = "file://";
    if (request.url.compare(0, scheme.size(), scheme) != 0) return kUnknownProtocol;
    std::ifstream in(request.url.substr(scheme.size()), std::ios::binary);
    if (!in) return static_cast<HRESULT>(0x80070002);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    registerTemplate();
    CHtmlView view(CWnd::FromHandle(owner), request, html);
    view.DoModal();
    return S_OK;
}

}  // namespace mfc
