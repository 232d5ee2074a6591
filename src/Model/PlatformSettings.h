#pragma once
// What only the Linux program needs to know and the settings record has no field for: the
// device file behind each COM port and the host of the online results service. Kept as
// "key=value" lines in "Platform.ini" in the per-user data folder, loaded right after the
// settings file and saved with it. A line that cannot be read is traced and skipped, so a
// damaged file still gives every setting it holds intact.
#include <cstdint>
#include <string>

class Mutex;

class PlatformSettings
{
public:
    static constexpr uint8_t cComPorts = 9;
    static constexpr size_t cMaxValueLength = 1024;

    static PlatformSettings& Get();
    PlatformSettings();
    ~PlatformSettings();
    PlatformSettings(const PlatformSettings&) = delete;
    PlatformSettings& operator=(const PlatformSettings&) = delete;

    // The application folder followed by "Platform.ini".
    static std::string GetFileName();
    static std::string GetDefaultComPortPath(uint8_t port); // /dev/ttyS(port-1)

    void SetDefaults();
    // Empty text for a port outside 1 to 9.
    std::string GetComPortPath(uint8_t port) const;
    // False, and nothing changed, for a port outside 1 to 9 or an unusable path.
    bool SetComPortPath(uint8_t port, const std::string& path);
    std::string GetResultsServiceHost() const;
    // False, and nothing changed, for a host with spaces, control characters or a scheme.
    bool SetResultsServiceHost(const std::string& host);

    // Starts from the defaults; false when there is no file (the defaults stand).
    bool Load(const std::string& path);
    // Raises FileSaveException (settings file type); the previous file stays then.
    void Save(const std::string& path) const;

private:
    Mutex* m_pMutex;
    std::string m_comPorts[cComPorts];
    std::string m_resultsServiceHost;
};
