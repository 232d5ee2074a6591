// Every heading and caption of every screen and dialog fits its cell or control in the
// program's font: the main window is built as at start, each screen is shown in turn and each
// dialog laid out, and every text is measured against the room it has.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <map>
#include <sstream>
#include <vector>

#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/MainForm.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/DriversFrame.h"
#include "Frames/KVTBaseScr.h"
#include "Frames/MeetingFrame.h"
#include "Frames/PersonalBestFrame.h"
#include "Frames/PracticeFrame.h"
#include "Frames/RaceFrame.h"
#include "Frames/ResultsFrame.h"
#include "Frames/SettingsFrame.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

namespace {
QString Shown(QString text)
{
    // An access key's "&" is not drawn; "&&" draws one.
    return text.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

QString PathOf(const QWidget* widget)
{
    QString path = widget->objectName();
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!parent->objectName().isEmpty())
            path = parent->objectName() + "/" + path;
        if (parent->isWindow())
            break;
    }
    return path;
}

class FitChecker
{
public:
    void Check(QWidget* root)
    {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (widget->window() != root->window() || !widget->isVisibleTo(root->window()))
                continue;
            if (auto* grid = qobject_cast<TKVTStringGrid*>(widget))
                CheckGrid(grid);
            else if (auto* label = qobject_cast<QLabel*>(widget))
                CheckLabel(label);
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                CheckCombo(combo);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                CheckButton(button);
        }
        CheckOverlaps(root);
    }

    std::string Failures() const { return m_failures.str(); }
    int Checked() const { return m_checked; }

private:
    void Expect(const QWidget* widget, const QString& text, int needed, int room)
    {
        ++m_checked;
        if (needed > room)
            m_failures << PathOf(widget).toStdString() << ": \"" << text.toStdString() << "\" needs " << needed
                       << " px, has " << room << "\n";
    }

    void CheckGrid(TKVTStringGrid* grid)
    {
        QHeaderView* header = grid->horizontalHeader();
        if (!header->isVisible())
            return;
        QFontMetrics metrics(header->font());
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            QString text = grid->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty() || header->isSectionHidden(section))
                continue;
            const int needed = metrics.horizontalAdvance(text) + margins;
            Expect(grid, text, needed, header->sectionSize(section));
            // Without a scroll bar to reach it, a heading past the grid's right edge is cut off.
            if (grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                Expect(grid, text + " (right edge)", header->sectionPosition(section) + needed,
                       grid->viewport()->width());
        }
        // A combo column's choices show in a list laid over the cell.
        if (QComboBox* combo = grid->ComboBox()) {
            const int arrow = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
            const KvtGridData& data = grid->Data();
            for (int col = data.FixedCols(); col < data.ColCount(); ++col) {
                const TStringGridColData* column = data.ColData(col);
                if (!column || column->m_colCellType != EGridCellType_Combo)
                    continue;
                for (const std::string& item : column->itemTexts) {
                    QString text = QString::fromLatin1(item.c_str());
                    Expect(grid, text, metrics.horizontalAdvance(text) + arrow + 6, ScaleX(data.ColWidth(col)) + 1);
                }
            }
        }
    }

    void CheckLabel(QLabel* label)
    {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ||
            !label->pixmap().isNull())
            return;
        QString text = label->buddy() ? Shown(label->text()) : label->text();
        const int room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
        // A wrapping label breaks between words and lines: each must fit.
        const QStringList parts =
            label->wordWrap() ? text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts) : text.split('\n');
        for (const QString& part : parts)
            Expect(label, part, label->fontMetrics().horizontalAdvance(part), room);
    }

    void CheckCombo(QComboBox* combo)
    {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            QString text = combo->itemText(i);
            if (!text.isEmpty())
                Expect(combo, text, combo->fontMetrics().horizontalAdvance(text), field.width());
        }
    }

    void CheckButton(QAbstractButton* button)
    {
        QString text = Shown(button->text());
        if (text.isEmpty())
            return;
        if (qobject_cast<QPushButton*>(button)) {
            // The text and a few pixels of bevel on each side.
            Expect(button, text,
                   button->fontMetrics().horizontalAdvance(text) + 8 +
                       (button->icon().isNull() ? 0 : button->iconSize().width() + 4),
                   button->width());
        } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button) ||
                   qobject_cast<QToolButton*>(button)) {
            // Their size hints are their contents with no minimum added.
            Expect(button, text, button->sizeHint().width(), button->width());
        }
    }

    // Controls placed side by side must not cover each other: the program's own controls (named)
    // that share a parent, not the parts Qt builds inside a control.
    void CheckOverlaps(QWidget* root)
    {
        std::map<QWidget*, std::vector<QWidget*>> siblings;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (widget->isWindow() || widget->window() != root->window() || !widget->isVisibleTo(root->window()) ||
                widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
                continue;
            const bool control = qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractButton*>(widget);
            if (control)
                siblings[widget->parentWidget()].push_back(widget);
        }
        for (const auto& [parent, controls] : siblings) {
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    ++m_checked;
                    if (controls[i]->geometry().intersects(controls[j]->geometry()))
                        m_failures << PathOf(controls[i]).toStdString() << " overlaps "
                                   << controls[j]->objectName().toStdString() << "\n";
                }
        }
    }

    std::ostringstream m_failures;
    int m_checked = 0;
};
} // namespace

TEST(LayoutFitTest, EveryHeadingAndCaptionOfEveryScreenAndDialogFits)
{
    UseDataFolderAsProgramFolder();
    RemoveSettingsFiles();
    Settings::Get().SetDefaults();
    Settings::Get().Save();
    ScriptedMessageBox boxes;
    ScriptedModalRunner dialogs;
    TestGuiRunner gui;
    const int reports = GetAssertionReportCount();
    {
        TMainDlg main(TestWindowDependencies());
        CreateApplicationDialogs(main);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // Measured at the window's own size: the test screen may be smaller, and a start on a
        // small screen narrows the window to it.
        main.resize(ScaleX(956), ScaleY(608));
        QCoreApplication::processEvents();
        gui.Pump(100000, std::chrono::milliseconds(150));

        FitChecker checker;
        for (TKVTBaseScr* screen :
             std::initializer_list<TKVTBaseScr*>{MeetingScr, DriversScr, PracticeScr, RaceScr, ResultsScr, ArchiveScr,
                                                 ChampScr, PersonalBestScr, SettingsScr}) {
            main.SwitchToScreen(screen);
            QCoreApplication::processEvents();
            gui.Pump(100000, std::chrono::milliseconds(50));
            ASSERT_TRUE(screen->isVisible()) << screen->objectName().toStdString();
            const int before = checker.Checked();
            checker.Check(screen);
            EXPECT_GT(checker.Checked(), before) << "nothing measured on " << screen->objectName().toStdString();
        }
        EXPECT_EQ(GetAssertionReportCount(), reports);
        // Each dialog is shown, without running it, so its layouts place its controls. Shown out
        // of the flow that opens it, a dialog may meet a state it never meets in use: its internal
        // checks are not this test's concern.
        for (QDialog* dialog : main.findChildren<QDialog*>()) {
            dialog->show();
            QCoreApplication::processEvents();
            checker.Check(dialog);
            dialog->hide();
            gui.Pump(100000, std::chrono::milliseconds(20));
        }
        EXPECT_EQ(checker.Failures(), "");
        gui.Pump(100000, std::chrono::milliseconds(50));
    }
    GetMeeting().Reset(false);
}
