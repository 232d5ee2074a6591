/*
 * Shows message boxes through QMessageBox and answers with codes such as IDOK and IDYES. Show
 * hands the request to m_handOver, which runs ShowQtMessageBox, and two small mappings translate
 * the button codes in each direction. The service object installs itself when built and withdraws
 * when destroyed.
 */
#include "Forms/QtMessageBoxService.h"

#include "Components/TextCodec.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QMessageBox::StandardButton ToQt(int code)
{
    switch (code) {
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    // IDOK and any code not listed become Ok; FromQt treats unlisted buttons the same way.
    default:
        return QMessageBox::Ok;
    }
}

int FromQt(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}
} // namespace

int ShowQtMessageBox(const MessageBoxRequest& request)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
    case MessageBoxIcon::Error:
        icon = QMessageBox::Critical;
        break;
    case MessageBoxIcon::Warning:
        icon = QMessageBox::Warning;
        break;
    case MessageBoxIcon::Question:
        icon = QMessageBox::Question;
        break;
    case MessageBoxIcon::Information:
        icon = QMessageBox::Information;
        break;
    case MessageBoxIcon::None:
        break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Each case below sets the buttons and the Escape answer together, as the escape button must
    // be one of those shown.
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (request.buttons) {
    case MessageBoxButtons::Ok:
        break;
    case MessageBoxButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MessageBoxButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case MessageBoxButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    QMessageBox box(icon, FromWindows1252(request.caption), FromWindows1252(request.text), buttons,
                    QApplication::activeWindow());
    box.setObjectName("MessageBox");
    QMessageBox::StandardButton defaultButton = ToQt(request.defaultButton);
    // A default that is not among the buttons is ignored: IDYES on a box with OK alone sets
    // nothing.
    if (buttons.testFlag(defaultButton))
        box.setDefaultButton(defaultButton);
    box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // With no button clicked, the answer is that of the escape button.
    return FromQt(clicked ? box.standardButton(clicked) : escape);
}

int CloseOpenNoticeBoxes()
{
    int closed = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        // The whole button set is compared, so a box with OK and Cancel stays open.
        if (box && box->isVisible() && box->standardButtons() == QMessageBox::Ok) {
            box->done(QMessageBox::Ok);
            ++closed;
        }
    }
    return closed;
}

QtMessageBoxService::QtMessageBoxService()
{
    InstallMessageBoxService(this);
}

QtMessageBoxService::~QtMessageBoxService()
{
    // Withdraws the service first, so that new requests stop coming here before the hand-over is
    // stopped.
    InstallMessageBoxService(nullptr);
    m_handOver.Stop();
}

int QtMessageBoxService::Show(const MessageBoxRequest& request)
{
    // This answer stands if the hand-over ends without running the box. The lambda writes to this
    // local by reference, so Run has to wait for it.
    int answer = request.defaultButton;
    m_handOver.Run([&] { answer = ShowQtMessageBox(request); });
    return answer;
}
