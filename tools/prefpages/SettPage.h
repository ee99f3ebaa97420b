#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/AfxExt.h"
#include "settings/Settings.h"
#include "tools/prefpages/OmbrelUserLevel.h"

extern const CRuntimeClass classCSettPage;

// The base of every settings page. A page edits one settings group in three
// copies of the page's own settings class: the disk copy (as last received
// or confirmed stored), the applied copy (applied, not yet confirmed) and the
// user copy (what the controls show and edit). Each Update posts
// WM_CHANGE_PAGE with the page's State to the settings window (the parent of
// the page's parent). Item i of the page is the pair caption _vLabelIds[i],
// value control _vDataIds[i]; bit i of the mask of a user level shows it.
class CSettPage : public CPropertyPage {
public:
    enum State { Unchanged = 0, Applied = 1, Modified = 2 };

    // "WENDRIX_OMBREL_CHANGE_SETTINGS_PAGE": wParam the State, lParam 0.
    static const unsigned int WM_CHANGE_PAGE;

    CSettPage();
    ~CSettPage() override;

    // The page's window from its template (GetId), a child of `parent`;
    // false (ERROR_RESOURCE_NAME_NOT_FOUND) before InitPrefPagesDLL.
    virtual BOOL DoCreate(CWnd* parent);
    // Writes the user copy into the controls (only where they differ) and
    // posts the page's state.
    virtual void Update() = 0;
    // false: the operator applies his edits; true: the applied values were stored.
    virtual void SetApplied(bool stored);
    // Drops the edits not applied.
    virtual void CancelModified();
    virtual unsigned int GetId() const = 0;

    // A new disk copy from the text form of the group; all three copies take
    // it (a text that does not parse leaves the disk copy as the parse left
    // it, reported nowhere).
    void Update(const std::string& text);
    // Modified when the user copy differs from the applied copy, else Applied
    // when the applied copy differs from the disk copy, else Unchanged.
    State Status();
    // Whether the applied copy differs from the disk copy, edits or not.
    bool hasUnsavedApplied() const { return *_pAppliedSett != *_pDiskSett; }
    // Shows or hides every item by the mask of the level; a level outside
    // 0 to 4 throws PrefPagesError.
    void SetRights(OmbrelUserLevel level);
    bool isModified() const { return _bModified; }
    // The user copy.
    const Settings* Data() const { return _pModifiedSett.get(); }

    const CRuntimeClass* GetRuntimeClass() const override { return &classCSettPage; }

protected:
    // Fills _vLabelIds, _vDataIds and _nRights; every page calls it from its
    // constructor.
    virtual void defineIds() {}

    // For the pages' Update and handlers.
    // The control's text.
    std::string controlText(unsigned id) const;
    // Writes a text, a number or a check state into a control when it differs.
    void showText(unsigned id, const std::string& text);
    void showNumber(unsigned id, long long value);
    void showCheck(unsigned id, bool checked);
    // Caption i takes text textIds[i] of the domain "PrefPages".
    void setCaptions(const std::vector<unsigned>& textIds);
    // Ends an Update: _bUpdating false, the state posted.
    void endUpdate();
    // The error box of a failed check: text `textId` of "PrefPages", captioned
    // with text 4 of "Widgetry".
    void showError(unsigned textId);
    // Update with _bCopiesReplaced set.
    void showReplacedCopies();
    // A change handler's store into the user copy, then Update; nothing
    // while Update writes the controls.
    template <class Field>
    void store(Field& field, Field value)
    {
        if (_bUpdating) return;
        field = value;
        Update();
    }

    std::vector<unsigned> _vLabelIds;
    std::vector<unsigned> _vDataIds;
    std::array<std::uint32_t, kUserLevelCount> _nRights{};
    bool _bModified = false;
    std::shared_ptr<Settings> _pDiskSett;
    std::shared_ptr<Settings> _pAppliedSett;
    std::shared_ptr<Settings> _pModifiedSett;
    // Set while Update writes the controls: the handlers then change nothing.
    bool _bUpdating = false;
    // Set during the Update that follows a replacement of the copies (Update
    // with a text, CancelModified): the controls then show every value.
    bool _bCopiesReplaced = false;
};
