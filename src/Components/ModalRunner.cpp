/*
 * Hands a dialog to the installed runner, whose answer goes back unconverted, or else executes it
 * and maps Qt's 0 to mrCancel.
 */
#include "Components/ModalRunner.h"

#include <QDialog>
#include <atomic>

namespace {
std::atomic<IModalRunner*> g_runner{nullptr};
}

void InstallModalRunner(IModalRunner* runner)
{
    g_runner = runner;
}

int ToModalResult(int qtResult)
{
    return qtResult == QDialog::Rejected ? mrCancel : qtResult;
}

int ExecModal(QDialog& dialog)
{
    if (IModalRunner* runner = g_runner.load())
        return runner->Exec(dialog);
    return ToModalResult(dialog.exec());
}
