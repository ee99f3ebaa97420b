// The common file dialog: the test's responder, else a Qt file dialog on a
// display; offscreen without a responder it answers IDCANCEL.
#include "platform/mfc/FileDialog.h"

#include <log4cplus/loggingmacros.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStringList>

#include <mutex>

#include "platform/mfc/MfcLogger.h"
#include "platform/mfc/detail/MfcQt.h"

namespace mfc {

namespace {

// Runs the open and save dialog: DoModal turns the dialog's fields into a request, gets an answer
// from a responder or from a Qt dialog, and keeps the resulting path for the getters. An installed
// responder is asked first, even when a display exists. The responder is the only state shared
// between dialogs, and this mutex guards both its replacement and its reading. The getters work on
// the path of the last DoModal, so they are empty until one returns IDOK.
std::mutex g_responderMutex;
FileDialogResponder g_responder;

// Returns a copy so that the responder runs without the lock. It may then install or remove a
// responder itself without deadlocking on this non-recursive mutex.
FileDialogResponder responder()
{
    std::lock_guard<std::mutex> lock(g_responderMutex);
    return g_responder;
}

// The name part of a path.
std::string namePart(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with the default extension when its name has none.
std::string withDefaultExtension(const std::string& path, const std::string& extension)
{
    if (path.empty() || extension.empty()) return path;
    const std::string name = namePart(path);
    // Only the name is searched for a dot, so "/a.b/report" with "txt" becomes "/a.b/report.txt".
    // A path ending in a slash has no name and stays as it is.
    if (name.empty() || name.find('.') != std::string::npos) return path;
    return path + "." + extension;
}

// A Qt name filter: the label, with its patterns in parentheses unless the
// label shows them already.
QString qtFilter(const std::pair<std::string, std::string>& f)
{
    QString patterns = QString::fromStdString(f.second);
    // Qt separates patterns with spaces: "*.a;*.b" becomes "*.a *.b".
    patterns.replace(';', ' ');
    const QString label = QString::fromStdString(f.first);
    if (label.contains('(')) return label;
    return label + " (" + patterns + ")";
}

FileDialogAnswer runQtDialog(const FileDialogRequest& r)
{
    QWidget* parent = r.owner ? detail::widgetOf(r.owner) : nullptr;
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // AnyFile lets the user type a name that does not exist yet, which saving needs; only an open
    // with OFN_FILEMUSTEXIST insists on an existing file.
    dialog.setFileMode(r.open && (r.flags & win::OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                     : QFileDialog::AnyFile);
    // Qt asks before overwriting by default, so the absence of the flag has to be turned into an
    // option.
    if (!(r.flags & win::OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!r.title.empty()) dialog.setWindowTitle(QString::fromStdString(r.title));
    if (!r.initialDir.empty()) dialog.setDirectory(QString::fromStdString(r.initialDir));
    if (!r.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(r.defaultExtension));
    QStringList filters;
    for (const auto& f : r.filters) filters << qtFilter(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!r.fileName.empty()) dialog.selectFile(QString::fromStdString(r.fileName));
    FileDialogAnswer answer;
    // The untouched answer already means IDCANCEL with no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.result = win::IDOK;
    answer.path = dialog.selectedFiles().front().toStdString();
    return answer;
}

}  // namespace

void setFileDialogResponder(FileDialogResponder r)
{
    std::lock_guard<std::mutex> lock(g_responderMutex);
    g_responder = std::move(r);
}

std::vector<std::pair<std::string, std::string>> parseFileFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    // The bound includes the size itself: after a trailing bar the next part is empty and ends the
    // loop. For "A|*.a|" the parts are "A" and "*.a", giving one pair.
    while (at <= filter.size()) {
        const auto bar = filter.find('|', at);
        const std::string part = filter.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        if (part.empty()) break;  // "||" ends the list
        parts.push_back(part);
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

}  // namespace mfc

namespace afx {

// Null strings become empty ones, which stand for "not given" from here on. The title and initial
// directory are set later through m_ofn as plain pointers, so their text must stay alive until
// DoModal has read it.
CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : _open(openFileDialog != 0), _defaultExtension(defaultExtension ? defaultExtension : ""),
      _fileName(fileName ? fileName : ""), _filter(filter ? filter : ""), _parent(parent)
{
    if (!_defaultExtension.empty() && _defaultExtension[0] == '.') _defaultExtension.erase(0, 1);
    m_ofn.Flags = flags;
}

INT_PTR CFileDialog::DoModal()
{
    mfc::FileDialogRequest request;
    request.owner = _parent ? _parent->GetSafeHwnd() : nullptr;
    request.open = _open;
    request.title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "";
    request.defaultExtension = _defaultExtension;
    request.fileName = _fileName;
    request.initialDir = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : "";
    request.flags = m_ofn.Flags;
    request.filters = mfc::parseFileFilter(_filter);
    // Cleared before asking, so a cancelled second run does not leave the path of the first.
    _path.clear();
    mfc::FileDialogAnswer answer;
    if (const mfc::FileDialogResponder r = mfc::responder()) {
        // The Qt dialog is a widget and needs a QApplication; a plain QCoreApplication, or none at
        // all, goes to the cancelling branch.
        answer = r(request);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) &&
               QGuiApplication::platformName() != QLatin1String("offscreen")) {
        answer = mfc::runQtDialog(request);
    } else {
        LOG4CPLUS_INFO(mfc::logger(), "file dialog \"" << request.title << "\" (" << request.fileName
                                                       << "): no display, cancelled");
        return IDCANCEL;
    }
    // IDOK without a path counts as a cancel, so IDOK from here means that GetPathName has
    // something to return.
    if (answer.result != IDOK || answer.path.empty()) return IDCANCEL;
    _path = mfc::withDefaultExtension(answer.path, _defaultExtension);
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    return CString(mfc::namePart(_path));
}

CString CFileDialog::GetFileExt() const
{
    const std::string name = mfc::namePart(_path);
    // The last dot counts: "a.tar.gz" gives "gz". The directories are cut off first, so a dot in
    // them is not taken for an extension.
    const auto dot = name.find_last_of('.');
    return CString(dot == std::string::npos ? std::string() : name.substr(dot + 1));
}

}  // namespace afx
