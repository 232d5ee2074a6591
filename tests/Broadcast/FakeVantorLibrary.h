/*
 * Stands in for the client library by handing out a table of functions that capture nothing and
 * find the live fake through one static pointer, so a single fake can serve at a time. Each
 * request function copies its request and passes it to Answer, which records the call, waits at
 * the gate, takes the next scripted answer and fills the response. Configure keeps its own list
 * and meets neither gate nor script. The recorded lists, script and gate share one mutex, and one
 * condition variable wakes both the held calls and the waiting test.
 */
#pragma once
// The client library's exports as a recording fake: every call is recorded in order with a copy
// of its request; answers come from a script (Success when it is empty). A closed gate holds
// every call until it opens (bounded), so a test can keep the queue's worker busy.
#include "ResultsOutput/VantorLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FakeVantorLibrary
{
public:
    struct Call
    {
        std::string operation;
        std::shared_ptr<VantorDll::Request> request; // a copy; null for the login
        std::string version;                         // the login's program version
    };

    FakeVantorLibrary() { Instance() = this; }
    // Opening the gate first lets a held call go on. Table functions dereference the pointer
    // cleared here, so whoever calls them must have stopped by then; ManagerFixture resets its
    // manager before the fake goes.
    ~FakeVantorLibrary()
    {
        Open();
        Instance() = nullptr;
    }

    VantorLibrary Table() const
    {
        VantorLibrary table;
        table.Authenticate = [](const VantorDll::AuthenticateRequest* request,
                                VantorDll::AuthenticateResponse* response) {
            // The login keeps only its version, so Requests for "Authenticate" would yield null
            // pointers.
            Instance()->Answer("Authenticate", nullptr, *response, request->ZorvelVersion);
        };
        table.CreateMeeting = [](const VantorDll::CreateMeetingRequest* request,
                                 VantorDll::CreateMeetingResponse* response) {
            // The copy is made as the full derived type, so nothing is sliced off when it is
            // stored as a base pointer, and the caller may reuse its request once the call
            // returns.
            Instance()->Answer("CreateMeeting", std::make_shared<VantorDll::CreateMeetingRequest>(*request), *response);
        };
        table.ConfigureMeeting = [](const VantorDll::ConfigureMeetingRequest* r, VantorDll::Response* response) {
            Instance()->Answer("ConfigureMeeting", std::make_shared<VantorDll::ConfigureMeetingRequest>(*r), *response);
        };
        table.ConfigureLiveRace = [](const VantorDll::ConfigureLiveRaceRequest* r, VantorDll::Response* response) {
            Instance()->Answer("ConfigureLiveRace", std::make_shared<VantorDll::ConfigureLiveRaceRequest>(*r),
                               *response);
        };
        table.SetLiveRaceState = [](const VantorDll::SetLiveRaceStateRequest* r, VantorDll::Response* response) {
            Instance()->Answer("SetLiveRaceState", std::make_shared<VantorDll::SetLiveRaceStateRequest>(*r), *response);
        };
        table.SetLiveRaceResults = [](const VantorDll::SetLiveRaceResultsRequest* r, VantorDll::Response* response) {
            Instance()->Answer("SetLiveRaceResults", std::make_shared<VantorDll::SetLiveRaceResultsRequest>(*r),
                               *response);
        };
        table.SetRaceResults = [](const VantorDll::SetRaceResultsRequest* r, VantorDll::Response* response) {
            Instance()->Answer("SetRaceResults", std::make_shared<VantorDll::SetRaceResultsRequest>(*r), *response);
        };
        table.CreateListing = [](const VantorDll::CreateListingRequest* r, VantorDll::Response* response) {
            Instance()->Answer("CreateListing", std::make_shared<VantorDll::CreateListingRequest>(*r), *response);
        };
        // Recorded as one string for easy comparison: endpoint "h" with 1, 2 and 3 becomes "h 1 2
        // 3". It takes no scripted answer and does not show in Calls.
        table.Configure = [](const char* endpoint, int32_t connectMs, int32_t sendMs, int32_t receiveMs) {
            std::lock_guard<std::mutex> lock(Instance()->m_mutex);
            Instance()->m_endpoints.push_back(std::string(endpoint) + " " + std::to_string(connectMs) + " " +
                                              std::to_string(sendMs) + " " + std::to_string(receiveMs));
        };
        table.SetTraceFunctions = [](VantorTraceFunction, VantorTraceFunction) {};
        return table;
    }

    // The next answers, in order: a code, with the message and detail it carries.
    void PushAnswer(uint8_t code, const std::string& message = "", const std::string& detail = "")
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Answers go by order and not by operation: the next call to pass the gate takes the front
        // one, whatever it is.
        m_answers.push_back({code, message, detail});
    }

    void Close()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = false;
        // Held calls sleep on this condition, so without the wake-up they could sit out their full
        // ten seconds.
        m_changed.notify_all();
    }
    // True once a call waits at the closed gate.
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_held > 0; });
    }
    bool WaitForCalls(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Counts calls as soon as they are recorded, so one still held at the gate is included and
        // need not have been answered. False after ten seconds.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_calls.size() >= count; });
    }

    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> Operations()
    {
        std::vector<std::string> names;
        // Calls takes the lock itself; holding the mutex here as well would deadlock, as it is not
        // recursive.
        for (const Call& call : Calls())
            names.push_back(call.operation);
        return names;
    }
    std::vector<std::string> Endpoints()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_endpoints;
    }
    // The cast is unchecked, so T must be the request type that Table records under this operation
    // name.
    template <typename T> std::vector<std::shared_ptr<T>> Requests(const std::string& operation)
    {
        std::vector<std::shared_ptr<T>> requests;
        for (const Call& call : Calls())
            if (call.operation == operation)
                requests.push_back(std::static_pointer_cast<T>(call.request));
        return requests;
    }

    // Successful logins so far, which number the tokens T1, T2 and so on. Answer changes it under
    // the lock, so read it when no call is running.
    int tokenCount = 0;

private:
    struct Scripted
    {
        uint8_t code;
        std::string message;
        std::string detail;
    };

    static FakeVantorLibrary*& Instance()
    {
        static FakeVantorLibrary* instance = nullptr;
        return instance;
    }

    void Answer(const char* operation, std::shared_ptr<VantorDll::Request> request, VantorDll::Response& response,
                const char* version = "")
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_calls.push_back({operation, std::move(request), version});
        m_changed.notify_all();
        ++m_held;
        // With the gate open the wait below returns without releasing the lock, so other threads
        // see a count above zero only while a call really waits.
        m_changed.notify_all();
        // A timeout fails the test but still answers the call, so a forgotten Open cannot hang the
        // worker for good.
        EXPECT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_closed; }))
            << operation << " held too long";
        --m_held;
        Scripted answer{VantorDll::Success, "", ""};
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        }
        response.Code = answer.code;
        std::strncpy(response.Message, answer.message.c_str(), sizeof(response.Message) - 1);
        std::strncpy(response.Detail, answer.detail.c_str(), sizeof(response.Detail) - 1);
        if (answer.code == VantorDll::Success) {
            // The operation name decides the response's real type, which makes the casts valid. A
            // refused login gets no token and uses up no number.
            if (std::strcmp(operation, "Authenticate") == 0)
                std::snprintf(static_cast<VantorDll::AuthenticateResponse&>(response).Token, 256, "T%d", ++tokenCount);
            if (std::strcmp(operation, "CreateMeeting") == 0)
                std::strcpy(static_cast<VantorDll::CreateMeetingResponse&>(response).MeetingCode, "M1");
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
    std::vector<std::string> m_endpoints;
    std::deque<Scripted> m_answers;
    bool m_closed = false;
    int m_held = 0;
};
