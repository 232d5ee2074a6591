// The library's process-wide state: configuration, trace callbacks and one SOAP proxy per calling thread.
#pragma once

#include "VantorDll.h"
#include "VantorSoapResultsWriterProxy.h"
#include "XmlDepthGuard.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace VantorDll {

using TraceFunction = void (*)(const char* text);

// Lock with a bounded wait, as every lock of ours; the table scan it guards is short, so a time-out means a hung
// holder. A flag under a plain mutex and a condition variable rather than std::timed_mutex, whose timed wait
// ThreadSanitizer cannot follow with this toolchain (it then takes every unlock for one without a lock).
class CMutex2
{
public:
    static constexpr int cWaitMs = 10000;
    bool Lock();
    void Unlock();

private:
    std::mutex m_StateMutex;
    std::condition_variable m_Released;
    bool m_Held = false;
};

// Socket errors decide the message and whether a call is retried; Linux reports them differently from Winsock,
// so calls are classified by what happened rather than by number.
enum class TransportFailure
{
    None,         // not a transport failure of the kinds below
    HostNotFound, // the host name could not be resolved
    Reset,        // the peer reset the connection
    Timeout,      // closed or timed out without a socket error
    Other
};

class ResultsWriterProxyWrapper : public VantorSoap::ResultsWriterProxy
{
public:
    // The deepest element nesting a reply may have; deeper, the reply fails.
    static constexpr int cMaxNestingDepth = 10000;

    ResultsWriterProxyWrapper(const std::string& endpoint, int32_t connectMs, int32_t sendMs, int32_t receiveMs,
                              uint32_t ownerThread);

    uint32_t OwnerThread() const { return m_OwnerThread; }
    const std::string& Endpoint() const { return m_Endpoint; }

    // Refuses an endpoint that gSOAP would not connect to (it would write to standard output instead): the
    // context then holds a transport error and the call is not made.
    bool CheckEndpoint();

    TransportFailure ClassifyFailure(int result) const;

    // Fills the result record from the call's outcome; a failed call closes the connection.
    void SetResponse(int result, const VantorSoap::VntCls__Response* pResponse, Response& record);
    void SetErrorMessage(int result, Response& record);

    // The outcome of one attempt: a reply nested too deep fails as such, whatever gSOAP made of the rest (a
    // chunked reply reports the refusal as an end of file, which would read as a time-out).
    int CheckDepth(int result);

    // What is left of a failed reply (an unread body, a half-read message) must not reach the next call.
    void CloseConnection();

private:
    // gSOAP makes most fault strings only when a fault is printed: make it now, so that Message can use it.
    void CompleteFault(int result);

    static int ParseHttp(struct soap* ctx);
    static int BeginReply(struct soap* ctx);
    static int ReceiveReply(struct soap* ctx, const char* data, size_t length);

    std::string m_Endpoint; // the proxy's own copy; soap_endpoint points into it
    uint32_t m_OwnerThread;
    int (*m_DefaultParse)(struct soap*) = nullptr;
    std::string m_StatusLine; // of the last reply
    bool m_InBody = false;    // the bytes now received are the reply's body
    XmlDepthGuard m_Depth{cMaxNestingDepth};
};

class ProxyManager
{
public:
    static constexpr int cSlotCount = 32;

    ProxyManager() = default;
    ~ProxyManager();
    ProxyManager(const ProxyManager&) = delete;
    ProxyManager& operator=(const ProxyManager&) = delete;

    void Configure(const char* endpoint, int32_t connectMs, int32_t sendMs, int32_t receiveMs);

    // The calling thread's proxy. `owned` is set when the table had no room (or its lock timed out): the caller
    // deletes that proxy after its one call.
    ResultsWriterProxyWrapper* GetProxy(bool& owned);

    // Deletes every stored proxy, as at unload.
    void Clear();

private:
    CMutex2 m_Mutex;
    ResultsWriterProxyWrapper* m_Proxies[cSlotCount] = {};
    std::string m_Endpoint;
    int32_t m_ConnectTimeoutMs = 0;
    int32_t m_SendTimeoutMs = 0;
    int32_t m_ReceiveTimeoutMs = 0;
};

ProxyManager& GetProxyManager();

void SetTraceFunctions(TraceFunction beginEnd, TraceFunction detail);
void TraceBeginEnd(const char* text);
void TraceDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Retry waits go through this, so tests can record them instead of sleeping.
using SleepFunction = void (*)(int milliseconds);
void SetSleepFunction(SleepFunction sleep);
void Sleep(int milliseconds);

// The retry rule of the three idempotent operations: a time-out is tried again after 1, 2, 4 and 8 seconds.
template <typename Call> int SoapRetry(ResultsWriterProxyWrapper& proxy, Call call)
{
    int delayMs = 1000;
    int attempts = 0;
    for (;;) {
        const int result = call();
        if (proxy.ClassifyFailure(result) != TransportFailure::Timeout)
            return result;
        if (++attempts >= 5)
            return result;
        TraceDetail("VantorDll::SoapRetry - Failed with RetVal %i, ErrNum %i. Sleeping %ims.", result,
                    proxy.soap->errnum, delayMs);
        Sleep(delayMs);
        TraceDetail("VantorDll::SoapRetry - Retrying");
        delayMs *= 2;
    }
}

} // namespace VantorDll
