/*
 * Supplies the facts a diagnostic report prints about the program, the system and the calling
 * thread's stack. Each source is a single shared object reached through Get, created on first use,
 * whose Dump writes a titled block and does nothing for a null file. SystemInfo prints what Read
 * stored earlier, so Read has to run before Dump for the real values to appear. StackTrace gathers
 * its data during the Dump itself, resolving each return address to a function start, then to a
 * loaded segment and module.
 */
#include "Debugging/DiagnosticInfo.h"

#include "Platform/Text.h"

#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fstream>
#include <link.h>
#include <string>
#include <sys/utsname.h>

ProgramVersion& ProgramVersion::Get()
{
    static ProgramVersion version(2025, 1, 0, 0);
    return version;
}

void ProgramVersion::GetText(bool withV, char* destination, size_t size) const
{
    // A text longer than the destination is cut to fit and still ends with a zero.
    std::snprintf(destination, size, withV ? "v%i.%i.%i.%i" : "%i.%i.%i.%i", m_major, m_minor, m_release, m_build);
}

void ProgramVersion::GetShortText(bool withV, char* destination, size_t size) const
{
    std::string text = FormatString(withV ? "v%i.%i" : "%i.%i", m_major, m_minor);
    if (m_release != 0 || m_build != 0)
        text += FormatString(".%i", m_release);
    if (m_build != 0)
        text += FormatString(".%i", m_build);
    SafeStringCopy(destination, text.c_str(), size);
}

ApplicationInfo& ApplicationInfo::Get()
{
    static ApplicationInfo info;
    return info;
}

void ApplicationInfo::SetDirectories(const char* configFolder, const char* stateFolder)
{
    SafeStringCopy(m_configDirectory, configFolder, sizeof(m_configDirectory));
    SafeStringCopy(m_directory, stateFolder, sizeof(m_directory));
}

void ApplicationInfo::GetVersionText(bool withV, char* destination, size_t size) const
{
    ProgramVersion::Get().GetText(withV, destination, size);
}

std::string ApplicationInfo::GetVersionString(bool withV) const
{
    char text[64];
    GetVersionText(withV, text, sizeof(text));
    return text;
}

void ApplicationInfo::Dump(FILE* file)
{
    if (!file)
        return;
    std::fprintf(file, "\n---- Application Info ----\n\n");
    std::fprintf(file, "   Zorvel Version  %s\n", GetVersionString(false).c_str());
    std::fprintf(file, "\n");
}

SystemInfo& SystemInfo::Get()
{
    static SystemInfo info;
    return info;
}

// Maps a Windows version to the code that GetOsName uses as an index; 0 means unknown. Only
// version 4.0 needs the platform to decide: 4.0 with platform 1 is code 1 (Windows 95), with
// platform 2 code 5 (Windows NT 4). A version that matches no line, such as 5.3, falls through to
// 0.
uint8_t SystemInfo::VersionCodeFor(int major, int minor, int platform)
{
    const bool nt = platform == 2;
    if (major == 4 && minor == 0 && platform == 1)
        return 1;
    if (major == 4 && minor == 10)
        return 2;
    if (major == 4 && minor == 90)
        return 3;
    if (major == 3 && minor == 51)
        return 4;
    if (major == 4 && minor == 0 && nt)
        return 5;
    if (major == 5 && minor == 0)
        return 6;
    if (major == 5 && minor == 1)
        return 7;
    if (major == 5 && minor == 2)
        return 8;
    if (major == 6 && minor == 0)
        return 9;
    if (major == 6 && minor == 1)
        return 10;
    if (major == 6 && (minor == 2 || minor == 3))
        return 11;
    if (major >= 10)
        return 12;
    return 0;
}

const char* SystemInfo::GetOsName(uint8_t code)
{
    // The order must match the codes from VersionCodeFor: a name inserted in the middle would
    // shift all those after it.
    static const char* const names[] = {"Unknown",      "Windows 95",   "Windows 98", "Windows ME",   "Windows NT 3.51",
                                        "Windows NT 4", "Windows 2000", "Windows XP", "Windows 2003", "Windows Vista",
                                        "Windows 7",    "Windows 8+",   "Windows 10+"};
    // A code past the table gives "Unknown" instead of reading beyond the array.
    return code < sizeof(names) / sizeof(names[0]) ? names[code] : "Unknown";
}

void SystemInfo::Read()
{
    // Linux has no Windows version code: the code stays 0 ("Unknown") and the kernel's
    // name and release take the service pack's place in the report.
    struct utsname name;
    if (::uname(&name) == 0) {
        std::string text = std::string(name.sysname) + " " + name.release;
        SafeStringCopy(m_servicePack, text.c_str(), sizeof(m_servicePack));
        m_platform = 0;
        m_osVersion = 0;
    }
    // If the file or the line is missing, the speed keeps its earlier value.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // The match must be at the start of the line. The first one ends the search, so the speed
        // is that of the first processor listed, as it was at that moment.
        if (line.rfind("cpu MHz", 0) == 0) {
            auto colon = line.find(':');
            // The number starts after the colon; strtod skips the blanks and the cast drops the
            // fraction, so "cpu MHz : 2893.202" gives 2893.
            if (colon != std::string::npos)
                m_cpuSpeedMhz = static_cast<uint32_t>(std::strtod(line.c_str() + colon + 1, nullptr));
            break;
        }
    }
}

void SystemInfo::Dump(FILE* file)
{
    if (!file)
        return;
    std::fprintf(file, "\n---- System Info ----\n\n");
    std::fprintf(file, "   OS Version    %s\n", GetOsName(m_osVersion));
    std::fprintf(file, "   Service Pack  %s\n", m_servicePack);
    std::fprintf(file, "   CPU Speed     %iMhz\n", static_cast<int>(m_cpuSpeedMhz));
    std::fprintf(file, "\n");
}

StackTrace& StackTrace::Get()
{
    static StackTrace trace;
    return trace;
}

namespace {
// Carries the address into FindSegment and the result back out, since dl_iterate_phdr passes its
// callback only one untyped pointer. The other fields mean something only when found is true.
struct SegmentQuery
{
    uintptr_t address;
    uint32_t section = 0;
    uint32_t offset = 0;
    bool found = false;
};

// Called once for each loaded module until it returns nonzero. Sections are numbered from 1 and
// count the loadable segments only, afresh in each module. If a module's second loadable segment
// starts at 0x1000 from its base and is 0x500 long, an address at base + 0x1234 gives section 2,
// offset 0x234.
int FindSegment(struct dl_phdr_info* info, size_t, void* data)
{
    auto* query = static_cast<SegmentQuery*>(data);
    uint32_t loadable = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        ++loadable;
        // Segment addresses in the header are relative to where the module was loaded, so the load
        // address is added before comparing.
        uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (query->address >= start && query->address < start + header.p_memsz) {
            query->section = loadable;
            query->offset = static_cast<uint32_t>(query->address - start);
            query->found = true;
            return 1;
        }
    }
    return 0;
}
}

const void* StackTrace::FindFunctionStart(const void* address)
{
    // No prologue scanning on x86-64: the dynamic symbol table knows the entry when the
    // function is exported; otherwise the return address itself is reported.
    Dl_info info;
    if (::dladdr(address, &info) && info.dli_saddr)
        return info.dli_saddr;
    return address;
}

bool StackTrace::GetSectionOffset(const void* address, char* moduleName, size_t size, uint32_t& section,
                                  uint32_t& offset)
{
    SegmentQuery query{reinterpret_cast<uintptr_t>(address)};
    ::dl_iterate_phdr(FindSegment, &query);
    // The address lies in no loaded module; the outputs are left untouched.
    if (!query.found)
        return false;
    section = query.section;
    offset = query.offset;
    // The module's name is optional: a null buffer or a zero size skips it, and section and offset
    // are still set.
    if (moduleName && size > 0) {
        Dl_info info;
        const char* name = (::dladdr(address, &info) && info.dli_fname) ? info.dli_fname : "";
        // Only the part after the last '/' is kept; a name without one is used whole.
        const char* slash = std::strrchr(name, '/');
        SafeStringCopy(moduleName, slash ? slash + 1 : name, size);
    }
    return true;
}

void StackTrace::Dump(FILE* file)
{
    if (!file)
        return;
    std::fprintf(file, "\n---- Stack Trace ----\n\n");
    std::fprintf(file, "   Address       Section       Offset        Module\n");
    void* frames[16];
    // Takes the 16 innermost frames at most, beginning with this function's own.
    int count = ::backtrace(frames, 16);
    char firstModule[256] = {};
    for (int i = 0; i < count; ++i) {
        const void* entry = FindFunctionStart(frames[i]);
        char module[256] = {};
        uint32_t section = 0;
        uint32_t offset = 0;
        // A frame outside the loaded modules ends the trace, as nothing useful could be printed
        // for it.
        if (!GetSectionOffset(entry, module, sizeof(module), section, offset))
            break;
        // The first frame's module is the one this code is in. The trace stops at the first frame
        // from another module, so callers beyond a library, for example beyond a Qt event loop, do
        // not appear.
        if (i == 0)
            SafeStringCopy(firstModule, module, sizeof(firstModule));
        else if (std::strcmp(firstModule, module) != 0)
            break;
        // Addresses are cut to their low 32 bits for the column; section, offset and module are
        // what identify the place, wherever the module was loaded.
        std::fprintf(file, "   0x%08X    0x%08X    0x%08X    %s\n",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(entry)), section, offset, module);
    }
    std::fprintf(file, "\n");
}
