// A scripted HTTP service on loopback for the client library's tests.
//
// It records every request byte for byte (with the connection it came on) and answers each from a queue of
// scripted answers: a normal reply, a SOAP fault, an HTTP error, the same after a delay, or no answer at all
// (closing the connection, resetting it, or staying silent). With the queue empty it answers Success.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestService
{
public:
    enum class Action
    {
        Reply, // send `response` (after `delayMs`)
        Close, // close the connection without an answer
        Reset, // reset the connection without an answer
        Silent // never answer; the connection stays open until the client gives up
    };
    struct Answer
    {
        Action action = Action::Reply;
        std::string response; // the whole HTTP response
        int delayMs = 0;
    };
    struct Recorded
    {
        int connection = 0; // counted from 1 in accept order
        std::string bytes;  // headers and body as received
        std::string headers;
        std::string body;
    };

    TestService();
    ~TestService();
    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    uint16_t Port() const { return m_Port; }
    std::string Endpoint() const;

    void Push(Answer answer);
    std::vector<Recorded> Requests();
    // True once `count` requests have been received (an answer's delay runs after that).
    bool WaitForRequests(size_t count, int timeoutMs);
    int ConnectionCount();

    // Answers. `members` follows Code and ErrorMessage inside the result element.
    static std::string HttpResponse(const std::string& statusLine, const std::string& body,
                                    const std::string& contentType = "text/xml; charset=utf-8");
    static std::string SoapResponse(const std::string& operation, const std::string& code,
                                    const std::string& errorMessage, const std::string& members = "");
    static std::string SoapEnvelope(const std::string& bodyContent);
    static std::string SoapFault(const std::string& faultCode, const std::string& faultString);

private:
    void AcceptLoop();
    void Serve(int fd, int connection);
    Answer NextAnswer(const std::string& headers);

    int m_ListenFd = -1;
    uint16_t m_Port = 0;
    std::mutex m_Mutex;
    std::deque<Answer> m_Answers;
    std::vector<Recorded> m_Requests;
    std::condition_variable m_RequestAdded;
    std::vector<int> m_Connections;
    std::vector<std::thread> m_Workers;
    bool m_Stopping = false;
    std::thread m_Acceptor;
};
