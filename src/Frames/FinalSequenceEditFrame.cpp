/*
 * Edits the order of final legs in a grid and turns the rows back into a sequence on saving.
 * SetConfig fills the marshal choices and the rows, and each row keeps the index of its entry in
 * the config's sequence as the object of its first cell. Moving or removing rows changes the grid
 * alone, and SaveToConfig follows the stored indexes to build the new order. The check box and the
 * reset button act on the config at once, so their handlers update the controls or refill the grid
 * straight afterwards.
 */
#include "Frames/FinalSequenceEditFrame.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Frames/DriversScreenRules.h"
#include "Model/Meeting.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Each choice in this column carries a 0-based race number as item data, or -1 for no marshals.
constexpr int cMarshalCol = 3;
// The bytes run blue, green, red, so 0x0000FF is pure red.
constexpr TColor cBlack = 0x000000;
constexpr TColor cRed = 0x0000FF;
constexpr TColor cWhite = 0xFFFFFF;

QLabel* Note(QWidget* parent, const char* name, const char* text, const char* colour, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QString("color: %1;%2").arg(colour, bold ? " font-weight: bold;" : ""));
    label->setWordWrap(true);
    return label;
}

// The format must hold exactly one int conversion; a result longer than 63 characters is cut.
std::string Format(const char* format, int number)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, number);
    return text;
}
} // namespace

TFinalSequenceEditScr::TFinalSequenceEditScr(QWidget* owner) : QWidget(owner)
{
    setObjectName("FinalSequenceEditScr");
    auto* layout = new QGridLayout(this);
    auto* notes = new QVBoxLayout;
    notes->addWidget(Note(this, "Label1", "Use the Final Sequence to have different numbers of legs per class or final",
                          "blue", true));
    notes->addWidget(Note(this, "Label2", "For example:", "blue", false));
    notes->addWidget(Note(this, "Label3", "3-leg A-Finals", "blue", false));
    notes->addWidget(Note(this, "Label4", "Multi-leg Electric + Single-Leg Nitro Finals", "blue", false));
    notes->addWidget(Note(this, "Label5",
                          "If all you need to do is reorder Finals, use the 'Reorder' button from the Drivers screen",
                          "red", true));
    m_readOnlyHint =
        Note(this, "ReadOnlyHintLabel", "Stop the race or countdown to allow editing of the sequence", "blue", true);
    m_readOnlyHint->hide();
    notes->addWidget(m_readOnlyHint);
    layout->addLayout(notes, 0, 0, 1, 2);

    m_useCheck = new QCheckBox("Use Final Sequence", this);
    m_useCheck->setObjectName("UseFinalSequenceCheckBox");
    layout->addWidget(m_useCheck, 1, 0, 1, 2);

    m_grid = new TKVTStringGrid(this, "SequenceGrid");
    m_grid->SetColCount(4);
    m_grid->SetRowCount(2);
    m_grid->SetFixedCols(0);
    m_grid->SetFixedRows(1);
    m_grid->SetRowSelect(true);
    m_grid->SetRangeSelect(true);
    const char* headings[] = {"Race", "Class", "Final", "Marshals From"};
    const int widths[] = {50, 120, 55, 175};
    for (int col = 0; col < 4; ++col) {
        m_grid->SetCell(col, 0, headings[col]);
        m_grid->SetColWidth(col, widths[col]);
    }
    m_grid->SetColCellType(cMarshalCol, EGridCellType_Combo);
    m_grid->SetEditing(true);
    m_grid->setMinimumSize(ScaleX(50 + 120 + 55 + 175) + 4 + 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                           ScaleY(300));
    layout->addWidget(m_grid, 2, 0);

    auto* side = new QVBoxLayout;
    m_upBtn = new QPushButton("Move Up", this);
    m_upBtn->setObjectName("MoveUpBtn");
    m_downBtn = new QPushButton("Move Down", this);
    m_downBtn->setObjectName("MoveDownBtn");
    m_removeBtn = new QPushButton("Remove Final(s)", this);
    m_removeBtn->setObjectName("RemoveBtn");
    auto* wizards = new QGroupBox("Wizards", this);
    wizards->setObjectName("WizardsBox");
    auto* wizardLayout = new QVBoxLayout(wizards);
    m_resetBtn = new QPushButton("Reset to All Finals", wizards);
    m_resetBtn->setObjectName("ResetToAllRacesBtn");
    wizardLayout->addWidget(m_resetBtn);
    // Inside a dialog, Return would otherwise click one of these buttons while the user is working
    // in the grid.
    for (QPushButton* button : {m_upBtn, m_downBtn, m_removeBtn, m_resetBtn})
        button->setAutoDefault(false);
    side->addWidget(m_upBtn);
    side->addWidget(m_downBtn);
    side->addWidget(m_removeBtn);
    side->addStretch();
    side->addWidget(wizards);
    layout->addLayout(side, 2, 1);
    layout->setRowStretch(2, 1);

    // The clicked signal fires for the user only, so the setChecked call in SetConfig does not run
    // this handler and write to the config.
    connect(m_useCheck, &QCheckBox::clicked, this, [this] { Guarded([this] { UseFinalSequenceCheckBoxClick(); }); });
    connect(m_resetBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ResetToAllRacesBtnClick(); }); });
    connect(m_upBtn, &QPushButton::clicked, this, [this] { MoveUpBtnClick(); });
    connect(m_downBtn, &QPushButton::clicked, this, [this] { MoveDownBtnClick(); });
    connect(m_removeBtn, &QPushButton::clicked, this, [this] { RemoveBtnClick(); });
}

// The config is kept by pointer and must outlive its use here. The marshal choices have to be
// filled before the grid, because FillGrid selects among them by item data. A read-only flag set
// beforehand takes effect through the UpdateControls call at the end.
void TFinalSequenceEditScr::SetConfig(RaceSequenceConfig* config)
{
    if (!KVT_ASSERT(config != 0))
        return;
    m_config = config;
    m_useCheck->setChecked(config->GetSequencerType() != 0);
    FillMarshalChoices();
    FillGrid(config->GetSequence());
    UpdateControls();
}

void TFinalSequenceEditScr::FillMarshalChoices()
{
    const Meeting& meeting = GetMeeting();
    m_grid->ClearColComboItems(cMarshalCol);
    // The blank choice comes first and stands for no marshals; SaveToConfig treats its -1 as such.
    m_grid->AddColComboItem(cMarshalCol, "", -1);
    for (uint8_t race = 0; race < meeting.GetNoOfRaces(); ++race) {
        // Races without an entry or a class group can't be named, so they are not offered.
        const RaceTableEntry* entry = meeting.GetRace(race);
        if (!entry || entry->GetClassGroup() == Meeting::cNone)
            continue;
        char text[128];
        // The text counts races from 1 while the item data counts from 0: race 2 reads "Race 3 - "
        // and carries 2.
        std::snprintf(text, sizeof(text), "Race %d - %s %c", race + 1,
                      meeting.GetClassGroupName(entry->GetClassGroup()).c_str(), entry->GetFinalLetter());
        m_grid->AddColComboItem(cMarshalCol, text, race);
    }
}

// Three entries give four rows with the header. An empty sequence still gives two, because one
// blank row is kept below the header.
void TFinalSequenceEditScr::FillGrid(const RaceSequence& sequence)
{
    const Meeting& meeting = GetMeeting();
    uint32_t count = sequence.GetCount();
    m_grid->ClearCustomCells();
    m_grid->SetRowCount(static_cast<int>(std::max<uint32_t>(1, count)) + 1);
    // Row 1 is reset first because the loop below does not reach it when the sequence is empty.
    // The object -1 marks it as holding no entry, and SaveToConfig skips it.
    for (int col = 0; col < 4; ++col) {
        m_grid->SetCell(col, 1, "");
        m_grid->Data().SetObject(col, 1, -1);
    }
    for (uint32_t k = 0; k < count; ++k) {
        int row = static_cast<int>(k) + 1;
        const ScheduledRaceSequenceRaceId& entry = sequence.GetEntry(k);
        // The index travels with the row when it is moved, which is how SaveToConfig finds the
        // entry again.
        m_grid->Data().SetObject(0, row, static_cast<intptr_t>(k));
        uint8_t race = Meeting::cNone;
        // An entry names its final by class group and rank, not by race number, so the race is
        // looked up in the current race table. A lookup that throws counts as not found.
        try {
            race = meeting.FindFinalRace(entry.GetClassGroup(), entry.GetFinalRank());
        } catch (KVTException&) {
            race = Meeting::cNone;
        }
        if (race != Meeting::cNone) {
            m_grid->SetCell(0, row, Format("Race %d", race + 1));
            m_grid->SetCell(1, row, meeting.GetClassGroupName(entry.GetClassGroup()));
            char final[32];
            // Rounds count from 0, so round 0 of final A shows as "A - Leg 1".
            std::snprintf(final, sizeof(final), "%c - Leg %d", meeting.GetRace(race)->GetFinalLetter(),
                          entry.GetRound() + 1);
            m_grid->SetCell(2, row, final);
            m_grid->SetRowBackColor(row, GetLegColour(entry.GetRound()));
            m_grid->SetRowFontColor(row, cBlack);
        } else {
            // An entry whose final has no race stays visible in red. Its index is already stored,
            // so saving keeps it unless the user removes the row.
            for (int col = 0; col < 3; ++col)
                m_grid->SetCell(col, row, "??????");
            m_grid->SetRowBackColor(row, cWhite);
            m_grid->SetRowFontColor(row, cRed);
        }
        // An entry without a valid marshal race passes -1, which is the data of the blank choice.
        int32_t marshal = -1;
        if (entry.GetMarshalsFrom().IsValid()) {
            uint8_t found = Meeting::cNone;
            try {
                found = meeting.FindFinalRace(entry.GetMarshalsFrom().GetClassGroup(),
                                              entry.GetMarshalsFrom().GetFinalRank());
            } catch (KVTException&) {
            }
            marshal = found;
        }
        m_grid->SelectComboItemWithItemData(cMarshalCol, row, marshal);
    }
    m_grid->SetCurrentCell(0, 1);
    m_grid->HighlightRow(1);
}

// Editing needs a config whose sequencer type is 1 and no read-only state. The check box depends
// on the read-only state alone, since it must stay usable at type 0 to switch the sequence on.
void TFinalSequenceEditScr::UpdateControls()
{
    bool editable = !m_readOnly && m_config && m_config->GetSequencerType() == 1;
    m_useCheck->setEnabled(!m_readOnly);
    m_readOnlyHint->setVisible(m_readOnly);
    for (QWidget* control : {static_cast<QWidget*>(m_resetBtn), static_cast<QWidget*>(m_upBtn),
                             static_cast<QWidget*>(m_downBtn), static_cast<QWidget*>(m_removeBtn)})
        control->setEnabled(editable);
    m_grid->SetEnabled(editable);
}

// The rows stay in the grid when the box is cleared, so ticking it again before saving brings the
// same order back into use.
void TFinalSequenceEditScr::UseFinalSequenceCheckBoxClick()
{
    if (!m_config)
        return;
    m_config->SetSequencerType(m_useCheck->isChecked() ? 1 : 0);
    UpdateControls();
}

void TFinalSequenceEditScr::ResetToAllRacesBtnClick()
{
    if (!m_config)
        return;
    // The config's own sequence is replaced, not just the grid, because the row indexes refer to
    // it. Moves and removals not yet saved are lost with the refill.
    m_config->GetSequence().SetToAllFinals(GetMeeting());
    FillGrid(m_config->GetSequence());
}

void TFinalSequenceEditScr::MoveUpBtnClick()
{
    // The config's sequence keeps its order here, so the indexes stored in the rows remain valid.
    // The same holds for moving down and removing.
    m_grid->MoveSelectedRowUp();
}

void TFinalSequenceEditScr::MoveDownBtnClick()
{
    m_grid->MoveSelectedRowDown();
}

void TFinalSequenceEditScr::RemoveBtnClick()
{
    m_grid->DeleteSelectedRows(false);
}

// The new order is collected in a separate sequence because the rows index the old one, which must
// not change during the loop. With entries 0, 1 and 2, and rows now holding 2 and 0, the result is
// entry 2 followed by entry 0. The stored indexes match the sequence as it was before the save, so
// the grid must be filled again before another save.
void TFinalSequenceEditScr::SaveToConfig()
{
    if (!KVT_ASSERT(m_config != 0))
        return;
    // Saving with the box cleared empties the sequence as well as setting the type to 0.
    if (!m_useCheck->isChecked()) {
        m_config->SetSequencerType(0);
        m_config->GetSequence().Clear();
        return;
    }
    const RaceSequence& working = m_config->GetSequence();
    RaceSequence built;
    for (int row = 1; row < m_grid->RowCount(); ++row) {
        intptr_t index = m_grid->Data().Object(0, row);
        if (index < 0 || index >= static_cast<intptr_t>(working.GetCount()))
            continue;
        // A copy, so that setting the marshals leaves the config's entry alone if a later row is
        // refused.
        ScheduledRaceSequenceRaceId entry = working.GetEntry(static_cast<uint32_t>(index));
        int32_t marshal = m_grid->GetComboSelectedItemData(cMarshalCol, row, -1);
        if (marshal < 0) {
            entry.SetMarshalsFrom(RaceSequenceRaceId());
        } else {
            const RaceTableEntry* race = GetMeeting().GetRace(static_cast<uint8_t>(marshal));
            RaceSequenceRaceId id(race ? race->GetClassGroup() : Meeting::cNone,
                                  race ? race->GetFinalRank() : Meeting::cNone, 0);
            // The leg is left out of the comparison, so a final can't marshal any of its own legs:
            // leg 2 of a final can't take its marshals from leg 1. Throwing here comes before
            // either write to the config below.
            if (id.GetClassGroup() == entry.GetClassGroup() && id.GetFinalRank() == entry.GetFinalRank())
                throw CustomException(0, ("Race is marshalling itself: " + m_grid->Cell(0, row)).c_str());
            entry.SetMarshalsFrom(id);
        }
        built.AddRace(entry);
    }
    m_config->SetSequencerType(1);
    m_config->GetSequence() = built;
}
