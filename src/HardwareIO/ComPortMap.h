#pragma once
// Which device file stands for each of the serial ports COM1 to COM9. The defaults are
// /dev/ttyS0 to /dev/ttyS8 (COMn -> /dev/ttyS(n-1)); a user whose decoder, heat board or start
// lights sit on a USB-serial adapter points the COM port at /dev/ttyUSB0, /dev/ttyACM0 or a
// stable /dev/serial/by-id/... name instead. Tests point a COM port at a pseudo-terminal.
// A changed path takes effect the next time the port is opened.
#include <cstdint>
#include <mutex>
#include <string>

constexpr uint8_t cMaxComPort = 9;

class ComPortMap
{
public:
    ComPortMap();
    static ComPortMap& Get(); // the program-wide map that the serial ports use

    // Empty text for a port outside 1 to 9.
    std::string GetDevicePath(uint8_t port) const;
    // False (and nothing changed) for a port outside 1 to 9 or an empty path.
    bool SetDevicePath(uint8_t port, const std::string& path);
    void RestoreDefault(uint8_t port);
    static std::string GetDefaultPath(uint8_t port);

private:
    // A plain lock: the map is read inside "CommControlMutex" and must never add lock traces.
    mutable std::mutex m_lock;
    std::string m_paths[cMaxComPort];
};
