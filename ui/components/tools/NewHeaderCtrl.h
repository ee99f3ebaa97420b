#pragma once

#include "platform/mfc/AfxCmn.h"

// The tree-list's column header: owner-drawn items showing an image (the
// sort arrow) beside the caption; with autofit the columns fill the parent.
class CNewHeaderCtrl : public CHeaderCtrl {
public:
    CNewHeaderCtrl() = default;
    ~CNewHeaderCtrl() override = default;

    CImageList* SetImageList(CImageList* list);
    // -1: no image. Makes the column owner-drawn.
    void SetItemImage(int column, int image);
    int GetItemImage(int column) const;
    void SetAutofit(bool autofit = true);
    bool GetAutofit() const { return m_bAutofit; }

    void DrawItem(DRAWITEMSTRUCT* item) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void OnEndTrack(NMHDR* notify, LRESULT* result);

private:
    // Rescales every column but `column` (-1: all) to fill the parent's width.
    void Autofit(int column, int width);

    CImageList* m_pImageList = nullptr;
    CMap<int, int, int, int> m_mapImageIndex;
    bool m_bAutofit = false;
};
