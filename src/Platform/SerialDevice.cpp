/*
 * Opens, sets up, reads and writes character devices such as serial ports through non-blocking
 * descriptors, with poll() supplying the bounded waits. An opened descriptor is put into raw mode
 * by ConfigureSerialLine or MakeTerminalRaw before data is exchanged. A receiving thread can sit
 * in WaitForInput and read when it answers Input, while another thread ends the wait through a
 * WakeSignal. The signal stays raised until cleared, so one raised just before the wait is not
 * lost.
 */
#include "Platform/SerialDevice.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "Platform/Clock.h"

int OpenCharacterDevice(const char* path, bool exclusive, int* errorCode)
{
    // O_NOCTTY keeps the device from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier.
    int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errorCode)
            *errorCode = errno;
        return -1;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        ::close(fd);
        if (errorCode)
            *errorCode = ENODEV;
        return -1;
    }
    if (exclusive) {
        // The lock stops only programs that also ask for it; TIOCEXCL below makes the terminal
        // driver itself refuse further opens by unprivileged processes.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            ::close(fd);
            if (errorCode)
                *errorCode = error;
            return -1;
        }
        if (::isatty(fd))
            ::ioctl(fd, TIOCEXCL);
    }
    return fd;
}

void CloseCharacterDevice(int fd)
{
    if (fd >= 0) {
        if (::isatty(fd))
            ::ioctl(fd, TIOCNXCL);
        // A receive thread still waiting in poll() keeps the open file alive, and with it the lock,
        // until it wakes: given back here, so the port can be opened again at once.
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

static speed_t ToSpeed(uint32_t baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    // B0 marks an unsupported rate. On a real line it would mean hang up, so the caller must
    // reject it before it reaches the settings.
    default:
        return B0;
    }
}

bool ConfigureSerialLine(int fd, uint32_t baud, char parity, int dataBits, int stopBits)
{
    speed_t speed = ToSpeed(baud);
    if (speed == B0 || (dataBits != 7 && dataBits != 8) || (stopBits != 1 && stopBits != 2))
        return false;
    struct termios line
    {
    };
    if (::tcgetattr(fd, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    // Must follow cfmakeraw, which sets eight data bits and no parity itself. The size bits are
    // cleared first because CS7 and CS8 share one field.
    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a cable without it still works; CREAD enables the
    // receiver.
    line.c_cflag |= CLOCAL | CREAD | (dataBits == 7 ? CS7 : CS8);
    if (stopBits == 2)
        line.c_cflag |= CSTOPB;
    // PARENB alone means even parity, PARODD turns it to odd: 'E' with 7 data bits and 1 stop bit
    // gives CS7 | PARENB. An unknown letter returns before anything is applied to the line.
    if (parity == 'E' || parity == 'e')
        line.c_cflag |= PARENB;
    else if (parity == 'O' || parity == 'o')
        line.c_cflag |= PARENB | PARODD;
    else if (parity != 'N' && parity != 'n')
        return false;
    line.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with whatever has arrived; the waiting is left to
    // poll().
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0)
        return false;
    return ::tcsetattr(fd, TCSANOW, &line) == 0;
}

bool MakeTerminalRaw(int fd)
{
    struct termios line
    {
    };
    if (::tcgetattr(fd, &line) != 0)
        return false;
    ::cfmakeraw(&line);
    // The speed is left as it was, unlike in ConfigureSerialLine.
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &line) == 0;
}

int ReadCharacterDevice(int fd, uint8_t* buffer, int size, int timeoutMs, int* errorCode)
{
    if (fd < 0 || size <= 0) {
        if (errorCode)
            *errorCode = EBADF;
        return -1;
    }
    struct pollfd waitFor
    {
        fd, POLLIN, 0
    };
    // A time-out of 0 only looks, and a negative one waits without limit.
    int ready = ::poll(&waitFor, 1, timeoutMs);
    if (ready < 0) {
        if (errno == EINTR)
            return 0;
        if (errorCode)
            *errorCode = errno;
        return -1;
    }
    if (ready == 0)
        return 0;
    ssize_t got = ::read(fd, buffer, static_cast<size_t>(size));
    if (got > 0)
        return static_cast<int>(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // Zero bytes after poll() reported the device ready means the line hung up. read() sets no
    // errno for that, so EIO stands in.
    if (errorCode)
        *errorCode = got == 0 ? EIO : errno;
    return -1;
}

bool WriteCharacterDevice(int fd, const uint8_t* bytes, int count, int timeoutMs)
{
    if (fd < 0 || !bytes || count < 0)
        return false;
    // The kernel's poll runs in real time, so the bound does too.
    uint32_t start = Clock::System().GetTickMs();
    int written = 0;
    while (written < count) {
        // Written before any wait, so even a time-out of 0 sends what fits into the driver's
        // buffer.
        ssize_t done = ::write(fd, bytes + written, static_cast<size_t>(count - written));
        if (done > 0) {
            written += static_cast<int>(done);
            continue;
        }
        if (done < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The bound covers the whole call, not each wait. The unsigned difference survives the
        // tick's wrap: start 4294967290 and now 4 give 10 ms.
        int left = timeoutMs - static_cast<int>(Clock::System().GetTickMs() - start);
        // Some bytes may already have gone out when this fails; the caller is not told how many.
        if (left <= 0)
            return false;
        struct pollfd waitFor
        {
            fd, POLLOUT, 0
        };
        if (::poll(&waitFor, 1, left) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

bool IsCharacterDevicePresent(const char* path, const char* sysfsRoot)
{
    struct stat info
    {
    };
    if (!path || ::stat(path, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    // "/dev/ttyS0" gives "ttyS0", and with the default root the file /sys/class/tty/ttyS0/type.
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    std::string typeFile = std::string(sysfsRoot ? sysfsRoot : "/sys") + "/class/tty/" + name + "/type";
    FILE* file = std::fopen(typeFile.c_str(), "r");
    // Not every terminal driver provides this file, so its absence does not speak against the
    // device.
    if (!file)
        return true;
    int type = -1;
    bool known = std::fscanf(file, "%d", &type) == 1;
    std::fclose(file);
    // Linux's serial driver gives type 0 to ports it lists without having found hardware. An
    // unreadable type counts as present.
    return !(known && type == 0);
}

// If eventfd() fails the descriptor stays -1: Raise and Clear then do nothing, and poll() skips
// the negative entry.
WakeSignal::WakeSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeSignal::~WakeSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeSignal::Raise()
{
    uint64_t one = 1;
    // The counter adds up, so several raises before a Clear merge into one.
    if (m_fd >= 0 && ::write(m_fd, &one, sizeof one) < 0) {
        // Full counter: already raised.
    }
}

void WakeSignal::Clear()
{
    uint64_t count = 0;
    // One read returns the whole counter and sets it back to 0.
    if (m_fd >= 0 && ::read(m_fd, &count, sizeof count) < 0) {
        // Not raised.
    }
}

DeviceWait WaitForInput(int fd, const WakeSignal& wake, int timeoutMs)
{
    // The wake entry comes first so that a count of 1 leaves out a missing device.
    struct pollfd waitFor[2] = {{wake.GetFd(), POLLIN, 0}, {fd, POLLIN, 0}};
    int ready = ::poll(waitFor, fd >= 0 ? 2 : 1, timeoutMs);
    if (ready <= 0)
        return DeviceWait::TimedOut; // EINTR included: the caller's loop waits again
    // Input wins when both are ready; the signal stays raised for the next wait. Any event counts,
    // hang-up and error too, so that the following read reports the failure.
    if (fd >= 0 && waitFor[1].revents != 0)
        return DeviceWait::Input;
    return DeviceWait::Woken;
}

bool IsPermissionError(int errorCode)
{
    return errorCode == EACCES || errorCode == EPERM;
}

std::string GetSystemErrorText(int errorCode)
{
    char text[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
    const char* result = ::strerror_r(errorCode, text, sizeof text);
    return result ? result : "";
}
