/*
 * Previews how the drivers of each class group would be split into races and stores the chosen
 * settings on OK. A caller runs one of the three setup methods first, which fixes the mode, the
 * round type and the preset choices, and then shows the dialog. FormShow loads the race sizes from
 * the meeting, and later changes go through FillClasses, which asks the meeting for a new plan and
 * rewrites the counts. The sizes live in m_raceSizes by class group, not by grid row; the object
 * stored in column 0 of a row tells which group it shows.
 */
#include "Forms/RaceSortForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ClassOrderForm.h"
#include "Forms/CombineClassesForm.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/GridKeyHandler.h"
#include "Model/Meeting.h"
#include "Model/ResultType.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TRaceSortDlg* RaceSortDlg = nullptr;

namespace {
// The one column the user can type in; the four before it are fixed.
constexpr int cSizeCol = 4;

// Reads a whole text as a number and gives 0 for anything else. "12" gives 12; "12x" stops after
// two characters and gives 0; empty text and numbers too big for an int throw inside stoi and give
// 0 too.
int WholeNumber(const std::string& text)
{
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        return used == text.size() ? value : 0;
    } catch (...) {
        return 0;
    }
}

QLabel* BoldLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

TRaceSortDlg::TRaceSortDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("RaceSortDlg");
    setWindowTitle("Sort Races");
    // Groups that FormShow does not find in the running order keep this default, and OKBtnClick
    // writes it for them.
    std::fill(std::begin(m_raceSizes), std::end(m_raceSizes), RaceSortInfo::cDefaultRaceSize);
    auto* layout = new QGridLayout(this);

    m_grid = new TKVTStringGrid(this, "ClassesGrid");
    m_grid->Data().SetDefaultColWidth(50);
    m_grid->SetColCount(5);
    m_grid->SetRowCount(2);
    m_grid->SetFixedRows(1);
    m_grid->SetFixedCols(4);
    const char* headings[] = {"Class", "Drivers", "Races", "Smallest", "Cars/Race"};
    for (int col = 0; col < 5; ++col)
        m_grid->SetCell(col, 0, headings[col]);
    m_grid->SetColWidth(0, 140);
    for (int col = 1; col < 4; ++col)
        m_grid->SetColWidth(col, 50);
    m_grid->SetColWidth(cSizeCol, 60);
    // -1 stands for "no class group"; the heading row has none.
    m_grid->Data().SetObject(0, 0, -1);
    m_grid->SetEditing(true);
    // Every column in view beside the vertical scroll bar: the headings show whole.
    int gridWidth = 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // One extra pixel per column on top of its width. Where scaling changes nothing, this makes 4
    // + 350 + 5 = 359 plus the scroll bar.
    for (int col = 0; col < 5; ++col)
        gridWidth += ScaleX(m_grid->ColWidth(col)) + 1;
    m_grid->setMinimumSize(gridWidth, ScaleY(200));
    layout->addWidget(m_grid, 0, 0, 4, 1);

    auto* totals = new QHBoxLayout;
    totals->addWidget(BoldLabel("DriversLabel", "Drivers:", this));
    m_driverTotal = new QLabel("000", this);
    m_driverTotal->setObjectName("DriverTotalLabel");
    totals->addWidget(m_driverTotal);
    totals->addWidget(BoldLabel("RacesLabel", "Races:", this));
    m_raceTotal = new QLabel("00", this);
    m_raceTotal->setObjectName("RaceTotalLabel");
    totals->addWidget(m_raceTotal);
    totals->addStretch();
    layout->addLayout(totals, 4, 0);

    auto* sortBy = new QGroupBox("Sort On", this);
    sortBy->setObjectName("SortByBox");
    auto* sortLayout = new QVBoxLayout(sortBy);
    auto radio = [&](const char* name, const char* caption) {
        auto* button = new QRadioButton(caption, sortBy);
        button->setObjectName(name);
        sortLayout->addWidget(button);
        // The clicked signal comes from the user only, not from setChecked, so Setup can preset a
        // button without starting a fill.
        connect(button, &QRadioButton::clicked, this, [this] { Guarded([this] { OnChangeSortType(); }); });
        return button;
    };
    m_ability = radio("AbilityCheck", "Ability");
    m_formula = radio("FormulaSortCheck", "Formulas");
    m_random = radio("RandomSortCheck", "Random");
    m_practice = radio("PracticeResultsCheck", "Practice Results");
    m_qualifying = radio("QualResultsCheck", "Qualifying Results");
    layout->addWidget(sortBy, 0, 1);

    auto* options = new QGroupBox("Options", this);
    options->setObjectName("OptionsBox");
    auto* optionsLayout = new QVBoxLayout(options);
    m_even = new QCheckBox("Consistent Race Sizes", options);
    m_even->setObjectName("EvenHeatsCheck");
    m_even->setChecked(true);
    m_include = new QCheckBox("Include Drivers With No Results", options);
    m_include->setObjectName("IncludeDriversWithNoResultsCheck");
    m_include->setToolTip("Drivers with no race results are usually excluded when sorting on Practice or Qualifying "
                          "results. Check this to include them (in last position).");
    optionsLayout->addWidget(m_even);
    optionsLayout->addWidget(m_include);
    // Both options change the plan, so each click recalculates the counts; firstFill is false to
    // leave the typed sizes alone.
    for (QCheckBox* check : {m_even, m_include})
        connect(check, &QCheckBox::clicked, this, [this] { Guarded([this] { FillClasses(false); }); });
    layout->addWidget(options, 1, 1);

    auto* advanced = new QGroupBox("Advanced", this);
    advanced->setObjectName("AdvancedBox");
    auto* advancedLayout = new QVBoxLayout(advanced);
    auto* orderBtn = new QPushButton("Class Running Order", advanced);
    orderBtn->setObjectName("ClassOrderBtn");
    auto* combineBtn = new QPushButton("Combine Classes", advanced);
    combineBtn->setObjectName("CombineClassesBtn");
    advancedLayout->addWidget(orderBtn);
    advancedLayout->addWidget(combineBtn);
    connect(orderBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClassOrderBtnClick(); }); });
    connect(combineBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CombineClassesBtnClick(); }); });
    layout->addWidget(advanced, 2, 1);

    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    ok->setText("&OK");
    ok->setAutoDefault(false);
    layout->addLayout(buttons, 4, 1);
    layout->setRowStretch(3, 1);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OKBtnClick(); }); });
    // A Cancel after a refused OK does not count as accepted: nothing is sorted on half-written
    // settings.
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_accepted = false;
        done(mrCancel);
    });

    SetGridKeyHandler(m_grid, [](QKeyEvent* event) { return !IsGridNumericKey(event, nullptr); });
    // Runs while the user types, so the counts follow the size as it is edited.
    m_grid->OnEditText = [this](int col, int row, const std::string& text) {
        Guarded([&] { ClassesGridSetEditText(col, row, text); });
    };
}

// Presets the dialog for one stage without touching the grid, which FormShow fills later. It has
// to run before the dialog is shown: FormShow needs m_mode, and until a button is checked here
// GetSortType has nothing to return.
void TRaceSortDlg::Setup(SortMode mode)
{
    const Meeting& meeting = GetMeeting();
    RaceSortSetup setup = GetRaceSortSetup(mode, meeting.HasPracticeRounds(), meeting.GetCurrentOverallRoundNo(),
                                           Region::GetString(eRegionFinals));
    m_mode = mode;
    setWindowTitle(FromWindows1252(setup.caption));
    m_roundType = setup.roundType;
    // Ability is the fallback for any preset sort type other than practice or qualifying results.
    QRadioButton* sortOn = m_ability;
    if (setup.sortType == eResultTypePracticeResults)
        sortOn = m_practice;
    else if (setup.sortType == eResultTypeQualifyingResults)
        sortOn = m_qualifying;
    sortOn->setChecked(true);
    m_even->setChecked(setup.consistent);
    m_include->setChecked(setup.include);
}

void TRaceSortDlg::SetupSortPractice()
{
    Setup(SortMode::Practice);
}

void TRaceSortDlg::SetupSortHeats()
{
    Setup(SortMode::Heats);
}

void TRaceSortDlg::SetupSortFinals()
{
    Setup(SortMode::Finals);
}

void TRaceSortDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TRaceSortDlg::FormShow()
{
    m_accepted = false;
    const Meeting& meeting = GetMeeting();
    // Results can be sorted on only where the mode and the meeting's rounds allow it, so both
    // buttons are set again on each show.
    m_practice->setEnabled(CanSortOnPracticeResults(m_mode, meeting.HasPracticeRounds()));
    m_qualifying->setEnabled(CanSortOnQualifyingResults(m_mode, meeting.HasQualifyingRounds()));
    uint8_t order[Meeting::cMaxClassGroups];
    meeting.GetClassGroupsInRunningOrder(order);
    for (uint8_t group : order) {
        // The order array can hold values that are not class groups. They are skipped, which also
        // keeps the index into m_raceSizes within the group range.
        if (group < Meeting::cMaxClassGroups)
            m_raceSizes[group] = meeting.GetClassGroupRaceSize(group);
    }
    // Only this first fill writes the Cars/Race column, from the sizes just loaded.
    FillClasses(true);
    // Puts the cursor on the first group's race size, ready for typing.
    if (m_grid->RowCount() > 1) {
        m_grid->setFocus();
        m_grid->SetCurrentCell(cSizeCol, 1);
    }
}

// The buttons share one group box, so Qt lets at most one of them be checked and the order of the
// tests does not matter.
int TRaceSortDlg::GetSortType() const
{
    if (m_ability->isChecked())
        return eResultTypeAbility;
    if (m_practice->isChecked())
        return eResultTypePracticeResults;
    if (m_qualifying->isChecked())
        return eResultTypeQualifyingResults;
    if (m_random->isChecked())
        return eResultTypeRandom;
    if (m_formula->isChecked())
        return eResultTypeFormula;
    KVT_ASSERT(false);
    return -1;
}

// Plans the races of each group in running order and writes one row per group that has drivers,
// then the totals. Rows are reused from the last fill, and the grid grows or shrinks only where
// the number of groups changed. Unless firstFill is set, the size column is left as it is, so a
// size being typed is not overwritten.
void TRaceSortDlg::FillClasses(bool firstFill)
{
    // Drivers without results matter only when sorting on results, so the option is greyed out for
    // the other sort types.
    m_include->setEnabled(m_practice->isChecked() || m_qualifying->isChecked());
    Meeting& meeting = GetMeeting();
    uint8_t order[Meeting::cMaxClassGroups];
    meeting.GetClassGroupsInRunningOrder(order);
    int sortType = GetSortType();
    // Row 0 holds the headings, so row is the next free grid row and row - 1 is the number of
    // groups listed so far.
    int row = 1;
    int totalDrivers = 0;
    int totalRaces = 0;
    for (uint8_t group : order) {
        if (group >= Meeting::cMaxClassGroups)
            continue;
        std::vector<Driver*> drivers;
        uint8_t sizes[Meeting::cMaxRaces] = {};
        uint8_t races = meeting.PlanRaceSizes(group, m_raceSizes[group], m_even->isChecked(), m_include->isChecked(),
                                              static_cast<uint8_t>(sortType), m_roundType, drivers, sizes);
        // A group without drivers gets no row, so a grid row cannot be used as a position in the
        // running order.
        if (drivers.empty())
            continue;
        if (m_grid->RowCount() <= row)
            m_grid->SetRowCount(row + 1);
        // The view counts rows without the heading, so grid row 1 is view row 0. Showing it again
        // undoes the hiding done below when no group had drivers.
        m_grid->setRowHidden(row - 1, false);
        m_grid->SetCell(0, row, meeting.GetClassGroupName(group));
        // ClassesGridSetEditText reads this back to learn which group's size was edited.
        m_grid->Data().SetObject(0, row, group);
        m_grid->SetCell(1, row, std::to_string(drivers.size()));
        m_grid->SetCell(2, row, races > 0 ? std::to_string(races) : "");
        // Shows the first planned size as the smallest, so it relies on the plan listing the
        // smallest race first.
        m_grid->SetCell(3, row, races > 0 ? std::to_string(sizes[0]) : "");
        if (firstFill)
            m_grid->SetCell(cSizeCol, row, std::to_string(m_raceSizes[group]));
        totalDrivers += static_cast<int>(drivers.size());
        totalRaces += races;
        ++row;
    }
    if (row == 1) {
        // No group has drivers: one empty row that takes no room.
        m_grid->SetRowCount(2);
        for (int col = 0; col < 5; ++col)
            m_grid->SetCell(col, 1, "");
        // Leaves the hidden row without a group, so it cannot be taken for group 0.
        m_grid->Data().SetObject(0, 1, -1);
        m_grid->setRowHidden(0, true);
    } else if (m_grid->RowCount() != row) {
        // Drops rows left from a longer fill: after five groups the grid has 6 rows; with three
        // groups row ends at 4 and the grid is cut to 4.
        m_grid->SetRowCount(row);
    }
    m_driverTotal->setText(QString::number(totalDrivers));
    m_raceTotal->setText(QString::number(totalRaces));
}

// Takes a typed race size into m_raceSizes and plans again, so the counts and totals follow. Edits
// outside the size column or in the heading row are ignored.
void TRaceSortDlg::ClassesGridSetEditText(int col, int row, const std::string& text)
{
    if (col != cSizeCol || row < 1)
        return;
    intptr_t group = m_grid->Data().Object(0, row);
    // The group comes from the grid and is used as an array index next, so it must be in range.
    if (!KVT_ASSERT(group >= 0 && group < Meeting::cMaxClassGroups))
        return;
    int size = WholeNumber(text);
    // Clamping comes before the narrowing to a byte: "300" becomes 255, where a bare cast would
    // wrap it to 44, and "-4" becomes 0.
    m_raceSizes[group] = static_cast<uint8_t>(std::clamp(size, 0, 255));
    try {
        FillClasses(false);
    } catch (KVTException& e) {
        e.Show();
        m_grid->SetCell(col, row, "10");
    }
}

void TRaceSortDlg::OnChangeSortType()
{
    FillClasses(false);
}

void TRaceSortDlg::ClassOrderBtnClick()
{
    // The dialog pointer is null while that dialog does not exist; then only the refill runs.
    TClassOrderDlg* dialog = ClassOrderDlg;
    if (dialog)
        ExecModal(*dialog);
    // FillClasses reads the running order afresh, so the rows follow a changed order whichever way
    // the dialog was closed.
    FillClasses(false);
}

void TRaceSortDlg::CombineClassesBtnClick()
{
    TCombineClassesDlg* dialog = CombineClassesDlg;
    if (dialog)
        ExecModal(*dialog);
    // Combining can change which groups have drivers, so the rows are planned again here too.
    FillClasses(false);
}

void TRaceSortDlg::OKBtnClick()
{
    // Set first: a refused size below leaves the dialog open with the sizes before it written.
    m_accepted = true;
    RaceSortInfo& info = GetMeeting().GetRaceSortInfo();
    // Writes every group, including those without a row in the grid, with the size loaded or
    // defaulted earlier.
    for (uint8_t group = 0; group < Meeting::cMaxClassGroups; ++group)
        info.SetRaceSize(group, m_raceSizes[group]);
    info.SetSortType(static_cast<uint8_t>(GetSortType()));
    info.SetRoundType(m_roundType);
    info.SetConsistentRaceSizes(m_even->isChecked());
    info.SetIncludeDriversWithNoResults(m_include->isChecked());
    done(mrOk);
}
