/*
 * Builds named widgets, filters typed keys and ties port boxes to port codes. A port box keeps the
 * code as item data, and the functions that fill, refresh, read and select it go by that code, not
 * by position, so the list may change its order or length. Everything sits in an unnamed
 * namespace, so each source file that includes it gets its own copy.
 */
#pragma once
// Helpers that the Settings screen's source files share.
#include "Frames/SettingsFrame.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/LoanTransponderForm.h"
#include "Forms/TestAMBForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/MainWindowServices.h"
#include "Frames/SettingsRules.h"
#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/OutputServices.h"
#include "Model/PlatformSettings.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/FileDialogService.h"
#include "Platform/MessageBoxService.h"
#include "Platform/PrinterInfo.h"
#include "Timing/AudioOut.h"
#include "Timing/HeatBoard.h"
#include "Timing/LightsControl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

namespace {
inline void CheckGuiThread()
{
    // The pointer is tested first, so the check fails instead of calling through null when no
    // visual thread is set.
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

template <typename T, typename... Args> T* Named(QWidget* parent, const char* name, Args&&... args)
{
    // The parent goes last, as Qt constructors expect: Named<QLabel>(parent, name, caption) calls
    // QLabel(caption, parent). The parent owns the widget, so callers do not delete it.
    auto* widget = new T(std::forward<Args>(args)..., parent);
    widget->setObjectName(name);
    return widget;
}

inline QLabel* AddLabel(QWidget* parent, const char* name, const char* caption)
{
    return Named<QLabel>(parent, name, caption);
}

inline QGroupBox* AddGroup(QWidget* parent, const char* name, const char* caption)
{
    auto* group = Named<QGroupBox>(parent, name, caption);
    // A layout created with a widget as its parent installs itself there; Add relies on finding
    // it.
    new QVBoxLayout(group);
    return group;
}

// The group must already have a layout, as those from AddGroup do.
inline void Add(QWidget* group, QWidget* control)
{
    group->layout()->addWidget(control);
}

// Keys a box takes: the allowed characters, Backspace, Escape, Return and any key with Ctrl or
// Alt held; keys that type nothing are not filtered.
class KeyFilter : public QObject
{
public:
    KeyFilter(QObject* owner, std::string allowed) : QObject(owner), m_allowed(std::move(allowed)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets an event through to the box; true swallows it.
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // This lets shortcuts such as Ctrl+V work, so pasted text is not held to the allowed
        // characters.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        QString text = key->text();
        if (text.isEmpty())
            return false;
        QChar c = text.at(0);
        if (c == '\b' || c == '\x1b' || c == '\r' || c == '\n')
            return false;
        // Codes above 127 are refused before the cast to char, which would drop their high bits:
        // U+0131 would become 0x31, the digit "1", and pass.
        return c.unicode() > 127 || m_allowed.find(static_cast<char>(c.unicode())) == std::string::npos;
    }

private:
    std::string m_allowed;
};

inline void FillPortCombo(QComboBox* box, bool serialOnly)
{
    box->clear();
    for (const PortChoice& choice : GetPortChoices(serialOnly, CommControl::Get()))
        box->addItem(QString::fromStdString(choice.text), choice.code);
    // Qt selects the first item added to an empty box; clearing that leaves no port chosen until
    // SelectCode is called.
    box->setCurrentIndex(-1);
}

// Serial ports that are not present are marked; the selection stays.
inline void RefreshPortCombo(QComboBox* box)
{
    for (int i = 0; i < box->count(); ++i) {
        uint8_t code = static_cast<uint8_t>(box->itemData(i).toInt());
        std::string text = GetComEntryText(code, CommControl::Get());
        // An empty text means there is no serial entry for this code, so the item keeps its
        // wording.
        if (!text.empty())
            box->setItemText(i, QString::fromStdString(text));
    }
}

inline uint8_t SelectedCode(QComboBox* box)
{
    return box->currentIndex() < 0 ? cPortCodeNone : static_cast<uint8_t>(box->currentData().toInt());
}

inline void SelectCode(QComboBox* box, uint8_t code)
{
    // A code that is not in the list gives -1, which leaves the box with no selection.
    box->setCurrentIndex(box->findData(code));
}

// Qt stacks override cursors, so each one set must be restored once; tying this to a scope holds
// on early returns and exceptions too, and allows nesting.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace
