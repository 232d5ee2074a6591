/*
 * Collects the library's trace texts and retry waits in global lists and prepares each client test
 * around them. SetUp hooks the Record functions into the library and TearDown unhooks them. One
 * mutex guards all the lists, and TraceLog hands out copies taken under it.
 */
#include "ClientTestSupport.h"

#include <mutex>

namespace {
std::mutex g_Mutex;
std::vector<std::string> g_BeginEnd;
std::vector<std::string> g_Detail;
std::vector<int> g_Sleeps;

void RecordBeginEnd(const char* text)
{
    std::lock_guard lock(g_Mutex);
    g_BeginEnd.emplace_back(text);
}
void RecordDetail(const char* text)
{
    std::lock_guard lock(g_Mutex);
    g_Detail.emplace_back(text);
}
// Notes the wait and returns at once, so the waits between retries cost a test no real time.
void RecordSleep(int milliseconds)
{
    std::lock_guard lock(g_Mutex);
    g_Sleeps.push_back(milliseconds);
}
} // namespace

std::vector<std::string> TraceLog::BeginEnd()
{
    std::lock_guard lock(g_Mutex);
    return g_BeginEnd;
}
std::vector<std::string> TraceLog::Detail()
{
    std::lock_guard lock(g_Mutex);
    return g_Detail;
}
std::vector<int> TraceLog::Sleeps()
{
    std::lock_guard lock(g_Mutex);
    return g_Sleeps;
}
void TraceLog::Clear()
{
    std::lock_guard lock(g_Mutex);
    g_BeginEnd.clear();
    g_Detail.clear();
    g_Sleeps.clear();
}

void ClientTest::SetUp()
{
    Configure(2000, 2000, 2000);
    DllSetTraceFunctions(RecordBeginEnd, RecordDetail);
    VantorDll::SetSleepFunction(RecordSleep);
    TraceLog::Clear();
}

void ClientTest::TearDown()
{
    VantorDll::GetProxyManager().Clear();
    DllSetTraceFunctions(nullptr, nullptr);
    VantorDll::SetSleepFunction(nullptr);
}

void ClientTest::Configure(int connectMs, int sendMs, int receiveMs)
{
    // A proxy keeps the endpoint it was made with, so this thread's old one has to go before new
    // settings can take effect.
    VantorDll::GetProxyManager().Clear();
    DllConfigure(m_Service.Endpoint().c_str(), connectMs, sendMs, receiveMs);
}
