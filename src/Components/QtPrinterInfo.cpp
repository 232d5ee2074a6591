#include "Components/QtPrinterInfo.h"

#include "Components/TextCodec.h"

#include <QGuiApplication>
#include <QPrinterInfo>

namespace {
// Qt's print support needs the application object; before it exists there are no printers.
bool CanAsk()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

std::vector<std::string> QtPrinterInfoService::GetPrinterNames()
{
    std::vector<std::string> names;
    if (!CanAsk())
        return names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(ToWindows1252(name));
    return names;
}

std::string QtPrinterInfoService::GetDefaultPrinterName()
{
    return CanAsk() ? ToWindows1252(QPrinterInfo::defaultPrinterName()) : std::string();
}
