#pragma once
// Raw access to serial and other character devices for the byte ports. Descriptors are plain
// ints (-1 = none) and always non-blocking, so no call here blocks past the time it is given.
#include <cstdint>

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
// Writes all bytes, waiting at most timeoutMs in all for room. False on error or time-out.
bool WriteCharacterDevice(int fd, const uint8_t* bytes, int count, int timeoutMs);

// True when the path names a character device. For a serial-core port such as /dev/ttyS3 the
// node exists whether or not a UART is behind it; sysfs (type 0) tells the empty ones apart.
bool IsCharacterDevicePresent(const char* path, const char* sysfsRoot = "/sys");
