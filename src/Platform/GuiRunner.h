#pragma once
#include <cstdint>
#include <functional>

// Runs a function on the GUI thread and returns once it has run. The GUI installs a runner
// built on a blocking queued invocation; tests install one they pump themselves. Without
// a runner the function runs on the calling thread.
using GuiRunner = std::function<void(const std::function<void()>&)>;

void InstallGuiRunner(GuiRunner runner);
void RunOnGuiThread(const std::function<void()>& function);

// Hands work to the GUI thread without waiting for it: the GUI's event loop runs it, nested
// loops of modal boxes and file dialogs too. Answers false when the work was not taken (the
// poster stopped): the caller decides what becomes of it.
using GuiPoster = std::function<bool(std::function<void()>)>;

// The poster and the thread it posts to; none (null) for a program or test without a GUI thread,
// where work handed over runs on the calling thread.
void InstallGuiPoster(GuiPoster poster, uint32_t guiThreadId);
// True on the GUI thread, and on every thread while no poster is installed.
bool IsOnGuiThread();
bool HasGuiPoster();
// Runs the work at once on the GUI thread or without a poster; posts it otherwise. Answers
// false when the poster refused it.
bool RunOrPostOnGuiThread(std::function<void()> work);
// Posts the work, from the GUI thread too (it runs once the event loop is back); false without a
// poster or when the poster refused it.
bool PostToGuiThread(std::function<void()> work);
