#pragma once
// The modal listing notes dialog: the notes printed with a round type's race listings and
// results. The grid always holds what is typed into the title and text boxes.
#include "Model/ResultOutputNote.h"

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TKVTStringGrid;

class TResultOutputNotesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TResultOutputNotesDlg(QWidget* owner = nullptr);

    // On OK the notes are replaced by the grid's content.
    int Execute(const std::string& caption, const std::string& copyCaption,
                const std::vector<ResultOutputNote>& copyFrom, std::vector<ResultOutputNote>& notes);

    void FormShow();
    void ShowRow(int row);
    void AddNoteBtnClick();
    void CopyNotesFromBtnClick();
    void DeleteNoteBtnClick();
    void DeleteAllNotesBtnClick();
    void MoveNoteUpBtnClick();
    void MoveNoteDownBtnClick();
    void InsertTimetableBtnClick();
    TKVTStringGrid* NotesGrid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill(const std::vector<ResultOutputNote>& notes);
    void DeleteRow(int row);

    QLabel* m_titleLabel;
    TKVTStringGrid* m_grid;
    QPushButton* m_copyBtn;
    QLineEdit* m_titleEdit;
    QPlainTextEdit* m_textEdit;
    std::vector<ResultOutputNote> m_copyFrom;
    bool m_updating = true;
};

extern TResultOutputNotesDlg* ResultOutputNotesDlg;
