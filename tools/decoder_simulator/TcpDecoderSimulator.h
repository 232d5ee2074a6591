#pragma once
// An AMBrc3 decoder on loopback TCP: accepts one connection at a time, answers get-time
// requests with its clock and sends passings as records. Its clock counts in the decoder's
// units (10000 to the hundredth); passings of a race are stamped relative to the clock value
// of the last get-time answer.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "DecoderProtocols.h"
#include "RaceScript.h"

namespace decsim {
class TcpDecoderSimulator
{
public:
    static constexpr uint64_t cClockUnitsPerHundredth = 10000;

    // Listens on address:port, retrying for a few seconds while the port is still taken.
    TcpDecoderSimulator(const std::string& address = "127.0.0.1", uint16_t port = 5403, uint64_t clock = 0);
    ~TcpDecoderSimulator();
    TcpDecoderSimulator(const TcpDecoderSimulator&) = delete;
    TcpDecoderSimulator& operator=(const TcpDecoderSimulator&) = delete;

    bool IsListening() const { return m_listener >= 0; }
    // Whether get-time requests are answered (a silent decoder lets the link opening time out).
    void SetAnswerGetTime(bool answer) { m_answerGetTime = answer; }
    bool WaitForClient(int timeoutMs);
    // True once the program has closed its link (or none was open).
    bool WaitForNoClient(int timeoutMs);
    bool WaitForGetTimeAnswered(int count, int timeoutMs);
    bool HasClient();
    int GetTimeRequestCount() const { return m_getTimeRequests; }
    // False when no client is connected.
    bool Send(const Bytes& bytes);
    Bytes EncodePassing(const ScriptedPassing& passing) const;
    bool SendPassing(const ScriptedPassing& passing) { return Send(EncodePassing(passing)); }
    void PlayRace(const RaceScript& script, int gapMs);
    // Closes the current connection from the decoder's side.
    void DropClient();
    uint64_t GetClock() const { return m_clock; }

private:
    void Run();

    int m_listener = -1;
    std::mutex m_lock;
    int m_client = -1;
    Bytes m_pending;
    std::atomic<uint64_t> m_clock;
    std::atomic<bool> m_answerGetTime{true};
    std::atomic<int> m_getTimeRequests{0};
    std::atomic<int> m_getTimeAnswers{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
} // namespace decsim
