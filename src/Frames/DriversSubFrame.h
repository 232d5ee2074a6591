#pragma once
// A one-table list of archive members (name, class, archive number) that always ends with an
// empty row, the place of a new member. Its owner decides which members it lists and in what
// order, and hears when a member is selected or the Delete key is pressed. The Drivers screen
// lists the entered drivers with it, the Archive screen all members. GUI thread only.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <functional>
#include <vector>

class ArchiveMember;
class QLabel;
class TKVTStringGrid;

class TDriversSubScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    // The list kinds of the meeting's sorted driver lists.
    static constexpr int cDefaultOrder = 12;
    static constexpr int cByName = 14;
    static constexpr int cByClass = 16;
    static constexpr int cByArchiveNumber = 17;

    // 0 = no member (the empty row).
    using MemberSelected = std::function<void(uint16_t archiveNumber)>;
    using DeleteKeyPressed = std::function<void()>;
    using GetMembers = std::function<void(int kind, std::vector<ArchiveMember*>& members)>;

    explicit TDriversSubScr(QWidget* owner);

    void SetCallbacks(MemberSelected selected, DeleteKeyPressed deleteKey, GetMembers getMembers);
    void EnableList();
    void DisableList();
    void ActivateScreen() override;

    void FillList(int kind, bool ascending);
    // Writes the member into the empty last row and appends a new empty row.
    void AddMemberRow(uint16_t archiveNumber);
    // Deletes the member's row and reports the member of the row that is then current.
    void RemoveMemberRow(uint16_t archiveNumber);
    void RefreshSelectedRow();
    // Selects the member's row without reporting it; 0 selects the empty last row.
    void SelectMember(uint16_t archiveNumber);
    void SelectLastMember();
    void SelectLastRow();

    // The archive number of a data row (0 for the empty row).
    uint16_t RowMember(int row) const;
    QLabel* Label() const { return m_label; }
    TKVTStringGrid* List() const { return m_list; }

    void DriverListKeyDown(int key);
    void DriverListSelectCell(int row);
    void DriverListSort(int col, bool ascending);

private:
    void WriteRow(int row, uint16_t archiveNumber);
    void Report(uint16_t archiveNumber);

    QLabel* m_label;
    TKVTStringGrid* m_list;
    MemberSelected m_selected;
    DeleteKeyPressed m_deleteKey;
    GetMembers m_getMembers;
    bool m_silent = false;
};
