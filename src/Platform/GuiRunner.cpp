/*
 * Keeps two separately installed ways onto the GUI thread, a runner that waits and a poster that
 * does not, behind one mutex. The functions that run or post work copy the target out under the
 * lock and call it after unlocking, so work that calls back into them cannot deadlock on the
 * non-recursive mutex.
 */
#include "Platform/GuiRunner.h"

#include "Platform/PlatformTime.h"

#include <mutex>

namespace {
std::mutex g_runnerMutex;
GuiRunner g_runner;
GuiPoster g_poster;
uint32_t g_guiThreadId = 0;
}

void InstallGuiRunner(GuiRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    g_runner = std::move(runner);
}

void RunOnGuiThread(const std::function<void()>& function)
{
    GuiRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        runner = g_runner;
    }
    if (runner)
        runner(function);
    else
        function();
}

void InstallGuiPoster(GuiPoster poster, uint32_t guiThreadId)
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    g_poster = std::move(poster);
    // An empty poster resets the id too, so both change together under the lock.
    g_guiThreadId = g_poster ? guiThreadId : 0;
}

bool IsOnGuiThread()
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    return !g_poster || g_guiThreadId == GetCurrentThreadId();
}

bool HasGuiPoster()
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    return static_cast<bool>(g_poster);
}

bool RunOrPostOnGuiThread(std::function<void()> work)
{
    GuiPoster poster;
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        // The copy stays empty without a poster and on the GUI thread itself, so the one test
        // below covers both cases of running in place.
        if (g_poster && g_guiThreadId != GetCurrentThreadId())
            poster = g_poster;
    }
    if (!poster) {
        work();
        return true;
    }
    return poster(std::move(work));
}

bool PostToGuiThread(std::function<void()> work)
{
    GuiPoster poster;
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        poster = g_poster;
    }
    return poster && poster(std::move(work));
}
