/*
 * Exercises the string grid at two levels: first KvtGridData alone, which needs no window, then
 * TKVTStringGrid in a shown host window, driven by simulated clicks and keys. The data object
 * holds texts, colours, watermarks, bars and combo choices, and GetCellLook merges them into what
 * a cell should look like; the view draws that result and writes typed or chosen values back. Row
 * 0 and column 0 are headings, so data starts at 1. Tests that depend on keyboard focus first
 * activate the window and wait for it, since Qt reports no focus widget without an active window.
 * The last test covers the font-based scaling that the view's sizes rely on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Components/KvtGridData.h"
#include "Debugging/AssertCheck.h"

namespace {
// The highlight of a selected cell appears with the second state and not with the first.
const TGridDrawState cUnfocused{};
const TGridDrawState cFocused{true, false};
} // namespace

TEST(KvtGridDataTest, AnEmptyCellShowsItsWatermarkInGreyUntilItHasText)
{
    KvtGridData grid(3, 3);
    grid.SetColFontColor(1, 0x0000FF);
    grid.SetWatermark(1, 1, "Name");
    // The watermark colour wins over the column's font colour, which takes effect once the cell
    // has text of its own.
    TGridCellLook look = grid.GetCellLook(1, 1, 64, cUnfocused);
    EXPECT_TRUE(look.watermarkShown);
    EXPECT_EQ(look.text, "Name");
    EXPECT_EQ(look.fontColour, cWatermarkColour);

    grid.SetCell(1, 1, "Smith");
    look = grid.GetCellLook(1, 1, 64, cUnfocused);
    EXPECT_FALSE(look.watermarkShown);
    EXPECT_EQ(look.text, "Smith");
    EXPECT_EQ(look.fontColour, 0x0000FF);
}

TEST(KvtGridDataTest, ColumnColoursBeatCellColoursAndASelectedCellIgnoresBoth)
{
    KvtGridData grid(3, 4);
    grid.SetFontColor(1, 2, 0x00FF00);
    grid.SetBackColor(1, 2, 0x112233);
    TGridCellLook look = grid.GetCellLook(1, 2, 64, cUnfocused);
    EXPECT_EQ(look.fontColour, 0x00FF00);
    EXPECT_EQ(look.backColour, 0x112233);

    // Precedence runs from selection to column colour to cell colour. The cell keeps its own
    // 0x00FF00 and 0x112233 here, but the column values now hide them.
    grid.SetColFontColor(1, 0x0000FF);
    grid.SetColBackColor(1, 0x445566);
    look = grid.GetCellLook(1, 2, 64, cUnfocused);
    EXPECT_EQ(look.fontColour, 0x0000FF);
    EXPECT_EQ(look.backColour, 0x445566);

    grid.SetCurrent(1, 2);
    look = grid.GetCellLook(1, 2, 64, cFocused);
    EXPECT_EQ(look.fontColour, clWindow);
    EXPECT_EQ(look.backColour, clHighlight);
    // Hidden selection: without the focus the cell looks unselected.
    EXPECT_EQ(grid.GetCellLook(1, 2, 64, cUnfocused).backColour, 0x445566);

    // A heading cell keeps the button face colour although column 1 has a background of its own.
    TGridCellLook heading = grid.GetCellLook(1, 0, 64, cUnfocused);
    EXPECT_TRUE(heading.fixed);
    EXPECT_EQ(heading.backColour, clBtnFace);
}

TEST(KvtGridDataTest, ADisabledGridGreysEveryCellWithoutAColumnColourAndEnablingRestoresIt)
{
    KvtGridData grid(3, 3);
    grid.SetColor(0xEAFFF4);
    grid.SetFontColor(1, 1, 0x00FF00);
    grid.SetColFontColor(2, 0x0000FF);
    // Column 2 keeps its font colour while disabled; cell (1, 1) has just a cell colour and turns
    // grey.
    grid.Disable();
    EXPECT_EQ(grid.GetCellLook(1, 1, 64, cUnfocused).fontColour, clGrey);
    EXPECT_EQ(grid.GetCellLook(1, 1, 64, cUnfocused).backColour, clBtnFace);
    EXPECT_EQ(grid.GetCellLook(2, 1, 64, cUnfocused).fontColour, 0x0000FF);
    // Disable calls are not counted: after two of them, one Enable is enough. The colour it brings
    // back is 0xEAFFF4 and not the disabled background, so the second Disable must not overwrite
    // what is to be restored.
    grid.Disable();
    grid.Enable();
    EXPECT_EQ(grid.GetCellLook(1, 1, 64, cUnfocused).fontColour, 0x00FF00);
    EXPECT_EQ(grid.GetCellLook(1, 1, 64, cUnfocused).backColour, 0xEAFFF4);

    // With this switch off, Disable leaves the looks as they are.
    grid.DisabledBehaviourActive = false;
    grid.Disable();
    EXPECT_EQ(grid.GetCellLook(1, 1, 64, cUnfocused).fontColour, 0x00FF00);
}

TEST(KvtGridDataTest, BarWidthIsTheCellWidthLessTwoTimesThePercentTruncated)
{
    // The formula is (width - 2) * percent / 100. A width of 65 at 33 percent gives 63 * 33 / 100
    // = 20.79, cut to 20. A width of 1 would give -1, and the result is held at 0.
    EXPECT_EQ(KvtGridData::BarWidth(102, 50), 50);
    EXPECT_EQ(KvtGridData::BarWidth(102, 100), 100);
    EXPECT_EQ(KvtGridData::BarWidth(65, 33), 20);
    EXPECT_EQ(KvtGridData::BarWidth(1, 100), 0);
    KvtGridData grid(3, 3);
    grid.SetBarchart(1, 1, 0x00FF00, 50);
    TGridCellLook look = grid.GetCellLook(1, 1, 102, cUnfocused);
    EXPECT_TRUE(look.barShown);
    EXPECT_EQ(look.barWidth, 50);
    grid.RemoveBarchart(1, 1);
    EXPECT_FALSE(grid.GetCellLook(1, 1, 102, cUnfocused).barShown);
}

TEST(KvtGridDataTest, HeadingClicksAlternateOnOneColumnAndStartAscendingOnAnother)
{
    KvtGridData grid(5, 5);
    std::vector<bool> seen;
    bool ascending = false;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(grid.HeadingClick(2, 0, ascending));
        seen.push_back(ascending);
    }
    // The last click on column 2 sorted ascending, so a plain toggle would now give descending.
    // Getting true again shows that a change of column restarts the direction.
    ASSERT_TRUE(grid.HeadingClick(3, 0, ascending));
    seen.push_back(ascending);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, true}));
    // Row 1 is a data row, so the click is no request to sort.
    EXPECT_FALSE(grid.HeadingClick(3, 1, ascending));
}

TEST(KvtGridDataTest, DeletingARowMovesTheCellDataOfTheRowsBelowAndResetsTheLast)
{
    KvtGridData grid(3, 10);
    for (int row = 1; row < 10; ++row)
        grid.SetCell(1, row, "r" + std::to_string(row));
    grid.SetFontBold(1, 7, true);
    grid.SetBackColor(2, 9, 0x123456);
    // Rows 6 to 9 each move up by one: the bold of row 7 lands on row 6 and the colour of row 9 on
    // row 8. Row 9 is then outside the grid, but its cell data must be reset, or a row added later
    // would inherit the old look.
    grid.DeleteRow(5);
    EXPECT_EQ(grid.RowCount(), 9);
    EXPECT_EQ(grid.Cell(1, 5), "r6");
    EXPECT_TRUE(grid.GetFontBold(1, 6));
    EXPECT_FALSE(grid.GetFontBold(1, 7));
    EXPECT_EQ(grid.GetBackColor(2, 8), 0x123456);
    // CellData gives the stored value, where clNone means no colour set; GetBackColor would turn
    // that into a default colour.
    EXPECT_EQ(grid.CellData(2, 9)->backColour, clNone);
}

// Cell looks live by position, whatever the row count, and rows without one read as defaults.
TEST(KvtGridDataTest, CellLooksOfRowsWithAndWithoutOneMoveAndSwapAlike)
{
    KvtGridData grid(3, 10);
    grid.SetBackColor(1, 3, 0x123456);
    // Shrinking the grid below row 3 must not drop the look stored there, as it has to be back
    // when the rows return.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.GetBackColor(1, 3), 0x123456);
    grid.SetRowCount(10);
    grid.DeleteRow(2);
    EXPECT_EQ(grid.GetBackColor(1, 2), 0x123456);
    EXPECT_EQ(grid.GetBackColor(1, 3), clWindow);
    // Row 100 lies beyond the 10 rows of the grid, yet the swap works, because looks are kept by
    // position. Row 2 receives the defaults of a row that had no look.
    grid.SwapCustomRowData(2, 100);
    EXPECT_EQ(grid.GetBackColor(1, 2), clWindow);
    EXPECT_EQ(grid.GetBackColor(1, 100), 0x123456);
    grid.SwapCustomRowData(100, 120);
    EXPECT_EQ(grid.GetBackColor(1, 120), 0x123456);
    // Neither row has a look of its own, so the swap has nothing to exchange and both still read
    // as defaults.
    grid.SwapCustomRowData(5, 6);
    EXPECT_EQ(grid.GetBackColor(1, 5), clWindow);
    EXPECT_FALSE(grid.RemoveBarchart(1, 127) && grid.CellData(1, 127)->barShown);
    grid.ClearCustomCells();
    EXPECT_EQ(grid.GetBackColor(1, 120), clWindow);
    // Clearing removes the looks but not the ability to set new ones, here on the last row that
    // can hold one.
    EXPECT_TRUE(grid.SetWatermark(2, 127, "Name"));
    EXPECT_EQ(grid.GetWatermark(2, 127), "Name");
}

TEST(KvtGridDataTest, DeletingTheOnlyDataRowKeepsItAndKeepOneEmptiesIt)
{
    KvtGridData grid(3, 2);
    grid.SetCell(1, 1, "Smith");
    grid.HighlightRow(1);
    // One heading row and one data row are the smallest grid that deletion leaves. The flag
    // decides what happens to that last data row: false keeps its text, true empties it.
    grid.DeleteSelectedRows(false);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(1, 1), "Smith");
    grid.DeleteSelectedRows(true);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(1, 1), "");

    KvtGridData many(3, 6);
    for (int row = 1; row < 6; ++row)
        many.SetCell(1, row, std::to_string(row));
    // The rectangle is left, top, right, bottom, so rows 2 to 4 go and 6 - 3 = 3 rows remain. The
    // old row 5 moves up to row 2, which is also the current row afterwards.
    many.SetSelection({1, 2, 2, 4});
    many.DeleteSelectedRows(false);
    EXPECT_EQ(many.RowCount(), 3);
    EXPECT_EQ(many.Cell(1, 2), "5");
    EXPECT_EQ(many.Row(), 2);
}

TEST(KvtGridDataTest, MovingARowTakesItsTextsAndCellDataAlong)
{
    KvtGridData grid(3, 5);
    grid.SetRowSelect(true);
    grid.SetCell(1, 2, "upper");
    grid.SetCell(1, 3, "lower");
    grid.SetFontBold(1, 3, true);
    grid.SetObject(1, 3, 42);
    grid.SetCurrent(1, 3);
    // The two rows trade places: text, object and bold travel together, and the current row
    // follows the moved one, so repeated calls keep moving the same row.
    grid.MoveSelectedRowUp();
    EXPECT_EQ(grid.Cell(1, 2), "lower");
    EXPECT_EQ(grid.Object(1, 2), 42);
    EXPECT_TRUE(grid.GetFontBold(1, 2));
    EXPECT_EQ(grid.Cell(1, 3), "upper");
    EXPECT_EQ(grid.Row(), 2);
    grid.MoveSelectedRowUp();
    grid.MoveSelectedRowUp(); // the first data row stays where it is
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Cell(1, 1), "lower");
    grid.MoveSelectedRowDown();
    EXPECT_EQ(grid.Cell(1, 2), "lower");
}

TEST(KvtGridDataTest, ComboChoicesCarryTheirItemData)
{
    KvtGridData grid(3, 4);
    grid.SetColCellType(2, EGridCellType_Combo);
    grid.AddColComboItem(2, "Stagger", 0);
    grid.AddColComboItem(2, "Grid", 1);
    // The choice is looked up by item data, not by position in the list, and the cell text follows
    // it.
    grid.SelectComboItemWithItemData(2, 1, 1);
    EXPECT_EQ(grid.Cell(2, 1), "Grid");
    EXPECT_EQ(grid.GetComboSelectedItemData(2, 1, -5), 1);
    // No item carries 7, so the previous choice is cleared along with its text, and the getter
    // returns the caller's fallback of -5.
    grid.SelectComboItemWithItemData(2, 1, 7);
    EXPECT_EQ(grid.Cell(2, 1), "");
    EXPECT_EQ(grid.GetComboSelectedItemData(2, 1, -5), -5);
    // With the list empty, index 0 is out of range and the cell ends up without a choice, shown as
    // -1.
    grid.ClearColComboItems(2);
    grid.ChooseComboItem(2, 1, 0);
    EXPECT_EQ(grid.GetComboIndex(2, 1), -1);
}

TEST(KvtGridDataTest, SettersOnColumn64OrRow128ChangeNothing)
{
    // The grid may be larger than the area that can hold looks, which is columns 0 to 63 and rows
    // 0 to 127. Setters outside it return false and getters return the defaults. The report count
    // is compared at the end because such calls must not raise an assertion either.
    KvtGridData grid(70, 130);
    int reports = GetAssertionReportCount();
    EXPECT_FALSE(grid.SetFontColor(64, 1, 0xFF));
    EXPECT_FALSE(grid.SetBackColor(1, 128, 0xFF));
    EXPECT_FALSE(grid.SetFontBold(64, 1, true));
    EXPECT_FALSE(grid.SetWatermark(1, 128, "x"));
    EXPECT_FALSE(grid.SetBarchart(64, 128, 0xFF, 50));
    EXPECT_FALSE(grid.SetColFontColor(64, 0xFF));
    EXPECT_FALSE(grid.SetRowBackColor(128, 0xFF));
    EXPECT_FALSE(grid.GetFontBold(64, 1));
    EXPECT_EQ(grid.GetFontColor(64, 1), clWindowText);
    EXPECT_EQ(grid.GetBackColor(1, 128), clWindow);
    EXPECT_EQ(grid.GetWatermark(1, 128), "");
    // The row and column just inside the limits do take the look.
    EXPECT_TRUE(grid.SetFontBold(63, 127, true));
    EXPECT_TRUE(grid.GetFontBold(63, 127));
    EXPECT_EQ(GetAssertionReportCount(), reports);
}

// Puts a grid in a real, exposed window, which drawing, visibility and focus need. The grid is a
// child of m_host and is deleted with it, so tests must not delete it. A failed wait in SetUp
// skips the test body.
class GridViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.resize(600, 400);
        m_grid = new TKVTStringGrid(&m_host, "ClassesGrid");
        m_grid->setGeometry(10, 10, 500, 300);
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    QWidget m_host;
    TKVTStringGrid* m_grid = nullptr;
};

// The data keeps a column's width as drawn for the dialog font; the view shows it scaled.
TEST_F(GridViewTest, AFiftyPercentBarCoversHalfTheScaledCellLessTwoPixels)
{
    m_grid->SetColCount(3);
    m_grid->SetRowCount(3);
    m_grid->SetColWidth(1, 102);
    m_grid->SetCell(1, 1, "text under the bar");
    m_grid->SetBarchart(1, 1, 0x00FF00, 50);
    QRect cell = m_grid->CellRect(1, 1);
    EXPECT_EQ(m_grid->ColWidth(1), 102);
    ASSERT_EQ(cell.width(), ScaleX(102));
    EXPECT_EQ(cell.height(), ScaleY(16));
    // Counts the green pixels along the middle line of the cell. Text that showed through the bar
    // would lower the count, so this also checks that the bar covers it. Image positions equal
    // widget coordinates at a device pixel ratio of 1.
    QImage image = m_grid->viewport()->grab().toImage();
    int y = cell.center().y();
    int green = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
        green += image.pixelColor(x, y) == QColor(0, 255, 0) ? 1 : 0;
    EXPECT_EQ(green, KvtGridData::BarWidth(cell.width(), 50));
    EXPECT_EQ(image.pixelColor(cell.left(), y), QColor(0, 255, 0));
}

TEST_F(GridViewTest, PressesOnTheHeadingRowRaiseSortWithAlternatingDirection)
{
    m_grid->SetColCount(5);
    std::vector<std::pair<int, bool>> sorts;
    m_grid->OnSort = [&](TKVTStringGrid* sender, int col, bool ascending) {
        EXPECT_EQ(sender, m_grid);
        sorts.emplace_back(col, ascending);
    };
    QHeaderView* header = m_grid->horizontalHeader();
    auto press = [&](int col) {
        // The heading of column 0 is not part of this header, so grid column 2 is section 1. The
        // click goes to the viewport, which is where a header view receives the mouse, and to the
        // middle of the section, away from the handles that resize it.
        int section = col - 1;
        QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    press(2);
    press(2);
    press(2);
    press(3);
    EXPECT_EQ(sorts, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}, {2, true}, {3, true}}));
}

TEST_F(GridViewTest, ComboCellsAreChosenFromAListWhoseArrowKeysMoveToTheNeighbouringCell)
{
    m_grid->SetColCount(3);
    m_grid->SetRowCount(5);
    m_grid->SetColCellType(1, EGridCellType_Combo);
    m_grid->AddColComboItem(1, "Stagger", 10);
    m_grid->AddColComboItem(1, "Grid", 20);
    m_grid->SelectComboItemWithItemData(1, 3, 20);
    // The list already exists because SetUp showed the grid; its name is the grid's name plus a
    // suffix.
    QComboBox* combo = m_host.findChild<QComboBox*>("ClassesGrid_ComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo, m_grid->ComboBox());

    m_grid->SetCurrentCell(1, 3);
    ASSERT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentText(), "Grid");
    EXPECT_EQ(combo->count(), 2);

    // In an ordinary combo box the Up key would change the choice. Here it moves the grid to row
    // 2, and row 3 must keep its item data of 20.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(m_grid->Row(), 2);
    EXPECT_EQ(m_grid->GetComboSelectedItemData(1, 3, -1), 20);
    EXPECT_EQ(combo->currentIndex(), -1); // row 2 has no choice yet

    int changed = 0;
    m_grid->OnCellTextChanged = [&](int col, int row) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 2);
        ++changed;
    };
    // Changing the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the test emits it itself. That signal stores the text and item data in the current
    // cell, hides the list and reports one change.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(m_grid->Cell(1, 2), "Stagger");
    EXPECT_EQ(m_grid->GetComboSelectedItemData(1, 2, -1), 10);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(changed, 1);

    m_grid->SetCurrentCell(2, 2);
    EXPECT_FALSE(combo->isVisible());
}

TEST_F(GridViewTest, SelectionAndSizeHelpers)
{
    m_grid->SetColCount(3);
    m_grid->SetRowCount(40);
    m_grid->SetRowSelect(true);
    // With 40 rows counted from 0, the last is 39. Row selection spans the data columns 1 and 2,
    // leaves out column 0, and the view scrolls to make the row visible.
    SelectLastGridRow(m_grid);
    EXPECT_EQ(m_grid->Row(), 39);
    TGridRect selection = m_grid->Selection();
    EXPECT_EQ(selection.Left, 1);
    EXPECT_EQ(selection.Right, 2);
    EXPECT_EQ(selection.Top, 39);
    EXPECT_GT(m_grid->verticalScrollBar()->value(), 0);

    SelectGridRect(m_grid, 1, 2, 2, 4);
    EXPECT_EQ(m_grid->GetSelectedRowCount(), 3);
    // A cleared selection has a Top of -1, yet the row count still comes out as 1. Callers cannot
    // tell from the count whether anything is selected.
    ClearGridSelection(m_grid);
    EXPECT_EQ(m_grid->Selection().Top, -1);
    EXPECT_EQ(m_grid->GetSelectedRowCount(), 1);

    FitGridWidth(m_grid);
    // Three columns of default width 64, each with a one-pixel grid line, plus 4 pixels for the
    // frame.
    EXPECT_EQ(m_grid->width(), 4 + 3 * (ScaleX(64) + 1));

    m_grid->resize(m_grid->width(), 100);
    // The grid grows from 100 towards the limit, but may stop short of it by less than two rows
    // and a few pixels. With y at 10 and a scaled row height of 16, the height must be above 290 -
    // 34 - 5 = 251 and at most 290.
    FitGridHeight(m_grid, 300);
    EXPECT_LE(m_grid->y() + m_grid->height(), 300);
    EXPECT_GT(m_grid->height(), 300 - m_grid->y() - 2 * (ScaleY(16) + 1) - 5);
    // The same call also shrinks a grid that reaches past the limit.
    FitGridHeight(m_grid, 150);
    EXPECT_LE(m_grid->y() + m_grid->height() + 4, 150);
}

TEST_F(GridViewTest, TypedTextGoesIntoTheGridData)
{
    m_grid->SetColCount(3);
    m_grid->SetRowCount(3);
    m_host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    m_grid->setFocus();
    m_grid->SetCurrentCell(1, 1);
    int changes = 0;
    m_grid->OnCellTextChanged = [&](int, int) { ++changes; };
    // The first key opens the editor, which takes the rest.
    QTest::keyClick(m_grid, 'J');
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, m_grid);
    QTest::keyClicks(editor, "ones");
    // The character U+00E9 is sent as an event with text and no key code. It must reach the cell
    // as the single byte 0xE9, not as the two bytes of UTF-8.
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0xE9)));
    QCoreApplication::sendEvent(editor, &accented);
    QTest::keyClick(editor, Qt::Key_Return);
    // The item view commits a Return through a queued call.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_grid->Cell(1, 1), "Jones\xe9");
    // The change is reported once, on commit, and not for each key.
    EXPECT_EQ(changes, 1);
}

TEST_F(GridViewTest, AGridThatAlwaysShowsItsEditorOpensItOnTheCellItMovesTo)
{
    m_grid->SetColCount(3);
    m_grid->SetRowCount(3);
    m_grid->SetCell(2, 1, "12");
    m_host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    m_grid->SetAlwaysShowEditor(true);
    m_grid->setFocus();
    // Moving to the cell is enough to open the editor, without a key press, and it starts with the
    // cell's text.
    m_grid->SetCurrentCell(2, 1);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "12");
}

namespace {
// Qt's message handler is a plain function pointer and cannot capture a local vector, so the
// target is passed through this global. Messages are dropped while it is null.
std::vector<std::string>* g_warnings = nullptr;
// Records messages of every type, since the type argument is ignored. While it is installed, it
// replaces the previous handler, so the messages are not printed.
void RecordWarning(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_warnings)
        g_warnings->push_back(text.toStdString());
}
} // namespace

// Enabling after a load, the current cell can have moved under an editor still open elsewhere.
TEST_F(GridViewTest, EnablingWithAnEditorOpenOnAnotherCellAsksQtForNoSecondOne)
{
    m_grid->SetColCount(3);
    m_grid->SetRowCount(4);
    m_host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    m_grid->SetAlwaysShowEditor(true);
    m_grid->setFocus();
    m_grid->SetCurrentCell(2, 1);
    ASSERT_TRUE(m_grid->DrawState().editorShown);
    {
        // Blocking the selection model's signals moves the current cell without telling the view.
        // The editor therefore stays open on (2, 1) while the current cell is (1, 3), which is the
        // state Enable has to cope with.
        QSignalBlocker blocker(m_grid->selectionModel());
        m_grid->selectionModel()->setCurrentIndex(m_grid->IndexOf(1, 3), QItemSelectionModel::NoUpdate);
    }
    std::vector<std::string> warnings;
    g_warnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler(&RecordWarning);
    m_grid->Enable();
    // The old handler returns before g_warnings is cleared and the vector goes out of scope.
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    // The streamed part is evaluated just when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(m_grid->DrawState().editorShown);
}

// Tab and Shift+Tab move the editor from cell to cell; the grid opens it on the new cell, and the
// item view must not be left to try a second time (Qt warns "edit: editing failed" then).
TEST_F(GridViewTest, TabbingThroughAGridThatAlwaysShowsItsEditorOpensEachEditorOnceAndWarnsNothing)
{
    m_grid->SetColCount(3);
    m_grid->SetRowCount(3);
    m_grid->SetFixedCols(1);
    m_grid->SetFixedRows(1);
    m_grid->SetCell(1, 1, "A");
    m_grid->SetCell(2, 1, "B");
    m_grid->SetCell(1, 2, "C");
    m_grid->SetEditing(true);
    m_grid->SetAlwaysShowEditor(true);
    m_host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host));
    m_grid->setFocus();
    // Going by way of (2, 1) makes the step to (1, 1) a real change of cell, which opens the
    // editor there. Recording starts afterwards, so the list holds just what the Tab steps cause.
    m_grid->SetCurrentCell(2, 1);
    m_grid->SetCurrentCell(1, 1);
    std::vector<std::string> warnings;
    g_warnings = &warnings;
    QtMessageHandler previous = qInstallMessageHandler(&RecordWarning);
    // Tab in the last column goes on to the first data column of the next row, skipping the fixed
    // column: (2, 1) leads to (1, 2). Shift+Tab takes the same way back.
    struct Step
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int col, row;
        const char* text;
    } steps[] = {{Qt::Key_Tab, Qt::NoModifier, 2, 1, "B"},
                 {Qt::Key_Tab, Qt::NoModifier, 1, 2, "C"},
                 {Qt::Key_Backtab, Qt::ShiftModifier, 2, 1, "B"},
                 {Qt::Key_Backtab, Qt::ShiftModifier, 1, 1, "A"}};
    for (const Step& step : steps) {
        // The editor is looked up again in each step, because the one from the step before was
        // closed by the move.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, step.key, step.modifiers);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_grid->Col(), step.col);
        EXPECT_EQ(m_grid->Row(), step.row);
        auto* moved = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(moved, nullptr) << "no editor on " << step.col << "," << step.row;
        EXPECT_EQ(moved->text().toStdString(), step.text);
        int shown = 0;
        // A closed editor can remain a child of the viewport until Qt deletes it later, so visible
        // ones are counted rather than all children.
        for (QLineEdit* line : m_grid->viewport()->findChildren<QLineEdit*>())
            shown += line->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, 1);
    }
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// The drop-down list is bound when first needed: the grid's first show, or a combo cell made
// current before that. It is the parent's child of the grid's name + "_ComboBox" when the parent
// has one by then, else one made there, which Tab leaves for the control after the grid.
TEST(GridComboBindingTest, TheListIsBoundOnFirstShowOrFirstNeedOnTheGridsParent)
{
    {
        QWidget host;
        auto* grid = new TKVTStringGrid(&host, "TimesGrid");
        // The parent's own list is created after the grid and named later still, so it can't be
        // found when the grid is constructed. The first show finds it and must not make a second
        // one.
        auto* own = new QComboBox(&host);
        own->setObjectName("TimesGrid_ComboBox");
        EXPECT_EQ(grid->ComboBox(), nullptr);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        EXPECT_EQ(grid->ComboBox(), own);
        EXPECT_EQ(host.findChildren<QComboBox*>().size(), 1);
    }
    {
        QWidget host;
        // Creation order sets Qt's default Tab order: before, grid, after. A list made later would
        // come last in it.
        auto* before = new QLineEdit(&host);
        auto* grid = new TKVTStringGrid(&host, "ClassesGrid");
        auto* after = new QLineEdit(&host);
        grid->SetColCount(3);
        grid->SetRowCount(3);
        grid->SetColCellType(1, EGridCellType_Combo);
        grid->AddColComboItem(1, "Stagger", 10);
        // Setting the cell type and adding items does not need the list yet; the combo cell
        // becoming current does.
        EXPECT_EQ(host.findChild<QComboBox*>(), nullptr);
        grid->SetCurrentCell(1, 2);
        QComboBox* combo = grid->ComboBox();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->parentWidget(), &host);
        EXPECT_EQ(combo->objectName(), "ClassesGrid_ComboBox");
        EXPECT_EQ(combo->count(), 1);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // The show must keep the list that was made earlier and not bind another.
        EXPECT_EQ(grid->ComboBox(), combo);
        EXPECT_EQ(host.findChildren<QComboBox*>().size(), 1);
        ASSERT_TRUE(combo->isVisible());
        combo->setFocus();
        // In plain creation order, Tab from the list would wrap round to the first field. Reaching
        // the field after the grid shows that the list was placed directly behind the grid.
        QTest::keyClick(combo, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), grid);
    }
}

TEST(LayoutScaleTest, FollowsTheApplicationFont)
{
    const QFont original = QApplication::font();
    const int width = ScaleX(1000);
    const int height = ScaleY(1000);
    // A font has either a pixel size or a point size, and pixelSize() returns -1 when it was set
    // in points. Doubling has to use the one in force.
    QFont larger = original;
    if (original.pixelSize() > 0)
        larger.setPixelSize(original.pixelSize() * 2);
    else
        larger.setPointSizeF(original.pointSizeF() * 2);
    QApplication::setFont(larger);
    EXPECT_GT(ScaleX(1000), width);
    EXPECT_GT(ScaleY(1000), height);
    // The font belongs to the whole application, so it must be put back for other tests. The scale
    // has to return to its old values too, which rules out one that is computed once or can merely
    // grow.
    QApplication::setFont(original);
    EXPECT_EQ(ScaleX(1000), width);
    EXPECT_EQ(ScaleY(1000), height);
}
