/*
 * Plays an HTTP server on a loopback port: one thread accepts connections and starts a worker for
 * each, and the worker reads requests, records them and carries out the next scripted answer. The
 * accept thread, the workers and the test's own calls share the answer queue, the recorded
 * requests and the connection list, all guarded by one mutex. An answer is taken when a request
 * has arrived in full, so answers must be pushed before the request they are meant for. The
 * destructor unblocks the threads by shutting the sockets down, joins them, and then closes the
 * descriptors.
 */
#include "support/soap/TestService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace {
// Finds a header by comparing, without regard to case, at each line break. The name is matched
// together with the CR LF before it, so the request line can't match and "Length" isn't found
// inside "Content-Length". The result is empty when the header is absent.
std::string HeaderValue(const std::string& headers, const char* name)
{
    const std::string key = std::string("\r\n") + name + ":";
    for (size_t at = 0; (at = headers.find("\r\n", at)) != std::string::npos; at += 2) {
        if (strncasecmp(headers.c_str() + at, key.c_str(), key.size()) == 0) {
            size_t begin = at + key.size();
            while (begin < headers.size() && headers[begin] == ' ')
                ++begin;
            // The value ends at the next CR LF, which Serve keeps after the last header too.
            return headers.substr(begin, headers.find("\r\n", begin) - begin);
        }
    }
    return {};
}

void SendAll(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // connection the client has closed into an error return; the default SIGPIPE would end the
        // test process.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}
} // namespace

TestService::TestService()
{
    // The port stays zero in the address, so the system picks a free one and getsockname reads it
    // back. Several services can therefore run at once.
    m_ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_ListenFd < 0 || bind(m_ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_ListenFd, 64) != 0 || getsockname(m_ListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test service: cannot listen on loopback");
    m_Port = ntohs(address.sin_port);
    // Started last, because the accept thread uses the listening descriptor straight away.
    m_Acceptor = std::thread([this] { AcceptLoop(); });
}

TestService::~TestService()
{
    {
        std::lock_guard lock(m_Mutex);
        // Set under the mutex, so a connection accepted at this moment is either in the list and
        // shut down below, or AcceptLoop sees the flag and closes it.
        m_Stopping = true;
        for (int fd : m_Connections)
            if (fd >= 0)
                shutdown(fd, SHUT_RDWR);
    }
    // Wakes the accept thread. It must be joined before the workers are walked, since it is the
    // one that appends to that list.
    shutdown(m_ListenFd, SHUT_RDWR);
    m_Acceptor.join();
    for (auto& worker : m_Workers)
        worker.join();
    // Descriptors are closed after every worker has ended, so none can still be reading from one.
    // A reset connection has -1 here and is already closed.
    for (int fd : m_Connections)
        if (fd >= 0)
            close(fd);
    close(m_ListenFd);
}

std::string TestService::Endpoint() const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + "/writer140/Vantor.Writer.Service.svc";
}

void TestService::Push(Answer answer)
{
    std::lock_guard lock(m_Mutex);
    m_Answers.push_back(std::move(answer));
}

std::vector<TestService::Recorded> TestService::Requests()
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

bool TestService::WaitForRequests(size_t count, int timeoutMs)
{
    std::unique_lock lock(m_Mutex);
    // Counts all requests since the service started, not since the previous call. On a timeout the
    // result is the condition's value at that moment.
    return m_RequestAdded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return m_Requests.size() >= count; });
}

int TestService::ConnectionCount()
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(m_Connections.size());
}

void TestService::AcceptLoop()
{
    for (;;) {
        const int fd = accept4(m_ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // Held to the end of the round, so the connection and its worker are added together and
        // the destructor never sees one without the other.
        std::lock_guard lock(m_Mutex);
        if (m_Stopping) {
            close(fd);
            return;
        }
        m_Connections.push_back(fd);
        // Taken after the push, so numbers start at 1 and connection - 1 is the index into
        // m_Connections.
        const int connection = static_cast<int>(m_Connections.size());
        m_Workers.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

// Takes one answer from the queue shared by all connections, so with parallel clients the order of
// arrival decides who gets which. With an empty queue it builds a Success reply for the operation
// the request names.
TestService::Answer TestService::NextAnswer(const std::string& headers)
{
    std::lock_guard lock(m_Mutex);
    if (!m_Answers.empty()) {
        Answer answer = std::move(m_Answers.front());
        m_Answers.pop_front();
        return answer;
    }
    std::string action = HeaderValue(headers, "SOAPAction");
    const size_t slash = action.find_last_of('/');
    std::string operation = slash == std::string::npos ? action : action.substr(slash + 1);
    if (!operation.empty() && operation.back() == '"')
        operation.pop_back();
    return {Action::Reply, SoapResponse(operation, "Success", ""), 0};
}

void TestService::Serve(int fd, int connection)
{
    // Bytes received beyond the current request stay here and begin the next one on the same
    // connection.
    std::string pending;
    char buffer[65536];
    // Receives until enough is pending; false once the peer has closed.
    const auto receiveUntil = [&](const auto& enough) {
        while (!enough()) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            pending.append(buffer, static_cast<size_t>(n));
        }
        return true;
    };
    bool open = true;
    while (open) {
        // One request: headers up to the blank line, then Content-Length bytes of body.
        size_t headerEnd = std::string::npos;
        if (!receiveUntil([&] { return (headerEnd = pending.find("\r\n\r\n")) != std::string::npos; }))
            break;
        // The two extra bytes keep the CR LF of the last header, which HeaderValue needs to find
        // where that value ends.
        const std::string headers = pending.substr(0, headerEnd + 2);
        // The leading "0" makes a missing header read as length 0, where stoul would throw on an
        // empty string. "0" and "12" still give 12, as the base is ten.
        const size_t bodyLength = std::stoul("0" + HeaderValue(headers, "Content-Length"));
        if (!receiveUntil([&] { return pending.size() >= headerEnd + 4 + bodyLength; }))
            break;
        Recorded record{connection, pending.substr(0, headerEnd + 4 + bodyLength), headers,
                        pending.substr(headerEnd + 4, bodyLength)};
        pending.erase(0, headerEnd + 4 + bodyLength);
        {
            std::lock_guard lock(m_Mutex);
            // Recorded before the answer is chosen and delayed, so a test can wait for the request
            // and act while the client is still waiting.
            m_Requests.push_back(record);
        }
        m_RequestAdded.notify_all();

        const Answer answer = NextAnswer(headers);
        if (answer.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
        switch (answer.action) {
        case Action::Reply:
            SendAll(fd, answer.response);
            break;
        case Action::Close:
            shutdown(fd, SHUT_RDWR);
            open = false;
            break;
        case Action::Reset: {
            // Lingering for zero seconds makes close send a reset in place of an orderly end.
            const linger abortive{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            // Closing and marking the entry -1 happen under one lock. Otherwise the destructor
            // could shut down a descriptor number that the system has already given to something
            // else.
            std::lock_guard lock(m_Mutex);
            close(fd);
            m_Connections[static_cast<size_t>(connection - 1)] = -1;
            return;
        }
        // The destructor's shutdown also ends this read, so a client that never gives up can't
        // hold the service open.
        case Action::Silent:
            // Read on until the client closes; nothing is answered.
            while (recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            open = false;
            break;
        }
    }
    // The descriptor is closed only when the service stops, so that its number is not reused meanwhile.
    shutdown(fd, SHUT_WR);
}

// statusLine comes without its line end, and an empty contentType leaves that header out.
// Content-Length counts bytes, which is how the client knows where the body ends on a connection
// that stays open.
std::string TestService::HttpResponse(const std::string& statusLine, const std::string& body,
                                      const std::string& contentType)
{
    std::string response = statusLine + "\r\n";
    if (!contentType.empty())
        response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return response;
}

std::string TestService::SoapEnvelope(const std::string& bodyContent)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
           bodyContent + "</s:Body></s:Envelope>";
}

// The operation name forms both the Response and the Result element. All arguments are inserted as
// they stand, so text with markup characters must arrive already escaped.
std::string TestService::SoapResponse(const std::string& operation, const std::string& code,
                                      const std::string& errorMessage, const std::string& members)
{
    return HttpResponse("HTTP/1.1 200 OK",
                        SoapEnvelope("<" + operation + "Response xmlns=\"http://tempuri.org/\"><" + operation +
                                     "Result xmlns:a=\"http://schemas.datacontract.org/2004/07/VantorWriter\" "
                                     "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\"><a:Code>" +
                                     code + "</a:Code><a:ErrorMessage>" + errorMessage + "</a:ErrorMessage>" + members +
                                     "</" + operation + "Result></" + operation + "Response>"));
}

// Sent with status 500, as SOAP 1.1 over HTTP requires for a fault.
std::string TestService::SoapFault(const std::string& faultCode, const std::string& faultString)
{
    return HttpResponse("HTTP/1.1 500 Internal Server Error",
                        SoapEnvelope("<s:Fault><faultcode>" + faultCode +
                                     "</faultcode><faultstring xml:lang=\"en-GB\">" + faultString +
                                     "</faultstring></s:Fault>"));
}
