#pragma once

#include "tools/prefpages/SettPage.h"

// The drop-down lists that several pages share: the yes/no lists (one
// selection handler for all of them), the seven log levels, and selection by
// item data.
namespace prefpages {

// Entry 0 "yes" (text 42, item data 1), then entry 1 "no" (text 43, item data 0).
void fillYesNoList(CComboBox& list);
// Selects the entry whose item data, read as a truth value, equals `value`.
void showYesNo(CComboBox& list, bool value);
// The selection handler of a yes/no list of `page`: unless `updating`, the
// selected entry's item data (not 0) goes into `field` and the page is
// re-shown, `updating` set meanwhile. Without a selection nothing is stored.
void takeYesNo(CSettPage& page, bool& updating, const CComboBox& list, bool& field);

// The seven log levels in level order (texts 50 to 56), so that the entry
// index is the level; item data the level when `withItemData`.
void fillLevelList(CComboBox& list, bool withItemData);

// Selects the first entry whose item data is `data`; none when no entry has it.
void selectByItemData(CComboBox& list, DWORD_PTR data);

}  // namespace prefpages
