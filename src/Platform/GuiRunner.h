#pragma once
#include <functional>

// Runs a function on the GUI thread and returns once it has run. The GUI installs a runner
// built on a blocking queued invocation; tests install one they pump themselves. Without
// a runner the function runs on the calling thread.
using GuiRunner = std::function<void(const std::function<void()>&)>;

void InstallGuiRunner(GuiRunner runner);
void RunOnGuiThread(const std::function<void()>& function);
