#pragma once
// Raw access to serial and other character devices for the byte ports. Descriptors are plain
// ints (-1 = none) and always non-blocking, so no call here blocks past the time it is given.
#include <cstdint>
#include <string>

// Opens an existing character device for reading and writing, never as controlling terminal.
// With exclusive, a second opener is refused (TIOCEXCL, plus an advisory lock so that root,
// which TIOCEXCL does not stop, is refused too). Returns -1 and sets errorCode on failure.
int OpenCharacterDevice(const char* path, bool exclusive, int* errorCode);
void CloseCharacterDevice(int fd);

// Raw 8-bit line at the given speed, parity 'N', 'E' or 'O', 7 or 8 data bits, 1 or 2 stop
// bits, no flow control, reads that return at once. False when the driver refuses.
bool ConfigureSerialLine(int fd, uint32_t baud, char parity, int dataBits, int stopBits);
// Raw mode only, keeping whatever speed the device has; false for a device that is no terminal.
bool MakeTerminalRaw(int fd);

// Waits up to timeoutMs for input, then reads at most size bytes. Returns the count, 0 when
// nothing arrived, -1 on an error (errorCode set; a vanished device gives ENODEV, EIO or a hang-up).
int ReadCharacterDevice(int fd, uint8_t* buffer, int size, int timeoutMs, int* errorCode);
// Lets another thread end a receive thread's wait at once (a stop, a port closed or switched).
// An eventfd: raises made before the waiter's Clear are lost, those after it wake the next wait,
// so a waiter clears, then looks at what it should wait on, then waits. Without an eventfd (out
// of descriptors) waits still end at their bound.
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    void Raise(); // any thread
    void Clear(); // the waiting thread
    int GetFd() const { return m_fd; }

private:
    int m_fd;
};

enum class DeviceWait
{
    Input, // input waits, or the device hung up or failed (a read tells which)
    Woken, // the wake signal was raised
    TimedOut
};
// Waits up to timeoutMs (real time) for input on fd or a raise of wake; fd -1 waits on wake alone.
DeviceWait WaitForInput(int fd, const WakeSignal& wake, int timeoutMs);

// EACCES or EPERM: the device exists but this user may not open it.
bool IsPermissionError(int errorCode);
// The system's text for an errno value ("Permission denied").
std::string GetSystemErrorText(int errorCode);

// Writes all bytes, waiting at most timeoutMs in all for room. False on error or time-out.
bool WriteCharacterDevice(int fd, const uint8_t* bytes, int count, int timeoutMs);

// True when the path names a character device. For a serial-core port such as /dev/ttyS3 the
// node exists whether or not a UART is behind it; sysfs (type 0) tells the empty ones apart.
bool IsCharacterDevicePresent(const char* path, const char* sysfsRoot = "/sys");
