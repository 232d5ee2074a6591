#pragma once
// The class-wide change callback and notification switch of one archive record kind. The
// callback takes true when a record was stored (written or read), false when it changed.
// Function-local statics keep registration safe during static start-up.
#include <functional>

template <typename Kind> class RecordNotifier
{
public:
    using Callback = std::function<void(bool stored)>;

    static void SetCallback(Callback callback) { Slot() = std::move(callback); }
    static void SetEnabled(bool enabled) { Enabled() = enabled; }
    static bool IsEnabled() { return Enabled(); }
    static void Notify(bool stored)
    {
        if (Enabled())
            Call(stored);
    }
    // For kinds that keep their own switch.
    static void Call(bool stored)
    {
        if (Slot())
            Slot()(stored);
    }

private:
    static Callback& Slot()
    {
        static Callback callback;
        return callback;
    }
    static bool& Enabled()
    {
        static bool enabled = false;
        return enabled;
    }
};
