/*
 * Shows the championship's rules in edits, boxes and a points grid, and writes each change
 * straight back to the Championship from GetChampionship(), so the screen keeps no copy of its
 * own. ActivateScreen fills the controls from that object and from the Archive, which supplies the
 * class and member type names. Handlers set up in the constructor carry changes the other way, run
 * inside Guarded. The grid ties each row to a class through an index stored with its first cell,
 * so rows have to be loaded before points are read or written.
 */
#include "Frames/ChampDetailsFrame.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/SelectMemberTypesForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/ChampScreenRules.h"
#include "Frames/DocumentChoosers.h"
#include "Frames/GridKeyHandler.h"
#include "Frames/MeetingScreenRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {
// Code of the KVTException raised when member types are to be chosen and no archive is loaded.
constexpr uint8_t cNoArchiveCode = 17;
// Design width before scaling; the constructor passes it through ScaleX and may widen it to fit
// the layout.
constexpr int cDetailsWidth = 503;

// The pointer is tested first, so a missing visual thread fails the assertion instead of being
// dereferenced.
void AssertGuiThread()
{
    AssertCheck(pVisualThread && pVisualThread->AmOnVisualThread(),
                "pVisualThread && pVisualThread->AmOnVisualThread()", "Frames\\ChampDetailsFrame", __LINE__, "");
}

// Does no range check: the exit handlers pass the result through ClampToByte before it reaches the
// Championship.
int ReadNumber(QLineEdit* edit)
{
    return ReadWholeNumber(ToWindows1252(edit->text()), 0);
}
} // namespace

// The controls are built and laid out first and the handlers connected last, so filling the boxes
// and the grid here writes nothing to the Championship.
TChampDetailsScr::TChampDetailsScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ChampDetailsScr");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Each label is also kept in m_labels, which is how EnableDetails and DisableDetails reach it;
    // a label made without this helper would not grey with the rest.
    auto label = [&](const char* name, const char* caption) {
        auto* l = new QLabel(caption, this);
        l->setObjectName(name);
        m_labels.push_back(l);
        return l;
    };
    auto sunken = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(200);
        return l;
    };
    // Two characters allow at most 99, which fits the uint8_t that the round setters are given.
    auto numberEdit = [&](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(2);
        e->setMaximumWidth(40);
        SetNumericKeyFilter(e);
        return e;
    };
    m_descriptionEdit = new QLineEdit(this);
    m_descriptionEdit->setObjectName("DescriptionEdit");
    m_descriptionEdit->setMaxLength(64);
    m_archiveFileEdit = sunken("ArchiveFileEdit");
    m_selectArchiveBtn = new QPushButton("Change Archive...", this);
    m_selectArchiveBtn->setObjectName("SelectArchiveBtn");
    m_selectArchiveBtn->setToolTip("Selects the Archive to use for this Championship");
    m_roundsEdit = numberEdit("RoundsEdit");
    m_countRoundsEdit = numberEdit("CountRoundsEdit");
    m_pointsForBox = new QComboBox(this);
    m_pointsForBox->setObjectName("PointsForBox");
    m_tqPointCheck = new QCheckBox("Extra Point For TQ?", this);
    m_tqPointCheck->setObjectName("TQPointCheck");
    m_tqPointCheck->setLayoutDirection(Qt::RightToLeft);
    m_aFinalWinPointCheck = new QCheckBox(this);
    m_aFinalWinPointCheck->setObjectName("AFinalWinPointCheck");
    m_aFinalWinPointCheck->setLayoutDirection(Qt::RightToLeft);
    m_tieBreakBox = new QComboBox(this);
    m_tieBreakBox->setObjectName("TieBreakBox");
    // A choice's index is the stored tie-break value itself, so the order must stay 0, 1, 2.
    // ShowDetails tests against the same limit of three.
    for (uint8_t tieBreak = 0; tieBreak < 3; ++tieBreak)
        m_tieBreakBox->addItem(GetChampTieBreakChoiceText(tieBreak));
    m_pointsForMembersEdit = sunken("PointsForMembersEdit");
    m_selectMemberTypesBtn = new QPushButton("Change...", this);
    m_selectMemberTypesBtn->setObjectName("SelectMemberTypesBtn");

    m_tablesGrid = new TKVTStringGrid(this, "TablesGrid");
    // Column 0 holds the class name, column 1 the overall points and columns 2 to 6 the formulas.
    // The caption is one less than the column, so column 2 reads F1 and column 6 reads F5.
    m_tablesGrid->SetColCount(7);
    m_tablesGrid->SetFixedCols(1);
    m_tablesGrid->SetFixedRows(1);
    m_tablesGrid->SetRowCount(2);
    m_tablesGrid->SetCell(0, 0, "Class Name");
    m_tablesGrid->SetCell(1, 0, "Overall");
    m_tablesGrid->SetColWidth(0, 120);
    for (int col = 1; col < 7; ++col) {
        if (col > 1)
            m_tablesGrid->SetCell(col, 0, "F" + std::to_string(col - 1));
        m_tablesGrid->SetColWidth(col, 40);
    }
    // The heading row gets -1 as its class index, which the range test in ApplyTableCell rejects.
    m_tablesGrid->Data().SetObject(0, 0, -1);
    m_tablesGrid->SetEditing(true);
    m_tablesGrid->setTabKeyNavigation(true);
    FitGridWidth(m_tablesGrid);
    // Room for the vertical scroll bar is added to the fitted width, so that the bar does not
    // cover the last column when there are many classes.
    m_tablesGrid->setMinimumWidth(m_tablesGrid->width() + m_tablesGrid->verticalScrollBar()->sizeHint().width());

    // The row number goes up with the last widget of each line, so widgets that share a line must
    // be added before the one with row++.
    int row = 0;
    layout->addWidget(label("Label1", "Description:"), row, 0);
    layout->addWidget(m_descriptionEdit, row++, 1, 1, 3);
    layout->addWidget(label("Label2", "Archive:"), row, 0);
    layout->addWidget(m_archiveFileEdit, row, 1, 1, 2);
    layout->addWidget(m_selectArchiveBtn, row++, 3);
    layout->addWidget(label("Label3", "Number Of Rounds:"), row, 0);
    layout->addWidget(m_roundsEdit, row++, 1, Qt::AlignLeft);
    layout->addWidget(label("Label4", "Rounds To Count:"), row, 0);
    layout->addWidget(m_countRoundsEdit, row++, 1, Qt::AlignLeft);
    layout->addWidget(label("Label5", "Points For:"), row, 0);
    layout->addWidget(m_pointsForBox, row++, 1, 1, 2);
    layout->addWidget(m_tqPointCheck, row++, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(m_aFinalWinPointCheck, row++, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(label("Label6", "Tie Break:"), row, 0);
    layout->addWidget(m_tieBreakBox, row++, 1, 1, 3);
    layout->addWidget(label("Label8", "Points For:"), row, 0);
    layout->addWidget(m_pointsForMembersEdit, row, 1, 1, 2);
    layout->addWidget(m_selectMemberTypesBtn, row++, 3);
    layout->addWidget(label("Label7", "Points For Each Class:"), row++, 0, 1, 4);
    layout->addWidget(m_tablesGrid, row, 0, 1, 4, Qt::AlignLeft);
    layout->setRowStretch(row, 1);
    layout->setColumnStretch(2, 1);
    // The design width in the program's font, and no narrower than the class grid's columns need.
    setFixedWidth(std::max(ScaleX(cDetailsWidth), layout->minimumSize().width()));

    // The handlers below capture the Championship object itself, not this local name, so they stay
    // usable after the constructor returns for as long as that object lives.
    Championship& championship = GetChampionship();
    SetOnExit(m_descriptionEdit, [this, &championship] {
        Guarded([this, &championship] {
            AssertGuiThread();
            // The capitalised text goes back into the edit as well, so the screen shows the same
            // description as the Championship holds.
            std::string text = CapitaliseWords(ToWindows1252(m_descriptionEdit->text()));
            m_descriptionEdit->setText(FromWindows1252(text));
            championship.SetDescription(text.c_str());
        });
    });
    SetOnExit(m_roundsEdit, [this] { Guarded([this] { RoundsEditExit(); }); });
    SetOnExit(m_countRoundsEdit, [this] { Guarded([this] { CountRoundsEditExit(); }); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so showing a
    // loaded championship does not write its values back. The clicked signal of the check boxes
    // differs from setChecked in the same way.
    connect(m_pointsForBox, &QComboBox::activated, this,
            [&championship](int index) { Guarded([&] { championship.SetPointsFor(ClampToByte(index)); }); });
    connect(m_tieBreakBox, &QComboBox::activated, this,
            [&championship](int index) { Guarded([&] { championship.SetTieBreak(ClampToByte(index)); }); });
    connect(m_tqPointCheck, &QCheckBox::clicked, this,
            [&championship](bool checked) { Guarded([&] { championship.SetTQPoint(checked ? 1 : 0); }); });
    connect(m_aFinalWinPointCheck, &QCheckBox::clicked, this,
            [&championship](bool checked) { Guarded([&] { championship.SetAFinalWinPoint(checked ? 1 : 0); }); });
    connect(m_selectArchiveBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SelectArchiveBtnClick(); }); });
    connect(m_selectMemberTypesBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { SelectMemberTypesBtnClick(); }); });
    // The grid reports column then row, while ApplyTableCell takes row then column; the swap here
    // is needed.
    m_tablesGrid->OnCellTextChanged = [this](int col, int row) { Guarded([&] { ApplyTableCell(row, col); }); };
    SetGridKeyHandler(m_tablesGrid, [](QKeyEvent* event) { return !IsGridNumericKey(event, ""); });
}

TChampDetailsScr::~TChampDetailsScr()
{
    // The child controls are deleted later, by the QWidget base destructor. Their handlers hold
    // this pointer, so they are removed now; a late loss of focus or cell change would otherwise
    // call into a screen already partly destroyed.
    for (QWidget* control : {static_cast<QWidget*>(m_descriptionEdit), static_cast<QWidget*>(m_roundsEdit),
                             static_cast<QWidget*>(m_countRoundsEdit)})
        SetOnExit(control, nullptr);
    m_tablesGrid->OnCellTextChanged = nullptr;
    SetGridKeyHandler(m_tablesGrid, nullptr);
}

void TChampDetailsScr::ActivateScreen()
{
    AssertGuiThread();
    // The texts come first because they fill the points-for box, and ShowDetails can select an
    // entry only once the box has its items.
    SetRegionTexts();
    ShowDetails();
    // The focus moves only when the edit can take it; with no championship loaded the controls may
    // be disabled.
    if (isVisible() && m_descriptionEdit->isEnabled())
        FocusControl(m_descriptionEdit);
    m_tablesGrid->scrollToTop();
}

void TChampDetailsScr::SetRegionTexts()
{
    // The finals wording depends on the region, so the box is refilled on each activation and not
    // just once in the constructor.
    const std::string finals = Region::GetString(eRegionFinals);
    QSignalBlocker blocker(m_pointsForBox);
    // Clearing the box loses its selection, and Qt selects the first item added to an empty one.
    // The old index is therefore kept and put back: 2 stays on the combined entry, and -1 stays as
    // no selection.
    int index = m_pointsForBox->currentIndex();
    m_pointsForBox->clear();
    m_pointsForBox->addItem("Qualifying");
    m_pointsForBox->addItem(FromWindows1252(finals));
    m_pointsForBox->addItem(FromWindows1252("Qualifying + " + finals));
    m_pointsForBox->setCurrentIndex(index);
    m_aFinalWinPointCheck->setText(
        FromWindows1252(std::string("Extra Point For A-") + Region::GetString(eRegionFinal) + " Win?"));
}

void TChampDetailsScr::ShowDetails()
{
    Championship& championship = GetChampionship();
    m_descriptionEdit->setText(FromWindows1252(championship.GetDescription()));
    // This call also rebuilds the grid's class rows through LoadClassRows, so it has to run before
    // the loop below, which finds each row's class by the index stored there.
    ShowArchiveFile();
    ShowMemberTypes();
    m_roundsEdit->setText(QString::number(championship.GetNumberOfRounds()));
    ShowRoundsToCount();
    m_tqPointCheck->setChecked(championship.GetTQPoint() != 0);
    m_aFinalWinPointCheck->setChecked(championship.GetAFinalWinPoint() != 0);
    {
        QSignalBlocker blocker(m_tieBreakBox);
        // A stored value of 3 or more has no entry in the box, so it is shown as no selection.
        m_tieBreakBox->setCurrentIndex(championship.GetTieBreak() < 3 ? championship.GetTieBreak() : -1);
    }
    {
        QSignalBlocker blocker(m_pointsForBox);
        // The Championship keeps qualifying and finals as two separate settings; they are folded
        // into the one index that the box uses.
        m_pointsForBox->setCurrentIndex(
            GetPointsForIndex(championship.GetPointsForQualifying(), championship.GetPointsForFinals()));
    }
    for (int row = 1; row < m_tablesGrid->RowCount(); ++row) {
        // A row's number is not its class number, since classes without a name are left out. The
        // class comes from the index stored with the row, and one out of range is skipped before
        // the cast to a byte.
        intptr_t classIndex = m_tablesGrid->Data().Object(0, row);
        if (classIndex < 0 || classIndex >= cMaxChampClasses)
            continue;
        auto c = static_cast<uint8_t>(classIndex);
        m_tablesGrid->SetCell(1, row, std::to_string(championship.GetClassTable(c).GetPointsForWinner()));
        // Formula 0 goes to column 2, headed F1; ApplyTableCell takes off the same 2 when a cell
        // is edited.
        for (uint8_t formula = 0; formula < cMaxChampFormulas; ++formula)
            m_tablesGrid->SetCell(2 + formula, row,
                                  std::to_string(championship.GetFormulaTable(c, formula).GetPointsForWinner()));
    }
}

void TChampDetailsScr::ShowRoundsToCount()
{
    // Kept apart from ShowDetails so that RoundsEditExit can refresh this one field without
    // touching the others.
    m_countRoundsEdit->setText(QString::number(GetChampionship().GetRoundsToCount()));
}

void TChampDetailsScr::ShowArchiveFile()
{
    const Championship& championship = GetChampionship();
    const Archive& archive = GetArchive();
    std::string text;
    // A file name is shown without its extension. With no name, the unsaved text appears only if
    // both an archive and a championship are loaded and the archive has no file name either;
    // otherwise the field is blank.
    if (championship.HasArchiveFileName())
        text = RemoveFileExtension(championship.GetArchiveFileName());
    else if (archive.IsLoaded() && championship.IsLoaded() && !archive.HasFileName())
        text = "[New Archive - Unsaved]";
    // File names are in the file system's encoding, so they are decoded with QFile::decodeName and
    // not as Windows-1252 like the other texts.
    m_archiveFileEdit->setText(QFile::decodeName(text.c_str()));
    // Class names belong to the archive, so a change of archive means the rows must be rebuilt
    // too.
    LoadClassRows();
}

void TChampDetailsScr::LoadClassRows()
{
    const Archive& archive = GetArchive();
    // Collects the classes that have a name, in index order. If only classes 0 and 3 are named,
    // the grid gets three rows: the heading, then row 1 with index 0 and row 2 with index 3.
    std::vector<uint8_t> classes;
    for (uint8_t c = 0; c < cMaxChampClasses; ++c) {
        const char* name = archive.GetClassName(c);
        if (name && name[0])
            classes.push_back(c);
    }
    // One row is kept below the fixed heading even when no class has a name.
    m_tablesGrid->SetRowCount(std::max<int>(2, static_cast<int>(classes.size()) + 1));
    // Row 1 exists even without classes, so its old text is cleared here; with no named class it
    // stays blank and keeps index 0.
    for (int col = 0; col < m_tablesGrid->ColCount(); ++col)
        m_tablesGrid->SetCell(col, 1, "");
    m_tablesGrid->Data().SetObject(0, 1, 0);
    for (size_t i = 0; i < classes.size(); ++i) {
        int row = static_cast<int>(i) + 1;
        m_tablesGrid->SetCell(0, row, archive.GetClassName(classes[i]));
        m_tablesGrid->Data().SetObject(0, row, classes[i]);
    }
    m_tablesGrid->Refresh();
}

void TChampDetailsScr::ShowMemberTypes()
{
    // The flags come from the Championship and the names from the Archive, matched by slot number,
    // so both arrays must have the same length and order.
    uint8_t flags[cMaxChampMemberTypes] = {};
    GetChampionship().GetMemberTypes(flags);
    std::string names[cMaxChampMemberTypes];
    Archive& archive = GetArchive();
    for (uint8_t slot = 0; slot < cMaxChampMemberTypes; ++slot)
        names[slot] = archive.GetMemberType(slot).GetName();
    m_pointsForMembersEdit->setText(FromWindows1252(GetMemberTypesText(flags, names)));
}

void TChampDetailsScr::EnableDetails()
{
    // The two lists match those in DisableDetails; a control added to one must be added to the
    // other, or it stays in its last state. The casts give the list a single element type.
    for (QWidget* control : {static_cast<QWidget*>(m_descriptionEdit), static_cast<QWidget*>(m_roundsEdit),
                             static_cast<QWidget*>(m_countRoundsEdit), static_cast<QWidget*>(m_pointsForBox),
                             static_cast<QWidget*>(m_tieBreakBox)})
        EnableControl(control);
    m_tablesGrid->Enable();
    for (QWidget* control : {static_cast<QWidget*>(m_archiveFileEdit), static_cast<QWidget*>(m_pointsForMembersEdit),
                             static_cast<QWidget*>(m_tqPointCheck), static_cast<QWidget*>(m_aFinalWinPointCheck),
                             static_cast<QWidget*>(m_selectArchiveBtn), static_cast<QWidget*>(m_selectMemberTypesBtn)})
        control->setEnabled(true);
    for (QLabel* label : m_labels)
        label->setEnabled(true);
}

void TChampDetailsScr::DisableDetails()
{
    // The same split as in EnableDetails: these go through DisableControl, the undoing of
    // EnableControl, and the rest through plain setEnabled.
    for (QWidget* control : {static_cast<QWidget*>(m_descriptionEdit), static_cast<QWidget*>(m_roundsEdit),
                             static_cast<QWidget*>(m_countRoundsEdit), static_cast<QWidget*>(m_pointsForBox),
                             static_cast<QWidget*>(m_tieBreakBox)})
        DisableControl(control);
    m_tablesGrid->Disable();
    for (QWidget* control : {static_cast<QWidget*>(m_archiveFileEdit), static_cast<QWidget*>(m_pointsForMembersEdit),
                             static_cast<QWidget*>(m_tqPointCheck), static_cast<QWidget*>(m_aFinalWinPointCheck),
                             static_cast<QWidget*>(m_selectArchiveBtn), static_cast<QWidget*>(m_selectMemberTypesBtn)})
        control->setEnabled(false);
    for (QLabel* label : m_labels)
        label->setEnabled(false);
}

void TChampDetailsScr::Restore(QLineEdit* edit, int value)
{
    // Puts the stored value back after a refused entry and returns the focus to the field so that
    // the user can try again.
    edit->setText(QString::number(value));
    if (isVisible() && edit->isEnabled())
        FocusControl(edit);
}

void TChampDetailsScr::RoundsEditExit()
{
    AssertGuiThread();
    Championship& championship = GetChampionship();
    try {
        // The value is clamped to a byte first, and the Championship may still refuse it with a
        // KVTException. The message is shown before the field is restored, so the focus is set
        // after the message has closed.
        championship.SetNumberOfRounds(ClampToByte(ReadNumber(m_roundsEdit)));
    } catch (KVTException& e) {
        e.Show();
        Restore(m_roundsEdit, championship.GetNumberOfRounds());
        return;
    }
    // The rounds to count are read again, so the field shows what the Championship holds after the
    // change. A refused number returns earlier and leaves that field alone.
    ShowRoundsToCount();
}

void TChampDetailsScr::CountRoundsEditExit()
{
    AssertGuiThread();
    Championship& championship = GetChampionship();
    try {
        // No other field is refreshed here, unlike in RoundsEditExit: an accepted value needs
        // nothing more, and a refused one is replaced by the stored number.
        championship.SetRoundsToCount(ClampToByte(ReadNumber(m_countRoundsEdit)));
    } catch (KVTException& e) {
        e.Show();
        Restore(m_countRoundsEdit, championship.GetRoundsToCount());
    }
}

void TChampDetailsScr::ApplyTableCell(int row, int col)
{
    AssertGuiThread();
    intptr_t classIndex = m_tablesGrid->Data().Object(0, row);
    // Heading cells, the class name column and rows without a valid class index are ignored. This
    // matters because the grid also reports through here when it is filled by code, if it signals
    // such changes.
    if (row < 1 || classIndex < 0 || classIndex >= cMaxChampClasses || col < 1 || col > 6)
        return;
    uint8_t points = ClampToByte(ReadWholeNumber(m_tablesGrid->Cell(col, row), 0));
    Championship& championship = GetChampionship();
    // Column 1 sets the class's overall table and the others a formula table: an edit in column 4,
    // headed F3, goes to formula 2.
    if (col == 1)
        championship.SetClassPointsForWinner(static_cast<uint8_t>(classIndex), points);
    else
        championship.SetFormulaPointsForWinner(static_cast<uint8_t>(classIndex), static_cast<uint8_t>(col - 2), points);
}

void TChampDetailsScr::SelectArchiveBtnClick()
{
    AssertGuiThread();
    // The display is refreshed from a callback handed to the chooser, not straight after the call.
    ChooseAndLoadArchive([this] { ShowArchiveFile(); });
}

void TChampDetailsScr::SelectMemberTypesBtnClick()
{
    AssertGuiThread();
    // Checked before the dialog opens, since the member types are named by the archive. The
    // exception leaves this method and is left to the Guarded call around the button's handler.
    if (!GetArchive().IsLoaded())
        throw KVTException(cNoArchiveCode);
    TSelectMemberTypesDlg& typesDlg = PROGRAM_DIALOG(SelectMemberTypesDlg);
    ExecModal(typesDlg);
    if (!typesDlg.IsOk())
        return;
    uint8_t flags[cMaxChampMemberTypes] = {};
    typesDlg.GetFlags(flags);
    // Reached only after OK, so cancelling leaves the stored types as they were. The text is then
    // rebuilt from the Championship and not from the dialog.
    GetChampionship().SetMemberTypes(flags);
    ShowMemberTypes();
}
