#pragma once
// Runs dialogs without a nested event loop: the dialog is opened (so its show handler fills
// it), the script registered for its objectName sets controls and clicks buttons, and the
// dialog's result is returned. A dialog still open after its script answers Cancel (2), as a
// dialog that refused its input does; one without a script is cancelled. Every run is recorded.
#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Components/ModalRunner.h"

class ScriptedModalRunner : public IModalRunner
{
public:
    using Script = std::function<void(QDialog&)>;

    ScriptedModalRunner() { InstallModalRunner(this); }
    ~ScriptedModalRunner() override { InstallModalRunner(nullptr); }

    void SetScript(const std::string& dialogName, Script script) { m_scripts[dialogName] = std::move(script); }

    int Exec(QDialog& dialog) override
    {
        std::string name = dialog.objectName().toStdString();
        m_shown.push_back(name);
        dialog.setResult(0);
        dialog.open();
        auto script = m_scripts.find(name);
        if (script != m_scripts.end() && script->second)
            script->second(dialog);
        if (dialog.isVisible()) {
            m_stayedOpen.push_back(name);
            dialog.hide();
            return mrCancel;
        }
        return ToModalResult(dialog.result());
    }

    const std::vector<std::string>& Shown() const { return m_shown; }
    const std::vector<std::string>& StayedOpen() const { return m_stayedOpen; }

private:
    std::map<std::string, Script> m_scripts;
    std::vector<std::string> m_shown;
    std::vector<std::string> m_stayedOpen;
};
