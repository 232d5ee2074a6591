#pragma once
// What the screens use of the main window: the status and hint texts, the caption, Save All and
// switching screens. The window builds the screens, so they reach it only through this, which it
// implements and installs while it exists.
//
// Threads: the pointer is read from any thread; PostUpdateSaveAllButtons may be called from any
// thread, everything else on the GUI thread.
#include <functional>
#include <string>

class QWidget;
class TKVTBaseScr;

class MainWindowServices
{
public:
    enum class Document
    {
        Archive,
        Championship,
        Meeting
    };

    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetHintText(const std::string& text) = 0;
    // The window's title: the program's name and, when given, " - " and the text.
    virtual void SetWindowCaption(const std::string& text) = 0;
    virtual void UpdateRegionTexts() = 0;
    // Save All runs the registered savers: archive, championship, meeting.
    virtual void SetDocumentSaver(Document document, std::function<void()> saver) = 0;
    virtual void SaveAllData() = 0;
    // The screens' Save All buttons, enabled while any document is modified.
    virtual void AddSaveAllButton(QWidget* button) = 0;
    virtual void PostUpdateSaveAllButtons() = 0;
    virtual void SwitchToScreen(TKVTBaseScr* screen) = 0;

protected:
    ~MainWindowServices() = default;
};

// The installed window, or null while there is none.
MainWindowServices* GetMainWindowServices();
void SetMainWindowServices(MainWindowServices* services);
// Clears only if services is the one installed.
void ClearMainWindowServices(MainWindowServices* services);
