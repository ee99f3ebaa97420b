#include "tools/prefpages/ChoiceLists.h"

#include "support/lang/TxtData.h"

namespace prefpages {

namespace {

void addEntry(CComboBox& list, unsigned textId, DWORD_PTR data, bool withItemData)
{
    const int entry = list.AddString(TxtData::getInstance().getDomainText("PrefPages", textId).c_str());
    if (withItemData && entry >= 0) list.SetItemData(entry, data);
}

}  // namespace

void fillYesNoList(CComboBox& list)
{
    addEntry(list, 42, 1, true);
    addEntry(list, 43, 0, true);
}

void showYesNo(CComboBox& list, bool value)
{
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        if ((list.GetItemData(i) != 0) == value) {
            list.SetCurSel(i);
            return;
        }
    }
}

void takeYesNo(CSettPage& page, bool& updating, const CComboBox& list, bool& field)
{
    if (updating) return;
    updating = true;
    const int selected = list.GetCurSel();
    if (selected >= 0) field = list.GetItemData(selected) != 0;
    page.Update();
    updating = false;
}

void fillLevelList(CComboBox& list, bool withItemData)
{
    for (unsigned level = 0; level < 7; ++level) addEntry(list, 50 + level, level, withItemData);
}

void selectByItemData(CComboBox& list, DWORD_PTR data)
{
    const int count = list.GetCount();
    for (int i = 0; i < count; ++i) {
        if (list.GetItemData(i) == data) {
            list.SetCurSel(i);
            return;
        }
    }
    list.SetCurSel(-1);
}

}  // namespace prefpages
