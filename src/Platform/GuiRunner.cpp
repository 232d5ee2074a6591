#include "Platform/GuiRunner.h"

#include <mutex>

namespace {
std::mutex g_runnerMutex;
GuiRunner g_runner;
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
