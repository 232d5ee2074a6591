#pragma once
// The member editor: finds, shows, creates and edits one archive member, and for a member
// booked into the loaded meeting its meeting-only transponder, paid flag and exclusion from the
// finals. Edits of a member already in the archive are written field by field as each field is
// left; the fields of a new member are written together by AddMember. Embedded in the Archive
// screen and, in meeting mode, in the Drivers screen; the owner hears of choices and changes
// through three callbacks.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct EditorLayout;

class TArchiveSubScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    static constexpr const char* cSearchPlaceholder = "Enter name or number";

    using MemberChosen = std::function<void(uint16_t archiveNumber)>;
    using DetailsChanged = std::function<void()>;
    using NewMemberRequested = std::function<void()>;

    explicit TArchiveSubScr(QWidget* owner);
    // The width its two columns of fields need in the program's font.
    static int EditorWidth();
    ~TArchiveSubScr() override;

    void SetCallbacks(MemberChosen chosen, DetailsChanged changed, NewMemberRequested newMember);
    void SetMeetingMode() { m_meetingMode = true; }
    void SetCaption(const char* caption);
    uint16_t GetArchiveNo() const { return m_archiveNo; }
    bool IsNewMember() const { return m_newMember; }
    // Fills the editor from the archive; 0 empties it. True when a member is shown.
    bool ShowMember(uint16_t archiveNumber);
    // Empties and locks the editor: back to searching.
    void Clear();
    void NewMember();
    void AddMember();
    void DeleteMember();
    // The number shown in brackets in the first transponder box; 0 without one.
    uint32_t GetMeetingTransponder() const;
    void ActivateScreen() override;

    // Handlers
    void NameEditExit();
    void AbilityEditExit();
    void ClassBoxChange();
    void FormulaBoxChange();
    void MemberTypeBoxChange();
    void CarMakeBoxChange();
    void BRCAEditExit();
    void TrEditExit();
    void Tr2EditExit();
    void SelectTrBtnClick();
    void PaidCheckExit();
    void ExcludeFromFinalsSortCheckExit();
    void SearchEditKeyDown();
    void SearchEditMouseUp();

    void ShowTransponder1();
    void ShowTransponder2();
    void SetTransponder1(uint32_t transponder, bool meetingOnly);
    void SetTransponder2(uint32_t transponder);

private:
    void Build();
    void PlaceFields(const EditorLayout& layout);
    void EnableEditor(bool newMember, uint16_t archiveNumber);
    void EmptyFields();
    void FillLists();
    bool IsExisting() const { return !m_newMember && m_archiveNo != 0; }
    // Shows the refusal, puts the stored value back and gives the box the focus again.
    void Refused(class KVTException& e, QWidget* box, const std::function<void()>& restore);
    bool CheckTransponderInRace(uint32_t transponder, QLineEdit* box, const std::function<void()>& reshow);
    void ChooseFound(const std::vector<uint16_t>& numbers);
    void FocusBox(QWidget* box);

    MemberChosen m_chosen;
    DetailsChanged m_changed;
    NewMemberRequested m_newRequested;
    bool m_newMember = false;
    bool m_meetingMode = false;
    uint16_t m_archiveNo = 0;
    bool m_tr1Edited = false;
    bool m_tr2Edited = false;

    QLabel* m_mainLabel = nullptr;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_archiveNoBox = nullptr;
    QComboBox* m_class = nullptr;
    QLineEdit* m_ability = nullptr;
    QComboBox* m_memberType = nullptr;
    QComboBox* m_formula = nullptr;
    QComboBox* m_carMake = nullptr;
    QLabel* m_govBodyLabel = nullptr;
    QLineEdit* m_association = nullptr;
    QLabel* m_trLabel = nullptr;
    QLineEdit* m_tr1 = nullptr;
    QLineEdit* m_tr2 = nullptr;
    QPushButton* m_selectTr = nullptr;
    QCheckBox* m_paid = nullptr;
    QCheckBox* m_exclude = nullptr;
    QLineEdit* m_lastRaced = nullptr;
    QLineEdit* m_personalBest = nullptr;
    std::vector<QLabel*> m_labels;
};
