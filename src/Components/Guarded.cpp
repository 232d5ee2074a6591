/*
 * Calls the handler and turns an exception into the answer of a message box.
 */
#include "Components/Guarded.h"

#include "Foundation/KVTException.h"
#include "Platform/MessageBoxService.h"

#include <exception>

int Guarded(const std::function<void()>& handler)
{
    try {
        // An empty handler throws std::bad_function_call here, which is shown like other standard
        // exceptions.
        handler();
        return 0;
    } catch (KVTException& e) {
        return e.Show();
    } catch (std::exception& e) {
        return ShowMessageBox({e.what(), "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
    }
}
