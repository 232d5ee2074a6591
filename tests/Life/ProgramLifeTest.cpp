// The program's life on the desktop: the command line, one copy at a time and the termination
// signals.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <csignal>
#include <sys/time.h>
#include <thread>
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
        CommandLineRequest request = ParseCommandLine(c.arguments);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.file, c.file);
        EXPECT_TRUE(request.text.contains(c.textHas)) << request.text.toStdString();
    }
    EXPECT_TRUE(
        ParseCommandLine({"Zorvel", "--version"}).text.contains(Q(ApplicationInfo::Get().GetVersionString(false))));
}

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
    auto first = std::make_unique<SingleInstance>(Q(folder.Path()));
    ASSERT_EQ(first->TryLock(), SingleInstance::Outcome::Locked);
    {
        SingleInstance second(Q(folder.Path()));
        EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    }
    // A lock held for hours is not taken for stale by its age.
    const std::string lock = folder.File(SingleInstance::cLockName);
    struct timeval old[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimes(lock.c_str(), old), 0);
    {
        SingleInstance second(Q(folder.Path()));
        EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    }
    first.reset();
    SingleInstance third(Q(folder.Path()));
    EXPECT_EQ(third.TryLock(), SingleInstance::Outcome::Locked);
}

TEST(SingleInstanceTest, TheRunningCopyIsAskedToComeToTheFront)
{
    TempFolder folder;
    SingleInstance first(Q(folder.Path()));
    ASSERT_EQ(first.TryLock(), SingleInstance::Outcome::Locked);
    int raised = 0;
    ASSERT_TRUE(first.ListenForOtherCopies([&] { ++raised; })) << first.Error().toStdString();

    // The asking copy blocks while it writes, so it runs on a thread of its own.
    SingleInstance second(Q(folder.Path()));
    EXPECT_EQ(second.TryLock(), SingleInstance::Outcome::HeldByOther);
    std::atomic<bool> asked{false};
    std::thread asker([&] { asked = second.AskRunningCopyToRaise(5000); });
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 5000);
    asker.join();
    EXPECT_TRUE(asked);
}

TEST(SingleInstanceTest, AFolderThatCannotHoldTheLockIsSaid)
{
    SingleInstance instance("/nonexistent/zorvel/");
    EXPECT_EQ(instance.TryLock(), SingleInstance::Outcome::Failed);
    EXPECT_TRUE(instance.Error().contains("Zorvel.lock"));
}

// ---- Termination signals --------------------------------------------------------------------

TEST(TerminationSignalsTest, EachSignalReachesTheGuiThreadAndTheOldHandlerReturns)
{
    std::vector<int> received;
    {
        TerminationSignals terminationSignals([&](int number) { received.push_back(number); });
        ASSERT_TRUE(terminationSignals.IsInstalled());
        for (int number : {SIGTERM, SIGHUP, SIGINT}) {
            size_t before = received.size();
            ASSERT_EQ(::raise(number), 0);
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), before + 1, 5000);
            EXPECT_EQ(received.back(), number);
        }
    }
    struct sigaction current = {};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}
