#pragma once
// The modal "Combine Classes" dialog: combines classes into class groups and splits them again,
// and names each combined group, picks the class whose race times it uses and whether it is
// combined on the overall lists. Every change reaches the meeting at once; there is no Cancel,
// and no way of closing leaves a combined group without a name and a times-from class.
#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class TCombineClassesDlg : public QDialog
{
    Q_OBJECT

public:
    // Node kinds.
    static constexpr int cSingleClassGroup = 0;
    static constexpr int cCombinedGroup = 1;
    static constexpr int cClassInGroup = 2;

    explicit TCombineClassesDlg(QWidget* owner = nullptr);

    // Selects the first node of the group, or none for 255 or a group not in the tree.
    void FillTree(uint8_t selectGroup);
    void ShowGroupDetails();
    void SaveGroupDetails();
    void GroupBtnClick();
    void UngroupBtnClick();
    void OkBtnClick();
    // The class group shown in the details, 255 for none.
    uint8_t ShownGroup() const { return m_shownGroup; }

    // Esc and the close box come here too: the groups are saved, a refusal keeps it open.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ClassTreeChanging();
    void SetDetailsEnabled(bool enabled);
    // Saves the shown group; a refusal is shown and the name box takes the focus.
    bool SaveOrRefuse();
    std::vector<QTreeWidgetItem*> SelectedInOrder() const;

    QTreeWidget* m_tree;
    QLineEdit* m_nameEdit;
    QComboBox* m_classBox;
    QCheckBox* m_combineCheck;
    std::vector<QLabel*> m_labels;
    uint8_t m_shownGroup = 255;
    std::vector<QTreeWidgetItem*> m_selection;
    bool m_restoring = false;
};

extern TCombineClassesDlg* CombineClassesDlg;
