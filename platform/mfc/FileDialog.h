#pragma once

// The common file dialog (open and save) of the class library. On a display
// without a responder it is a Qt file dialog; a test installs a responder
// that answers instead (as message boxes and popup menus do); offscreen
// without one it logs and answers IDCANCEL.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/Afx.h"

namespace win {
constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4, OFN_NOCHANGEDIR = 0x8,
                OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000;
}  // namespace win

namespace mfc {

// What a file dialog asks: the filters as (label, patterns) pairs in their
// order, patterns separated by ';' as in the filter text.
struct FileDialogRequest {
    win::HWND owner = nullptr;
    bool open = true;
    std::string title;
    std::string defaultExtension;  // without the dot; empty for none
    std::string fileName;          // the initial name
    std::string initialDir;
    win::DWORD flags = 0;
    std::vector<std::pair<std::string, std::string>> filters;
};
// IDOK with the chosen path, or IDCANCEL.
struct FileDialogAnswer {
    int result = win::IDCANCEL;
    std::string path;
};
using FileDialogResponder = std::function<FileDialogAnswer(const FileDialogRequest&)>;
// Called on the thread of DoModal; null removes it.
void setFileDialogResponder(FileDialogResponder responder);

// "A|*.a|B|*.b||" as (label, patterns) pairs; a label without its patterns
// is dropped.
std::vector<std::pair<std::string, std::string>> parseFileFilter(const std::string& filter);

}  // namespace mfc

namespace afx {

class CFileDialog {
public:
    // `defaultExtension` with or without its dot; `filter` in the
    // "A|*.a|B|*.b||" form.
    explicit CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                         CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK once a path was chosen (a name without extension gets the
    // default one), else IDCANCEL.
    virtual INT_PTR DoModal();
    // The chosen path (empty before a confirmed DoModal).
    CString GetPathName() const { return CString(_path); }
    // The name part of the chosen path.
    CString GetFileName() const;
    CString GetFileExt() const;

    // The parts of the system's structure that callers set.
    struct OpenFileName {
        const char* lpstrTitle = nullptr;
        const char* lpstrInitialDir = nullptr;
        DWORD Flags = 0;
    } m_ofn;

private:
    bool _open;
    std::string _defaultExtension;
    std::string _fileName;
    std::string _filter;
    CWnd* _parent;
    std::string _path;
};

}  // namespace afx
