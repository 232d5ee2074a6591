#pragma once
// The modem-control lines of an open serial device. Behind an interface because a
// pseudo-terminal has no such lines: tests install a recorder in place of the system driver.
enum class ModemLine
{
    Dtr,
    Rts
};

class ModemLines
{
public:
    virtual ~ModemLines() = default;
    // Raises or drops one line; false when the driver refuses (e.g. the device has no lines).
    virtual bool Change(int fd, ModemLine line, bool raise) = 0;
};

// TIOCMBIS / TIOCMBIC on the descriptor.
ModemLines& GetSystemModemLines();
