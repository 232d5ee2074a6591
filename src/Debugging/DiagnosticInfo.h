#pragma once
// What a diagnostic report prints first: the program, the system and the stack.
#include <cstdint>
#include <cstdio>
#include <string>

class ProgramVersion
{
public:
    static ProgramVersion& Get();
    ProgramVersion(int major, int minor, int release, int build)
        : m_major(major), m_minor(minor), m_release(release), m_build(build)
    {
    }
    void GetText(bool withV, char* destination, size_t size) const;
    void GetShortText(bool withV, char* destination, size_t size) const;

private:
    int32_t m_major, m_minor, m_release, m_build;
};

class ApplicationInfo
{
public:
    static ApplicationInfo& Get();
    // The folders of what the program writes for itself, each ending with '/': the settings in
    // the configuration folder, the debug trace and the reports in the state folder.
    void SetDirectories(const char* configFolder, const char* stateFolder);
    // One folder for both.
    void SetDirectory(const char* folder) { SetDirectories(folder, folder); }
    const char* GetConfigDirectory() const { return m_configDirectory; }
    // The state folder: the debug trace and the reports.
    const char* GetDirectory() const { return m_directory; }
    void GetVersionText(bool withV, char* destination, size_t size) const;
    std::string GetVersionString(bool withV) const;
    void Dump(FILE* file);

private:
    char m_configDirectory[1025] = {};
    char m_directory[1025] = {};
};

// Windows version codes 0-12 are kept for the report's layout; on Linux the code is 0
// ("Unknown") and the kernel release stands where the service pack stood.
class SystemInfo
{
public:
    static SystemInfo& Get();
    void Read();
    uint8_t GetOsVersion() const { return m_osVersion; }
    // Version code of a Windows version, kept for the table's sake.
    static uint8_t VersionCodeFor(int major, int minor, int platform);
    static const char* GetOsName(uint8_t code);
    const char* GetServicePack() const { return m_servicePack; }
    uint32_t GetCpuSpeedMhz() const { return m_cpuSpeedMhz; }
    void Dump(FILE* file);

private:
    uint8_t m_osVersion = 0;
    uint8_t m_platform = 0;
    char m_servicePack[128] = {};
    uint32_t m_cpuSpeedMhz = 0;
};

class StackTrace
{
public:
    static StackTrace& Get();
    void Dump(FILE* file);
    // Section number (1-based loadable segment) and offset of a code address; false when unknown.
    bool GetSectionOffset(const void* address, char* moduleName, size_t size, uint32_t& section, uint32_t& offset);
    const void* FindFunctionStart(const void* address);
};
