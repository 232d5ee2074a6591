#pragma once
// Runs a dialog modally and gives its modal result as the screens compare it: OK 1, Cancel 2
// (Qt's "rejected" is 0 and becomes 2). The program runs the dialog's own event loop; tests
// install a runner that plays a script on the dialog without a nested loop.
class QDialog;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class IModalRunner
{
public:
    virtual ~IModalRunner() = default;
    virtual int Exec(QDialog& dialog) = 0;
};

// Passing nullptr restores the program's runner.
void InstallModalRunner(IModalRunner* runner);
int ExecModal(QDialog& dialog);
// A finished dialog's result in the screens' codes.
int ToModalResult(int qtResult);
