// The program's life on the desktop: the command line, one copy at a time and the termination
// signals.
#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "Components/CommandLine.h"
#include "Components/SingleInstance.h"
#include "Components/TerminationSignals.h"
#include "Debugging/DiagnosticInfo.h"
#include "support/TempFolder.h"

namespace {
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The zeroed structure and the copy of at most one byte less than sun_path holds keep the path
// null-terminated. A longer path is cut off without an error, so callers must pass a short one.
sockaddr_un UnixAddress(const std::string& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A plain blocking client, as any other program on the machine could open.
int ConnectTo(const std::string& path)
{
    sockaddr_un address = UnixAddress(path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A refused connection closes the descriptor and returns -1, as a failed socket() does, so
    // callers test only the sign. On success the caller owns the descriptor and must close it.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The listener closed its end: the end of the stream, or a reset when it left bytes unread.
bool EndedByListener(int fd)
{
    char byte;
    // MSG_DONTWAIT keeps this call from blocking on a blocking socket. The tests poll it from the
    // thread whose event loop also serves the listener, so a blocking read here would stop the
    // hang-up it waits for.
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    // A received byte or EAGAIN means the connection is still open. An end of stream (0) or
    // another error, such as ECONNRESET, counts as ended.
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// The first copy, holding the lock and listening; it counts the raise requests it hears.
struct ListeningCopy
{
    // The order of the members matters: the folder must exist before `first` is built from its
    // path, and it is destroyed after `first` has let go of its files.
    TempFolder folder;
    SingleInstance first{Q(folder.Path())};
    int raised = 0;
    QStringList opened;
    const std::string socketFile = folder.File(SingleInstance::cSocketName);

    ::testing::AssertionResult Listen()
    {
        // The lock comes before the listening, as only the copy that holds the lock may own the
        // socket. A failure is returned as an AssertionResult, so that the caller's ASSERT_TRUE
        // prints the reason.
        if (first.TryLock() != SingleInstance::Outcome::Locked)
            return ::testing::AssertionFailure() << "the lock was not taken";
        SingleInstance::Requests requests;
        // Both handlers keep `this`, so a ListeningCopy must stay where it is for as long as it
        // listens.
        requests.raise = [this] { ++raised; };
        requests.open = [this](const QString& file) { opened.append(file); };
        if (!first.ListenForOtherCopies(requests))
            return ::testing::AssertionFailure() << first.Error().toStdString();
        return ::testing::AssertionSuccess();
    }
};
} // namespace

// ---- Command line ---------------------------------------------------------------------------

TEST(CommandLineTest, OptionsFilesAndMistakes)
{
    using Action = CommandLineRequest::Action;
    struct Case
    {
        QStringList arguments;
        Action action;
        QString file;
        QString textHas;
    } cases[] = {
        {{"Zorvel"}, Action::Run, "", ""},
        {{"Zorvel", "CLUB2.KAR"}, Action::Run, "CLUB2.KAR", ""},
        {{"Zorvel", "--", "-odd.kmt"}, Action::Run, "-odd.kmt", ""},
        {{"Zorvel", "--help"}, Action::Help, "", "--version"},
        {{"Zorvel", "-h"}, Action::Help, "", "[file]"},
        {{"Zorvel", "--version"}, Action::Version, "", "Zorvel "},
        {{"Zorvel", "-v", "x.kmt"}, Action::Version, "", "Zorvel "},
        {{"Zorvel", "--nonsense"}, Action::Error, "", "nonsense"},
        {{"Zorvel", "a.kmt", "b.kar"}, Action::Error, "", "one file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The list starts with the program's own name, as argv does. After a bare "--" a name such
        // as "-odd.kmt" is a file and not an option, while two file names are a mistake.
        CommandLineRequest request = ParseCommandLine(c.arguments);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.file, c.file);
        EXPECT_TRUE(request.text.contains(c.textHas)) << request.text.toStdString();
    }
    // Ties the printed version to ApplicationInfo, so that the two cannot drift apart.
    EXPECT_TRUE(
        ParseCommandLine({"Zorvel", "--version"}).text.contains(Q(ApplicationInfo::Get().GetVersionString(false))));
}

// Only the last extension of the file name counts: "club.kar.bak" is Unknown although it holds
// ".kar", the dot in the folder "a.b" does not matter, and "kar" without a dot is no extension.
TEST(CommandLineTest, TheExtensionChoosesTheKindWithoutRegardToCase)
{
    struct Case
    {
        const char* path;
        CommandLineFileKind kind;
    } cases[] = {
        {"club.kmt", CommandLineFileKind::Meeting},     {"/x/CLUB.KTP", CommandLineFileKind::Meeting},
        {"CLUB2.KAR", CommandLineFileKind::Archive},    {"a.b/Champ.Kch", CommandLineFileKind::Championship},
        {"club.kar.bak", CommandLineFileKind::Unknown}, {"kar", CommandLineFileKind::Unknown},
        {"notes.txt", CommandLineFileKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineFileKindOf(c.path), c.kind) << c.path;
}

// ---- One copy at a time ---------------------------------------------------------------------

TEST(SingleInstanceTest, ASecondCopyIsRefusedUntilTheFirstEnds)
{
    TempFolder folder;
    // Held by pointer so that the first copy can end in mid-test while the folder stays.
    auto first = std::make_unique<SingleInstance>(Q(folder.Path()));
    ASSERT_EQ(first->TryLock(), SingleInstance::Outcome::Locked);
    {
        // Both copies live in this one process, so the refusal has to work between two objects
        // with the same process id.
        SingleInstance second(Q(folder.Path()));
        EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    }
    // A lock held for hours is not taken for stale by its age.
    const std::string lock = folder.File(SingleInstance::cLockName);
    // Sets both the access and the modification time two hours (7200 s) back.
    struct timeval old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimes(lock.c_str(), old), 0);
    {
        SingleInstance second(Q(folder.Path()));
        EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    }
    // Destroying the holder gives up the lock, so the third copy gets it in the same folder.
    first.reset();
    SingleInstance third(Q(folder.Path()));
    EXPECT_EQ(third.TryLock(), SingleInstance::Outcome::Locked);
}

// A copy killed between making the lock file and writing its owner leaves the file empty.
TEST(SingleInstanceTest, ALockWithoutAnOwnerStopsNoStartUnlessItsHolderLives)
{
    struct Case
    {
        const char* name;
        const char* contents;
        // The two flags are the signs of life a holder can give without a readable owner in the
        // file: a lock on the open file, or a listening socket. With neither, the lock is taken
        // over.
        bool holderKeepsTheFileLocked;
        bool holderListens;
        SingleInstance::Outcome outcome;
    } cases[] = {
        {"an empty lock of a copy that died", "", false, false, SingleInstance::Outcome::Locked},
        {"an unreadable owner", "not a process\n", false, false, SingleInstance::Outcome::Locked},
        {"a live holder not yet written", "", true, false, SingleInstance::Outcome::HeldByOther},
        {"a holder that answers on the socket", "", false, true, SingleInstance::Outcome::HeldByOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string lock = folder.File(SingleInstance::cLockName);
        // The descriptor stays open through the whole case. The first two cases show that a file
        // merely held open does not count as a living holder.
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, c.contents, std::strlen(c.contents)), ssize_t(std::strlen(c.contents)));
        // A flock belongs to this opening of the file, so it conflicts with another opening even
        // within the same process. That lets the test play the other copy.
        if (c.holderKeepsTheFileLocked)
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        int listener = -1;
        if (c.holderListens) {
            sockaddr_un address = UnixAddress(folder.File(SingleInstance::cSocketName));
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            // Nothing ever accepts here: the kernel completes a connection to a listening socket
            // by itself, and that is answer enough.
            ASSERT_EQ(::listen(listener, 4), 0);
        }
        {
            SingleInstance instance(Q(folder.Path()));
            // After a takeover the recorded owner must be this process, in place of what the file
            // held before.
            EXPECT_EQ(instance.TryLock(), c.outcome);
            if (c.outcome == SingleInstance::Outcome::Locked)
                EXPECT_EQ(instance.HolderPid(), ::getpid());
        }
        // The instance is gone by now. A lock it took was removed with it, and a lock it was
        // refused must still be there, since it belongs to the other copy.
        EXPECT_EQ(std::filesystem::exists(lock), c.outcome != SingleInstance::Outcome::Locked);
        if (listener >= 0)
            ::close(listener);
        ::close(fd);
    }
}

TEST(SingleInstanceTest, TheRunningCopyIsAskedToComeToTheFront)
{
    TempFolder folder;
    const std::string socketFile = folder.File(SingleInstance::cSocketName);
    // A copy that died left its socket file; nobody answers on it.
    {
        sockaddr_un address = UnixAddress(socketFile);
        int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() creates the socket file and close() does not remove it, which leaves the same
        // remains as a crash.
        ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(dead);
    }
    SingleInstance first(Q(folder.Path()));
    ASSERT_EQ(first.TryLock(), SingleInstance::Outcome::Locked);
    SingleInstance second(Q(folder.Path()));
    EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    // The first copy holds the lock but does not listen yet, so the request must fail instead of
    // counting as delivered.
    EXPECT_FALSE(second.AskRunningCopyToRaise(100));

    int raised = 0;
    // Only this user may connect, whatever the umask.
    const mode_t umaskBefore = ::umask(0);
    // The leftover socket file has to be replaced, as bind() fails on an existing path. With a
    // umask of 0 nothing is masked out, so the 0600 checked below must be set on purpose. The
    // umask belongs to the whole process and is put back before an assertion can leave the test.
    const bool listening = first.ListenForOtherCopies([&] { ++raised; });
    ::umask(umaskBefore);
    ASSERT_TRUE(listening) << first.Error().toStdString();
    struct stat info = {};
    ASSERT_EQ(::stat(socketFile.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The request waits in the socket until the first copy's event loop reads it.
    EXPECT_TRUE(second.AskRunningCopyToRaise(5000));
    // Both ends share this thread, so the handler runs only while qWaitFor turns the event loop.
    // The second round shows that the listener goes on after its first request.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000)) << raised;
    EXPECT_TRUE(second.AskRunningCopyToRaise(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 2; }, 5000)) << raised;
}

TEST(SingleInstanceTest, ASecondCopyHandsItsFileToTheRunningOne)
{
    ListeningCopy copy;
    SingleInstance second(Q(copy.folder.Path()));
    // Nobody listens yet.
    EXPECT_FALSE(second.AskRunningCopyToOpen("/race/Club.kar", 100));
    ASSERT_TRUE(copy.Listen());
    ASSERT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);

    // The spaces, the accent and above all the line break must arrive unchanged. A line break ends
    // a raise request, so a file name needs another end mark: the null byte seen in the garbage
    // test's cases.
    const QString name = QString::fromUtf8("/home/official/Race Data/Winter Série\n2.KMT");
    EXPECT_TRUE(second.AskRunningCopyToOpen(name, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy.opened.size() == 1; }, 5000));
    EXPECT_EQ(copy.opened, QStringList{name});
    EXPECT_EQ(copy.raised, 0);

    // What cannot be a file's absolute name is not sent.
    EXPECT_FALSE(second.AskRunningCopyToOpen("Club.kar", 5000));
    // At 5001 characters the name is longer than the 4096 bytes Linux allows for a path.
    EXPECT_FALSE(second.AskRunningCopyToOpen("/" + QString(5000, 'a'), 5000));
    // Gives a request sent by mistake time to arrive; without the wait the count could be checked
    // too early.
    QTest::qWait(100);
    EXPECT_EQ(copy.opened.size(), 1);
}

TEST(SingleInstanceTest, PeersThatSendGarbageOrNothingRaiseNothingAndAreLetGo)
{
    ListeningCopy copy;
    ASSERT_TRUE(copy.Listen());

    using namespace std::string_literals;
    const std::string longName = "/" + std::string(5000, 'a');
    struct Case
    {
        const char* name;
        // Each string is one send. Literals with a null byte need the `s` suffix, because a plain
        // literal would be cut off at that byte and lose the end mark.
        std::vector<std::string> sends;
        int raises;
        QStringList opens;
    } cases[] = {
        {"nothing", {}, 0, {}},
        {"garbage", {"GET / HTTP/1.0\r\n\r\n"}, 0, {}},
        {"a request that starts wrong", {"xraise\n"}, 0, {}},
        {"half a request", {"rai"}, 0, {}},
        {"a flood", {std::string(256 * 1024, 'r')}, 0, {}},
        {"a request in two pieces", {"rai", "se\n"}, 1, {}},
        {"a file name in pieces", {"op", "en /race data/Club", " é.kar\0"s}, 0, {"/race data/Club é.kar"}},
        {"a file name that is not absolute", {"open Club.kar\0"s}, 0, {}},
        {"an empty file name", {"open \0"s}, 0, {}},
        {"a file name without its end", {"open /race data/Club.kar"}, 0, {}},
        {"a file name longer than any", {"open " + longName + "\0"s}, 0, {}},
        {"a file flood", {"open /" + std::string(256 * 1024, 'a')}, 0, {}},
    };
    // All cases use the same listener, so a peer that upsets it also shows in the cases after it.
    // `raised` keeps counting and is compared with its value before the case, while `opened` is
    // cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = copy.raised;
        copy.opened.clear();
        int peer = ConnectTo(copy.socketFile);
        ASSERT_GE(peer, 0) << std::strerror(errno);
        for (const std::string& bytes : c.sends) {
            // A flood sends what fits in the socket's buffer.
            ::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // Lets the listener read between the pieces, so that "rai" and "se\n" really arrive
            // apart and have to be joined.
            QCoreApplication::processEvents();
        }
        // Every peer is let go, also one that says nothing and keeps its side open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return EndedByListener(peer); }, 5000));
        ::close(peer);
        QCoreApplication::processEvents();
        EXPECT_EQ(copy.raised, before + c.raises);
        EXPECT_EQ(copy.opened, c.opens);
    }
    // The listener still answers a proper request.
    SingleInstance second(Q(copy.folder.Path()));
    EXPECT_TRUE(second.AskRunningCopyToRaise(5000));
    // Among the cases only the request in two pieces raised, so the count goes from 1 to 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy.raised == 2; }, 5000)) << copy.raised;
}

TEST(SingleInstanceTest, APeerOfAnotherUserIsNotHeard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    ListeningCopy copy;
    ASSERT_TRUE(copy.Listen());
    // Open the folder and the socket to everyone, so only the peer check stands in the way.
    ASSERT_EQ(::chmod(copy.folder.Path().c_str(), 0711), 0);
    // Connecting to a Unix socket needs write permission on its file, and passing through the
    // folder needs its search bit.
    ASSERT_EQ(::chmod(copy.socketFile.c_str(), 0666), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, so it never runs the destructors of the copied objects,
    // which would touch the parent's lock and folder. Its codes: 0 refused as expected, 2 user not
    // changed, 3 not connected, 4 got an answer, 5 never let go, 6 another send error.
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        int peer = ConnectTo(copy.socketFile);
        if (peer < 0)
            ::_exit(3);
        // A listener quicker than this peer has hung up already: refused before it was sent.
        if (::send(peer, "raise\n", 6, MSG_NOSIGNAL) != 6)
            ::_exit(errno == EPIPE || errno == ECONNRESET ? 0 : 6);
        // Wait until the listener has dealt with this connection.
        timeval limit{10, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char byte;
        // Waits at most 10 s. An end of stream or a reset means the listener hung up, EAGAIN that
        // it kept the connection open all that time.
        const ssize_t got = ::recv(peer, &byte, 1, 0);
        ::_exit(got > 0 ? 4 : got < 0 && errno == EAGAIN ? 5 : 0);
    }
    int status = -1;
    // WNOHANG inside qWaitFor keeps the event loop turning, and the listener lives on that loop. A
    // blocking waitpid would leave the child's connection unanswered until it timed out. The 15 s
    // outlast the child's 10 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 15000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(copy.raised, 0);
}

TEST(SingleInstanceTest, AFolderThatCannotHoldTheLockOrTheSocketIsSaid)
{
    SingleInstance instance("/nonexistent/zorvel/");
    // A missing folder is Failed and not HeldByOther, so that it is not mistaken for a running
    // copy.
    EXPECT_EQ(instance.TryLock(), SingleInstance::Outcome::Failed);
    EXPECT_TRUE(instance.Error().contains("Zorvel.lock"));

    // A socket's path has a length limit that a file's has not.
    TempFolder folder;
    // On Linux sun_path holds 108 bytes, so 120 letters are already too many for the socket, while
    // a folder name may have 255. The lock therefore succeeds and only the listening fails.
    const std::string deep = folder.Path() + std::string(120, 'd') + "/";
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    SingleInstance deepInstance(Q(deep));
    ASSERT_EQ(deepInstance.TryLock(), SingleInstance::Outcome::Locked);
    EXPECT_FALSE(deepInstance.ListenForOtherCopies([] {}));
    EXPECT_TRUE(deepInstance.Error().contains("cannot listen on")) << deepInstance.Error().toStdString();
    EXPECT_TRUE(deepInstance.Error().contains("Zorvel.socket"));
    // The asking side meets the same length limit and must answer false as well.
    EXPECT_FALSE(deepInstance.AskRunningCopyToRaise(100));
}

// ---- Termination signals --------------------------------------------------------------------

TEST(TerminationSignalsTest, EachSignalReachesTheGuiThreadAndTheOldHandlerReturns)
{
    std::vector<int> received;
    {
        // The inner scope ends the object before the handler is checked below.
        TerminationSignals terminationSignals([&](int number) { received.push_back(number); });
        ASSERT_TRUE(terminationSignals.IsInstalled());
        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            size_t before = received.size();
            ASSERT_EQ(::raise(number), 0);
            // The callback arrives through the event loop, possibly after raise() has returned.
            // Waiting for each signal before raising the next keeps them apart, so back() is the
            // one just sent.
            ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == before + 1; }, 5000));
            EXPECT_EQ(received.back(), number);
        }
    }
    // With a null new action sigaction only reads the current one. SIG_DFL was in force before the
    // object was made, so it must be back now.
    struct sigaction current = {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}
