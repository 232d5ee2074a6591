#pragma once
// A fresh folder under /tmp for one test, removed afterwards.
#include <filesystem>
#include <string>

#include <unistd.h>

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvel-test-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        m_path = made ? std::string(made) + "/" : std::string("/tmp/");
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends with '/'.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};
