#include "ProxyManager.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

// Our namespace table (VantorNamespaces.cpp).
extern struct Namespace namespaces[];

namespace VantorDll {

namespace {
TraceFunction g_BeginEndTrace = nullptr;
TraceFunction g_DetailTrace = nullptr;

void SleepForReal(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
SleepFunction g_Sleep = SleepForReal;

// gSOAP takes a negative time-out as microseconds.
int ToSoapTimeout(int32_t milliseconds)
{
    return static_cast<int>(static_cast<int64_t>(milliseconds) * -1000);
}
} // namespace

bool CMutex2::Lock()
{
    std::unique_lock<std::mutex> lock(m_StateMutex);
    if (!m_Released.wait_for(lock, std::chrono::milliseconds(cWaitMs), [this] { return !m_Held; }))
        return false;
    m_Held = true;
    return true;
}

void CMutex2::Unlock()
{
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        m_Held = false;
    }
    m_Released.notify_one();
}

ResultsWriterProxyWrapper::ResultsWriterProxyWrapper(const std::string& endpoint, int32_t connectMs, int32_t sendMs,
                                                     int32_t receiveMs, uint32_t ownerThread)
    : VantorSoap::ResultsWriterProxy(SOAP_IO_KEEPALIVE), m_Endpoint(endpoint), m_OwnerThread(ownerThread)
{
    soap_set_namespaces(soap, namespaces);
    soap_endpoint = m_Endpoint.c_str();
    soap->connect_timeout = ToSoapTimeout(connectMs);
    soap->send_timeout = ToSoapTimeout(sendMs);
    soap->recv_timeout = ToSoapTimeout(receiveMs);
    // A peer that has gone away must fail the send, not kill the program with SIGPIPE.
    soap->socket_flags = MSG_NOSIGNAL;
    // gSOAP refuses an element whose level reaches its limit, so the limit is one beyond the deepest allowed.
    soap->maxlevel = cMaxNestingDepth + 1;
    soap->user = this;
    m_DefaultParse = soap->fparse;
    soap->fparse = ParseHttp;
    soap->fprepareinitrecv = BeginReply;
    soap->fpreparerecv = ReceiveReply;
}

int ResultsWriterProxyWrapper::BeginReply(struct soap* ctx)
{
    auto* self = static_cast<ResultsWriterProxyWrapper*>(ctx->user);
    self->m_InBody = false;
    self->m_StatusLine.clear();
    self->m_Depth.Reset();
    return SOAP_OK;
}

int ResultsWriterProxyWrapper::CheckDepth(int result)
{
    if (!m_Depth.Exceeded())
        return result;
    // Whatever gSOAP already said about the broken-off read is not the reason.
    *soap_faultstring(soap) = nullptr;
    return soap->error = SOAP_LEVEL;
}

// The status line is in the message buffer only until gSOAP reports the failure: keep it. The body begins here.
int ResultsWriterProxyWrapper::ParseHttp(struct soap* ctx)
{
    auto* self = static_cast<ResultsWriterProxyWrapper*>(ctx->user);
    const int result = self->m_DefaultParse(ctx);
    self->m_StatusLine.assign(ctx->msgbuf, strcspn(ctx->msgbuf, "\r\n"));
    self->m_InBody = true;
    self->m_Depth.Reset();
    return result;
}

int ResultsWriterProxyWrapper::ReceiveReply(struct soap* ctx, const char* data, size_t length)
{
    auto* self = static_cast<ResultsWriterProxyWrapper*>(ctx->user);
    if (self->m_InBody && !self->m_Depth.Feed(data, length))
        return ctx->error = SOAP_LEVEL;
    return SOAP_OK;
}

ProxyManager::~ProxyManager()
{
    Clear();
}

// Under the table's lock: the program configures again when its service host changes, possibly
// while another thread makes its first proxy from these values. Proxies already made keep theirs.
void ProxyManager::Configure(const char* endpoint, int32_t connectMs, int32_t sendMs, int32_t receiveMs)
{
    const bool locked = m_Mutex.Lock();
    m_Endpoint = endpoint;
    m_ConnectTimeoutMs = connectMs;
    m_SendTimeoutMs = sendMs;
    m_ReceiveTimeoutMs = receiveMs;
    if (locked)
        m_Mutex.Unlock();
}

ResultsWriterProxyWrapper* ProxyManager::GetProxy(bool& owned)
{
    const auto self = static_cast<uint32_t>(gettid());
    owned = false;
    const bool locked = m_Mutex.Lock();
    int freeSlot = -1;
    if (locked) {
        for (int i = 0; i < cSlotCount; ++i) {
            if (m_Proxies[i] && m_Proxies[i]->OwnerThread() == self) {
                ResultsWriterProxyWrapper* pFound = m_Proxies[i];
                m_Mutex.Unlock();
                return pFound;
            }
            if (!m_Proxies[i] && freeSlot < 0)
                freeSlot = i;
        }
    }
    // Without the lock the table is not touched: the call gets a proxy of its own.
    auto* pProxy =
        new ResultsWriterProxyWrapper(m_Endpoint, m_ConnectTimeoutMs, m_SendTimeoutMs, m_ReceiveTimeoutMs, self);
    if (freeSlot >= 0)
        m_Proxies[freeSlot] = pProxy;
    else
        owned = true;
    if (locked)
        m_Mutex.Unlock();
    return pProxy;
}

void ProxyManager::Clear()
{
    const bool locked = m_Mutex.Lock();
    for (auto& pProxy : m_Proxies) {
        delete pProxy;
        pProxy = nullptr;
    }
    if (locked)
        m_Mutex.Unlock();
}

ProxyManager& GetProxyManager()
{
    static ProxyManager s_Manager;
    return s_Manager;
}

void SetTraceFunctions(TraceFunction beginEnd, TraceFunction detail)
{
    g_BeginEndTrace = beginEnd;
    g_DetailTrace = detail;
}

void TraceBeginEnd(const char* text)
{
    if (TraceFunction trace = g_BeginEndTrace)
        trace(text);
}

void TraceDetail(const char* format, ...)
{
    TraceFunction trace = g_DetailTrace;
    if (!trace)
        return;
    char buffer[2049] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, 2048, format, args);
    va_end(args);
    trace(buffer);
}

void SetSleepFunction(SleepFunction sleep)
{
    g_Sleep = sleep ? sleep : SleepForReal;
}

void Sleep(int milliseconds)
{
    g_Sleep(milliseconds);
}

} // namespace VantorDll
