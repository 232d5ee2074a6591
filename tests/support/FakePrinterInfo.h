/*
 * Stands in for the printer service by registering itself on construction and clearing the
 * registration on destruction. One mutex guards the names and the default, so Set may run while
 * another thread asks for them.
 */
#pragma once
// The system's printers as a test sets them: a list and a default, installed while it lives.
#include <mutex>
#include <string>
#include <vector>

#include "Platform/PrinterInfo.h"

class FakePrinterInfo : public IPrinterInfoService
{
public:
    FakePrinterInfo(std::vector<std::string> names = {}, std::string defaultName = {})
        : m_names(std::move(names)), m_default(std::move(defaultName))
    {
        InstallPrinterInfoService(this);
    }
    // Installs null, not an earlier service, so the lifetimes of two fakes should not overlap.
    ~FakePrinterInfo() override { InstallPrinterInfoService(nullptr); }
    FakePrinterInfo(const FakePrinterInfo&) = delete;
    FakePrinterInfo& operator=(const FakePrinterInfo&) = delete;

    void Set(std::vector<std::string> names, std::string defaultName)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names = std::move(names);
        m_default = std::move(defaultName);
    }
    std::vector<std::string> GetPrinterNames() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copy is made before the lock is released, so a later Set cannot alter it.
        return m_names;
    }
    std::string GetDefaultPrinterName() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_default;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_names;
    std::string m_default;
};
