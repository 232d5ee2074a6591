/*
 * Switches the DTR or RTS line of an open descriptor through the terminal driver, using one
 * stateless object shared by its callers.
 */
#include "Platform/ModemLines.h"

#include <sys/ioctl.h>

namespace {
class SystemModemLines : public ModemLines
{
public:
    bool Change(int fd, ModemLine line, bool raise) override
    {
        // Both requests change only the bits set in this mask, so the other line keeps its state.
        int bits = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
        return fd >= 0 && ::ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bits) == 0;
    }
};
} // namespace

ModemLines& GetSystemModemLines()
{
    static SystemModemLines lines;
    return lines;
}
