#pragma once
// The message box of the program: a QMessageBox on the GUI thread. A box asked for on another
// thread is handed to the GUI thread and the asking thread waits for the answer.
#include "Frames/GuiHandOver.h"
#include "Platform/MessageBoxService.h"

class QtMessageBoxService : public IMessageBoxService
{
public:
    QtMessageBoxService(); // installs itself
    ~QtMessageBoxService() override;
    // A box that can no longer be shown (the program is closing) answers its default button.
    int Show(const MessageBoxRequest& request) override;

private:
    GuiHandOver m_handOver;
};

// Shows the box now, on the GUI thread. Escape answers No on a Yes/No box and Cancel on a box
// with a Cancel button.
int ShowQtMessageBox(const MessageBoxRequest& request);

// Closes the boxes now open that only tell something (an OK button alone), as OK would; a box
// that asks stays. For a logout or shutdown, which ends the program without waiting for a click.
// Returns how many were closed.
int CloseOpenNoticeBoxes();
