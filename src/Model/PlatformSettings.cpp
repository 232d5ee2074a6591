/*
 * Keeps the device path behind each COM port and the results-service host in one mutex-guarded
 * object, and reads and writes them as text lines. Load first resets to the defaults and then
 * passes each recognised line through the same checked setters that other callers use, so the file
 * cannot bring in a value they would refuse. Save writes the lines in the form Load reads. The
 * getters return copies, so no reference to guarded text leaves the lock.
 */
#include "Model/PlatformSettings.h"

#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/Mutex.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "Platform/AtomicFile.h"

#include <cstdio>
#include <sstream>

namespace {
constexpr const char* cComKeyPrefix = "COM";
constexpr const char* cHostKey = "ResultsServiceHost";
// Longer lines are not ours: a damaged or foreign file.
constexpr size_t cMaxLineLength = 2048;
// Far more than ten short lines need; what lies past it is not read (a device or a runaway file).
constexpr size_t cMaxFileSize = 64 * 1024;

// Control characters are refused because a line break inside a value would split its line in the
// saved file. The loop reads unsigned bytes: as signed ones, those from 0x80 up would be negative
// and fail the 0x20 test, which would refuse UTF-8 paths.
bool IsUsableText(const std::string& text, bool allowSpaces)
{
    if (text.empty() || text.size() > PlatformSettings::cMaxValueLength)
        return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || (!allowSpaces && c == ' '))
            return false;
    }
    return true;
}

std::string Trim(const std::string& text)
{
    // Carriage return is in the set so that a file with Windows line ends leaves none at the end
    // of a value.
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "COM1".."COM9" gives 1..9, anything else 0.
uint8_t ParseComKey(const std::string& key)
{
    // The size test comes first, so key[3] exists when it is read. "COM10" has five characters and
    // gives 0, as does "COM0".
    if (key.size() != 4 || key.compare(0, 3, cComKeyPrefix) != 0 || key[3] < '1' || key[3] > '9')
        return 0;
    return static_cast<uint8_t>(key[3] - '0');
}
} // namespace

PlatformSettings& PlatformSettings::Get()
{
    static PlatformSettings settings;
    return settings;
}

PlatformSettings::PlatformSettings() : m_pMutex(NewMutex("PlatformSettingsMutex", false))
{
    SetDefaults();
}

PlatformSettings::~PlatformSettings()
{
    DeleteMutex(m_pMutex);
}

std::string PlatformSettings::GetFileName()
{
    return std::string(ApplicationInfo::Get().GetConfigDirectory()) + "Platform.ini";
}

std::string PlatformSettings::GetDefaultComPortPath(uint8_t port)
{
    if (port < 1 || port > cComPorts)
        return "";
    // COM ports count from 1 and the device files from 0, so COM1 gives /dev/ttyS0 and COM9 gives
    // /dev/ttyS8.
    return "/dev/ttyS" + std::to_string(port - 1);
}

void PlatformSettings::SetDefaults()
{
    MutexLock lock(*m_pMutex);
    for (uint8_t port = 1; port <= cComPorts; ++port)
        m_comPorts[port - 1] = GetDefaultComPortPath(port);
    // No host is built in: the broadcast stays unconfigured until one is entered.
    m_resultsServiceHost.clear();
}

std::string PlatformSettings::GetComPortPath(uint8_t port) const
{
    if (port < 1 || port > cComPorts)
        return "";
    MutexLock lock(*m_pMutex);
    return m_comPorts[port - 1];
}

bool PlatformSettings::SetComPortPath(uint8_t port, const std::string& path)
{
    if (port < 1 || port > cComPorts || !IsUsableText(path, true))
        return false;
    MutexLock lock(*m_pMutex);
    m_comPorts[port - 1] = path;
    return true;
}

std::string PlatformSettings::GetResultsServiceHost() const
{
    MutexLock lock(*m_pMutex);
    return m_resultsServiceHost;
}

bool PlatformSettings::SetResultsServiceHost(const std::string& host)
{
    // An empty host is accepted because it means that no service is configured; Save writes it as
    // a bare key and Load takes it back.
    if (!host.empty() && (!IsUsableText(host, false) || host.find("://") != std::string::npos))
        return false;
    MutexLock lock(*m_pMutex);
    m_resultsServiceHost = host;
    return true;
}

bool PlatformSettings::Load(const std::string& path)
{
    // The reset comes before any early return, so a missing or unreadable file leaves the defaults
    // and not the earlier values. A port that the file does not name keeps its default too.
    SetDefaults();
    if (IsMissingFile(path)) {
        DebugLog("Platform.ini not found: default ports, no results-service host");
        return false;
    }
    std::string content;
    try {
        // Asking for one byte past the limit lets the size check below tell a file of exactly
        // 65536 bytes from a longer one.
        BinaryReader reader = BinaryReader::FromFile(path, eSettingsFile, cMaxFileSize + 1);
        content.resize(reader.GetSize());
        reader.ReadBytes(content.data(), content.size());
    } catch (KVTException& e) {
        DebugLog("Platform.ini not read: %s", e.GetMessage().c_str());
        return false;
    }
    if (content.size() > cMaxFileSize) {
        DebugLog("Platform.ini read only as far as %zu bytes", cMaxFileSize);
        content.resize(cMaxFileSize);
    }
    std::istringstream file(content);
    std::string line;
    int lineNo = 0;
    while (std::getline(file, line)) {
        ++lineNo;
        if (line.size() > cMaxLineLength) {
            DebugLog("Platform.ini line %i ignored: longer than %zu characters", lineNo, cMaxLineLength);
            continue;
        }
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#')
            continue;
        // Only the first equals sign separates, so a device path may itself contain one.
        size_t equals = text.find('=');
        bool applied = false;
        if (equals != std::string::npos) {
            std::string key = Trim(text.substr(0, equals));
            std::string value = Trim(text.substr(equals + 1));
            // Port 0 is no valid port, so it serves as "not a COM key" and lets the test go on to
            // the host key.
            if (uint8_t port = ParseComKey(key))
                applied = SetComPortPath(port, value);
            else if (key == cHostKey)
                applied = SetResultsServiceHost(value);
        }
        if (!applied)
            DebugLog("Platform.ini line %i ignored: %.80s", lineNo, text.c_str());
    }
    return true;
}

void PlatformSettings::Save(const std::string& path) const
{
    std::string text = "# Zorvel: the device behind each COM port and the results-service host\n";
    {
        // The lock covers only the building of the text. The file is written after its release, so
        // other threads do not wait for the disk.
        MutexLock lock(*m_pMutex);
        for (uint8_t port = 1; port <= cComPorts; ++port)
            text += cComKeyPrefix + std::to_string(port) + "=" + m_comPorts[port - 1] + "\n";
        text += std::string(cHostKey) + "=" + m_resultsServiceHost + "\n";
    }
    if (!WriteFileAtomically(path, text.data(), text.size()))
        throw FileSaveException(path.c_str(), eSettingsFile);
}
