#pragma once
// A fresh folder under the temporary folder for one test, removed afterwards. When it cannot be
// made the constructor throws, which fails the test with the reason; nothing is removed then.
#include <string>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Ends with '/'.
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + name; }

    // Makes a folder from a mkdtemp pattern ending in XXXXXX under the temporary folder; throws
    // std::runtime_error naming the folder and the reason when it cannot.
    static std::string Make(const std::string& prefix);

private:
    std::string m_path;
};
