#pragma once
// The debug trace: one timed line per noteworthy event, in "Zorvel_debug.txt" in the
// application folder, begun as a new file at every start (whatever held the name, a link too, is
// replaced, never written through) and flushed line by line.
//
// Threads: any thread writes lines; "DebugFileMutex" guards the file for one line at a time
// and a plain lock guards opening and closing it.
#include <functional>
#include <string>

std::string GetDebugLogPath();
void OpenDebugLog();
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CloseDebugLog();
// Only for tests: allow the trace to be opened again (in a fresh folder).
void ResetDebugLogForTesting();

// Lets code outside the user interface put a text into the main window's status line.
// Threads: Post runs the installed function on the posting thread (decoder receive threads
// too), outside the hook's plain lock; the installed function passes the text on to the GUI.
class StatusMessageHook
{
public:
    using Function = std::function<void(const std::string&)>;
    static void Install(Function function); // empty function clears it
    static void Post(const std::string& text);
    // 0 "!!! AMB DISCONNECTED !!!", 1 "AMB Reconnected", anything else an empty text.
    static void PostConnectionState(int state);
};
