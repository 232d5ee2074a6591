/*
 * Edits a list of titled notes in a grid, with a title box and a text box below that show the
 * current row. Execute fills the grid, runs the dialog and, on OK only, rebuilds the caller's
 * notes from the rows, so the grid is a working copy that Cancel throws away. Each change in the
 * boxes is written straight to the current row. The m_updating flag separates typing from loading:
 * while it is false, changes in the boxes are not written back.
 */
#include "Forms/ResultOutputNotesForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Forms/TimetableEditForm.h"
#include "Model/Meeting.h"
#include "Model/MeetingTimetableQueries.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <list>

TResultOutputNotesDlg* ResultOutputNotesDlg = nullptr;

namespace {
// Both limits are applied when Execute collects the notes, not while typing. They count stored
// characters, so each line break in a text uses two.
constexpr size_t cTitleLimit = 255;
constexpr size_t cTextLimit = 2000;

// Notes keep their lines as the printed and broadcast texts need them: "\r\n".
std::string ToStoredText(const QString& text)
{
    QString stored = text;
    // The text box gives bare "\n" line ends, so "a\nb" becomes "a\r\nb". Text that already held
    // "\r\n" would get a doubled "\r", which is why FromStoredText strips them on the way in.
    stored.replace("\n", "\r\n");
    return ToWindows1252(stored);
}

QString FromStoredText(const std::string& text)
{
    QString shown = FromWindows1252(text);
    shown.replace("\r\n", "\n");
    return shown;
}
} // namespace

TResultOutputNotesDlg::TResultOutputNotesDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ResultOutputNotesDlg");
    setWindowTitle("Race Listing Notes");
    setMinimumSize(666, 460);
    auto* layout = new QGridLayout(this);
    m_titleLabel = new QLabel("Race Listing Notes", this);
    m_titleLabel->setObjectName("TitleLabel");
    QFont big = m_titleLabel->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_titleLabel->setFont(big);
    layout->addWidget(m_titleLabel, 0, 0, 1, 2);
    auto* notesLabel = new QLabel("Notes:", this);
    notesLabel->setObjectName("NotesLabel");
    layout->addWidget(notesLabel, 1, 0);

    m_grid = new TKVTStringGrid(this, "NotesGrid");
    m_grid->setToolTip("All Notes");
    m_grid->SetColCount(2);
    m_grid->SetRowCount(2);
    m_grid->SetFixedCols(0);
    m_grid->SetFixedRows(1);
    m_grid->SetRowSelect(true);
    m_grid->SetCell(0, 0, "Title");
    m_grid->SetCell(1, 0, "Text");
    m_grid->SetColWidth(0, 250);
    m_grid->SetColWidth(1, 385);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_grid, 2, 0);

    auto* side = new QVBoxLayout;
    auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        if (hint)
            b->setToolTip(hint);
        b->setAutoDefault(false);
        side->addWidget(b);
        return b;
    };
    auto* add = button("AddNoteBtn", "&Add", "Adds a new Note");
    // Has no caption yet; Execute sets it, and hides the button when there is nothing to copy.
    m_copyBtn = button("CopyNotesFromBtn", "", nullptr);
    auto* remove = button("DeleteNoteBtn", "&Delete", "Deletes the selected Note");
    auto* removeAll = button("DeleteAllNotesBtn", "Delete All", "Deletes all Notes");
    auto* up = button("MoveNoteUpBtn", "Move Up", "Moves the selected row up");
    auto* down = button("MoveNoteDownBtn", "Move Down", "Moves the selected row down");
    side->addStretch();
    layout->addLayout(side, 2, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider, 3, 0, 1, 2);
    auto* edits = new QGridLayout;
    edits->addWidget(new QLabel("Title:", this), 0, 0);
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName("NoteTitleEdit");
    m_titleEdit->setToolTip("Title for the current Note");
    edits->addWidget(m_titleEdit, 0, 1);
    edits->addWidget(new QLabel("Text:", this), 1, 0, Qt::AlignTop);
    m_textEdit = new QPlainTextEdit(this);
    m_textEdit->setObjectName("NoteTextEdit");
    m_textEdit->setToolTip("Text for the current Note");
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textEdit->setMaximumHeight(110);
    edits->addWidget(m_textEdit, 1, 1);
    auto* insertTimetable = new QPushButton("Insert Timetable", this);
    insertTimetable->setObjectName("InsertTimetableBtn");
    insertTimetable->setAutoDefault(false);
    edits->addWidget(insertTimetable, 1, 2, Qt::AlignTop);
    layout->addLayout(edits, 4, 0, 1, 2);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    ok->setAutoDefault(false);
    layout->addLayout(buttons, 5, 0, 1, 2);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);

    auto addShortcut = [this](const char* name, const char* text, const char* keys, std::function<void()> run) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcut(QKeySequence(keys));
        // The shortcuts work while the focus is on the dialog or a widget in it, and not in other
        // windows.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The function is captured by copy because the connection outlives this call and its
        // parameter.
        connect(action, &QAction::triggered, this, [run] { Guarded(run); });
        addAction(action);
    };
    addShortcut("AddNote1", "Add Note", "Ctrl+A", [this] { AddNoteBtnClick(); });
    addShortcut("DeleteNote1", "Delete Note", "Ctrl+D", [this] { DeleteNoteBtnClick(); });

    connect(add, &QPushButton::clicked, this, [this] { Guarded([this] { AddNoteBtnClick(); }); });
    connect(m_copyBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CopyNotesFromBtnClick(); }); });
    connect(remove, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteNoteBtnClick(); }); });
    connect(removeAll, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteAllNotesBtnClick(); }); });
    connect(up, &QPushButton::clicked, this, [this] { MoveNoteUpBtnClick(); });
    connect(down, &QPushButton::clicked, this, [this] { MoveNoteDownBtnClick(); });
    connect(insertTimetable, &QPushButton::clicked, this, [this] { Guarded([this] { InsertTimetableBtnClick(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The view does not count the heading row, so its row is converted to a grid row before
    // ShowRow uses it. The index is invalid when no cell is current.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            ShowRow(m_grid->ToGridRow(current.row()));
    });
    connect(m_titleEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Row 0 holds the headings and must not be overwritten by typing.
        if (m_updating && m_grid->Row() >= 1)
            m_grid->SetCell(0, m_grid->Row(), ToWindows1252(text));
    });
    connect(m_textEdit, &QPlainTextEdit::textChanged, this, [this] {
        // The cell gets the stored form with "\r\n", so Execute can take it over unchanged.
        if (m_updating && m_grid->Row() >= 1)
            m_grid->SetCell(1, m_grid->Row(), ToStoredText(m_textEdit->toPlainText()));
    });
}

// Runs the dialog on the given notes and returns its modal result. The caller's notes change only
// on mrOk, and then they are replaced as a whole.
int TResultOutputNotesDlg::Execute(const std::string& caption, const std::string& copyCaption,
                                   const std::vector<ResultOutputNote>& copyFrom, std::vector<ResultOutputNote>& notes)
{
    setWindowTitle(FromWindows1252(caption));
    m_titleLabel->setText(FromWindows1252(caption));
    m_copyBtn->setText(FromWindows1252(copyCaption));
    m_copyBtn->setVisible(!copyCaption.empty() && !copyFrom.empty());
    m_copyFrom = copyFrom;
    // Must come before the dialog is shown, because FormShow loads row 1 of the grid into the
    // boxes.
    Fill(notes);
    int result = ExecModal(*this);
    if (result == mrOk) {
        notes.clear();
        for (int row = 1; row < m_grid->RowCount(); ++row) {
            std::string title = m_grid->Cell(0, row);
            std::string text = m_grid->Cell(1, row);
            // Skips blank rows, among them the one that stays when all notes are deleted, so that
            // case returns an empty list. A note with only a title or only a text is kept.
            if (title.empty() && text.empty())
                continue;
            ResultOutputNote note;
            // A title of 300 characters keeps its first 255.
            note.SetTitle(title.substr(0, cTitleLimit).c_str());
            note.SetText(text.substr(0, cTextLimit).c_str());
            notes.push_back(note);
        }
    }
    return result;
}

void TResultOutputNotesDlg::Fill(const std::vector<ResultOutputNote>& notes)
{
    // One heading row plus at least one note row, so there is always a row to type in: no notes
    // give 2 rows, three notes give 4.
    m_grid->SetRowCount(static_cast<int>(std::max<size_t>(1, notes.size())) + 1);
    for (int row = 1; row < m_grid->RowCount(); ++row) {
        size_t i = static_cast<size_t>(row - 1);
        m_grid->SetCell(0, row, i < notes.size() ? notes[i].GetTitle() : "");
        m_grid->SetCell(1, row, i < notes.size() ? notes[i].GetText() : "");
    }
}

void TResultOutputNotesDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TResultOutputNotesDlg::FormShow()
{
    m_grid->SetCurrentCell(0, 1);
    m_grid->HighlightRow(1);
    // Called directly because no change signal comes when row 1 was already the current row, and
    // the boxes would keep old text.
    ShowRow(1);
    m_titleEdit->setFocus();
    m_titleEdit->setCursorPosition(0);
}

// Loads a row into the two boxes; a row below 1 empties them.
void TResultOutputNotesDlg::ShowRow(int row)
{
    // Setting the texts fires the same signals as typing. With the flag still on, the loaded title
    // and text would be written into the grid's current row, which need not be the row being
    // shown.
    m_updating = false;
    m_titleEdit->setText(FromWindows1252(row >= 1 ? m_grid->Cell(0, row) : ""));
    m_textEdit->setPlainText(FromStoredText(row >= 1 ? m_grid->Cell(1, row) : ""));
    m_updating = true;
    m_grid->HighlightRow(row);
}

void TResultOutputNotesDlg::AddNoteBtnClick()
{
    // The old row count is the index of the row about to be added.
    int row = m_grid->RowCount();
    m_grid->SetRowCount(row + 1);
    m_grid->ClearRow(row);
    m_grid->SetCurrentCell(0, row);
    ShowRow(row);
    m_titleEdit->setFocus();
}

// Removes a note but keeps one note row in the grid: the cells are blanked first, and the row
// itself goes only when another one remains. Rows outside the notes, including the heading, are
// ignored.
void TResultOutputNotesDlg::DeleteRow(int row)
{
    if (row < 1 || row >= m_grid->RowCount())
        return;
    m_grid->SetCell(0, row, "");
    m_grid->SetCell(1, row, "");
    if (row == m_grid->Row()) {
        // The boxes are emptied with write-back off, since the clearing is not typing.
        m_updating = false;
        m_titleEdit->clear();
        m_textEdit->clear();
        m_updating = true;
    }
    if (m_grid->RowCount() > 2)
        m_grid->DeleteRow(row);
}

void TResultOutputNotesDlg::DeleteNoteBtnClick()
{
    int row = m_grid->Row();
    DeleteRow(row);
    // The note after the deleted one moves up into the same index and gets selected. If the last
    // row went, the new last row is taken: deleting row 4 of rows 0 to 4 selects min(4, 3) = 3.
    int select = std::min(row, m_grid->RowCount() - 1);
    m_grid->SetCurrentCell(0, select);
    ShowRow(select);
}

void TResultOutputNotesDlg::DeleteAllNotesBtnClick()
{
    // Going from the bottom up keeps the indexes of the rows still to be deleted valid. Row 1
    // comes last and is only blanked.
    for (int row = m_grid->RowCount() - 1; row >= 1; --row)
        DeleteRow(row);
    m_grid->SetCurrentCell(0, 1);
    ShowRow(1);
}

void TResultOutputNotesDlg::MoveNoteUpBtnClick()
{
    m_grid->MoveSelectedRowUp();
    // Loads the boxes again from the grid's current row, so they and the grid agree after the
    // move.
    ShowRow(m_grid->Row());
}

void TResultOutputNotesDlg::MoveNoteDownBtnClick()
{
    m_grid->MoveSelectedRowDown();
    ShowRow(m_grid->Row());
}

void TResultOutputNotesDlg::CopyNotesFromBtnClick()
{
    // Replaces the notes in the grid instead of adding to them; Cancel still leaves the caller's
    // notes untouched.
    Fill(m_copyFrom);
    m_grid->SetCurrentCell(0, 1);
    ShowRow(1);
}

// Lets the user edit the meeting's timetable first and, if that ends with OK, puts its summary
// into the current note's text.
void TResultOutputNotesDlg::InsertTimetableBtnClick()
{
    TTimetableEditDlg* dialog = TimetableEditDlg;
    if (!dialog)
        return;
    Meeting& meeting = GetMeeting();
    if (dialog->Execute(meeting.GetTimetable()) != mrOk)
        return;
    std::list<std::string> lines;
    MeetingTimetableQueries queries(meeting);
    meeting.GetTimetable().GetSummaryLines(queries, lines);
    std::string joined;
    for (const std::string& line : lines) {
        // Line breaks go between lines, not after the last. Empty lines at the very start add
        // nothing, because joined is still empty after them.
        if (!joined.empty())
            joined += "\r\n";
        joined += line;
    }
    QTextCursor cursor = m_textEdit->textCursor();
    QString text = FromStoredText(joined);
    // A selection of two or more characters is replaced by the timetable. Otherwise it goes to the
    // end, after a blank line if there is text already: "Hello" becomes "Hello", an empty line,
    // then the timetable. Moving to the end also drops a one-character selection, so that
    // character survives.
    if (cursor.selectedText().size() < 2) {
        cursor.movePosition(QTextCursor::End);
        if (!m_textEdit->toPlainText().isEmpty())
            cursor.insertText("\n\n");
        cursor.insertText(text);
    } else {
        cursor.insertText(text);
    }
    // textCursor gave a copy, so the box's own cursor has to be set to the new position.
    m_textEdit->setTextCursor(cursor);
    // Write-back is on here, so the default title reaches the grid row through textChanged as if
    // it had been typed.
    if (m_titleEdit->text().isEmpty())
        m_titleEdit->setText("Timetable");
}
