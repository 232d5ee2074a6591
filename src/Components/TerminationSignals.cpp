/*
 * Turns three process signals into calls of one function on the object's thread. The constructor
 * has the pipe and its notifier ready before it installs the handlers, so a signal cannot arrive
 * before there is a pipe to write to. The pipe and the earlier handlers are process-wide: a second
 * object made while the first is installed finds the pipe taken and stays uninstalled.
 */
#include "Components/TerminationSignals.h"

#include "Debugging/DebugLog.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int cSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(cSignals)];

void OnSignal(int signal)
{
    // The interrupted code may be about to look at errno, which write can change.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to close.
    [[maybe_unused]] ssize_t ignored = ::write(g_pipe[1], &number, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        DebugLog("Termination signals keep their default: no pipe");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::Read);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(cSignals); ++i)
        ::sigaction(cSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The handlers go back first: OnSignal must not run once the pipe is closed.
    for (size_t i = 0; i < std::size(cSignals); ++i)
        ::sigaction(cSignals[i], &g_previous[i], nullptr);
    // The notifier watches the descriptor, so it goes before the close.
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::Read()
{
    unsigned char numbers[16];
    // The pipe does not block: with nothing to read, got is -1 and the loop is skipped.
    ssize_t got = ::read(g_pipe[0], numbers, sizeof(numbers));
    for (ssize_t i = 0; i < got; ++i) {
        DebugLog("Signal %d: closing the window", numbers[i]);
        if (m_onSignal)
            m_onSignal(numbers[i]);
    }
}
