#pragma once
#include <string>

// Button codes returned by a message box, as the rest of the program compares them.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

enum class MessageBoxIcon
{
    None,
    Error,
    Warning,
    Question,
    Information
};

enum class MessageBoxButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel
};

struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::None;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    int defaultButton = IDOK;
};

// Shows a modal box and returns the button pressed. The GUI installs a Qt implementation
// that hands a box asked for on a worker thread over to the GUI thread; tests install a
// scripted one.
class IMessageBoxService
{
public:
    virtual ~IMessageBoxService() = default;
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Passing nullptr restores the fallback, which writes the box to stderr and answers its
// default button (nothing can be asked without a user interface).
void InstallMessageBoxService(IMessageBoxService* service);
int ShowMessageBox(const MessageBoxRequest& request);
