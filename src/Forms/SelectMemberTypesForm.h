#pragma once
// The modal "Select Member Types" dialog: which of the archive's named member types score
// championship points.
#include <QDialog>
#include <cstdint>

class QListWidget;

class TSelectMemberTypesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectMemberTypesDlg(QWidget* owner = nullptr);

    void LoadMemberTypes();
    bool IsOk() const { return m_ok; }
    // Slots without a name always score.
    void GetFlags(uint8_t flags[20]) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QListWidget* m_list;
    bool m_ok = false;
};

extern TSelectMemberTypesDlg* SelectMemberTypesDlg;
