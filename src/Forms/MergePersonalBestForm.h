#pragma once
// The two merge dialogs of the Personal Best screen: "Merge Personal Best Classes" moves every
// result of one class into another and deletes the first; "Merge Driver PBs" gives every result
// of one driver the other driver's name. Each refuses a missing or equal choice and stays open.
#include <QDialog>
#include <string>

class QComboBox;

class TMergePersonalBestDlg : public QDialog
{
    Q_OBJECT

public:
    void OkBtnClick();
    QComboBox* SourceCombo() const { return m_source; }
    QComboBox* TargetCombo() const { return m_target; }

protected:
    // kind: "class" or "driver"; names of the two lists.
    TMergePersonalBestDlg(QWidget* owner, const char* kind, const char* sourceName, const char* targetName);
    void showEvent(QShowEvent* event) override;
    virtual void FormShow() = 0;
    virtual void Merge() = 0;

    QComboBox* m_source;
    QComboBox* m_target;

private:
    std::string m_kind;
};

class TMergePersonalBestClassDlg : public TMergePersonalBestDlg
{
    Q_OBJECT

public:
    explicit TMergePersonalBestClassDlg(QWidget* owner = nullptr);

protected:
    void FormShow() override;
    void Merge() override;
};

class TMergePersonalBestDriversDlg : public TMergePersonalBestDlg
{
    Q_OBJECT

public:
    explicit TMergePersonalBestDriversDlg(QWidget* owner = nullptr);

protected:
    void FormShow() override;
    void Merge() override;
};

extern TMergePersonalBestClassDlg* MergePersonalBestClassDlg;
extern TMergePersonalBestDriversDlg* MergePersonalBestDriversDlg;
