#pragma once

#include "platform/mfc/Afx.h"
#include "platform/mfc/ShlObj.h"

class CPathDialog;

// Subclasses the folder browser for its dialog: the OK button and the typed path.
class CPathDialogSub : public CWnd {
public:
    explicit CPathDialogSub(CPathDialog* dialog) : m_pPathDialog(dialog) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CPathDialog* m_pPathDialog;
};

// The folder chooser: the shell's folder browser with an edit box for a
// typed path; a missing folder is offered for creation, every level of it.
//
// Static helpers of the folder chooser on native paths: "/" is the root and
// the separator; "//server/share" is a network path, accepted only when
// network folders are allowed. Paths are at most 259 characters.
class CPathDialog {
public:
    static constexpr int kMaxPath = 260;
    static constexpr int IDC_FOLDERTREE_EDIT = 14148;  // the edit box added to the browser

    // Each may be null: the shell's caption, no title, the current directory, no owner.
    CPathDialog(const char* caption = nullptr, const char* title = nullptr, const char* initialPath = nullptr,
                CWnd* parent = nullptr);
    virtual ~CPathDialog();
    CPathDialog(const CPathDialog&) = delete;
    CPathDialog& operator=(const CPathDialog&) = delete;

    // IDOK when a folder was chosen and exists (created when needed), else -1.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return CString(m_szPathName); }
    static int BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

    static void AllowNetWorkDirectories(bool allow = true) { m_bNetworkDirAllowed = allow; }
    // 0 when the folder exists or was created, -1 when the user declined,
    // 1 invalid, 2 not created; the user is asked and told in message boxes.
    static int MakeSurePathExists(const char* path);
    // 0 valid (and, unless validateOnly, existing), 1 invalid, 2 cannot be
    // created. Every component is checked before any folder is created; a
    // network path is never created (2 unless validateOnly).
    static int Touch(const char* path, bool validateOnly = false);
    // Whether one path component is acceptable.
    static bool IsFileNameValid(const char* name);
    // Appends "/more" to root (no second separator after the root "/"); 0,
    // or 1 for an empty root or a result of kMaxPath characters or more.
    // `root` is a buffer of kMaxPath characters.
    static int ConcatPath(char* root, const char* more);

    static bool m_bNetworkDirAllowed;

private:
    friend class CPathDialogSub;
    void OnEditChanged();
    void OnOk();

    const char* m_lpszCaption = nullptr;
    const char* m_lpszInitialPath = nullptr;
    char m_szPathName[kMaxPath] = {};
    BROWSEINFO m_bi;
    HWND m_hWnd = nullptr;
    CWnd* m_pParentWnd = nullptr;
    BOOL m_bGetSuccess = FALSE;
    CPathDialogSub m_PathDialogSub{this};
};
