#pragma once
// Runs a handler so that no exception crosses Qt's event loop: the program's exceptions are
// shown with their own box (a question's answer is returned), anything else in an error box.
// Returns the box's answer, or 0 when the handler finished.
#include <functional>

int Guarded(const std::function<void()>& handler);
