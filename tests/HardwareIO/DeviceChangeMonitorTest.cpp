/*
 * Checks that a burst of USB or tty notices leads to one callback and that notices of other kinds
 * lead to none. A datagram socket pair takes the place of the kernel's socket: the test writes
 * messages into one end, and the monitor reads the other. The callback only raises an atomic
 * counter, which the test polls against a deadline.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "HardwareIO/DeviceChangeMonitor.h"

namespace {
// Stands in for the kernel: sends uevent datagrams into the monitor's socket.
class FakeKernel
{
public:
    // Datagrams keep message boundaries, so one send arrives as one whole notice.
    FakeKernel() { ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, m_ends); }
    ~FakeKernel() { ::close(m_ends[0]); }
    int MonitorEnd() const { return m_ends[1]; } // the monitor closes it
    void Send(const std::string& action, const std::string& subsystem)
    {
        std::string message = action + "@/devices/pci0000:00/usb1/1-1";
        message += '\0';
        message += "ACTION=" + action;
        message += '\0';
        message += "SUBSYSTEM=" + subsystem;
        message += '\0';
        ::send(m_ends[0], message.data(), message.size(), 0);
    }

private:
    int m_ends[2] = {-1, -1};
};

int WaitForCalls(std::atomic<int>& calls, int atLeast, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (calls < atLeast && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return calls;
}
} // namespace

TEST(DeviceChangeMonitorTest, OneCallPerBurstOfUsbOrTtyArrivalsAndRemovals)
{
    FakeKernel kernel;
    std::atomic<int> calls{0};
    DeviceChangeMonitor monitor([&] { ++calls; }, kernel.MonitorEnd());
    ASSERT_TRUE(monitor.IsListening());

    // A plug-in: the device, its interface and its tty, all at once.
    kernel.Send("add", "usb");
    kernel.Send("add", "usb");
    kernel.Send("add", "tty");
    EXPECT_EQ(WaitForCalls(calls, 1, 2000), 1);
    // The quiet time gives a second call for the same burst the chance to show up before the count
    // is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(calls, 1);

    // Notifications of no interest call nothing.
    kernel.Send("change", "usb");
    kernel.Send("add", "block");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(calls, 1);

    // The counter is never reset, so this removal must bring the total to 2.
    kernel.Send("remove", "tty");
    EXPECT_EQ(WaitForCalls(calls, 2, 2000), 2);
}
