// Outcomes of the service calls: replies, faults, HTTP errors, time-outs with retries, resets and the
// per-thread connections.
#include "ClientTestSupport.h"

#include <thread>

namespace
{
using Action = TestService::Action;

VantorDll::Response SendConfigureMeeting()
{
    VantorDll::ConfigureMeetingRequest request;
    SetText(request.Token, "T0K3N");
    VantorDll::Response response;
    DllConfigureMeeting(&request, &response);
    return response;
}

VantorDll::Response SendRaceResults()
{
    VantorDll::SetRaceResultsRequest request;
    VantorDll::Response response;
    DllSetRaceResults(&request, &response);
    return response;
}

std::string Prefix(const char* text, size_t length)
{
    return std::string(text).substr(0, length);
}
} // namespace

TEST_F(ClientTest, ReplyCodesAndMessagesReachTheRecord)
{
    const struct
    {
        const char* code;
        int expected;
    } cases[] = {{"Success", 0},     {"InvalidToken", 1}, {"ExpiredToken", 2}, {"InvalidParameter", 3},
                 {"Error", 4},       {"Exception", 5},    {"1", 1},            {"\n  Error \t", 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", c.code, "Told &amp; done")});
        const VantorDll::Response response = SendRaceResults();
        EXPECT_EQ(response.Code, c.expected);
        EXPECT_STREQ(response.Message, "Told & done");
        EXPECT_STREQ(response.Detail, "Told & done");
    }
}

TEST_F(ClientTest, RepliesInAnyOrderWithExtraElementsOrMissingCodeRead)
{
    const std::string body = "<SetRaceResultsResponse xmlns=\"http://tempuri.org/\"><SetRaceResultsResult "
                             "xmlns:a=\"http://schemas.datacontract.org/2004/07/VantorWriter\"><a:Extra>x</a:Extra>"
                             "<a:ErrorMessage>late</a:ErrorMessage><a:Code>ExpiredToken</a:Code><a:More/>"
                             "</SetRaceResultsResult></SetRaceResultsResponse>";
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 200 OK", TestService::SoapEnvelope(body))});
    VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(response.Code, 2);
    EXPECT_STREQ(response.Message, "late");

    const std::string noCode = "<SetRaceResultsResponse xmlns=\"http://tempuri.org/\"><SetRaceResultsResult/>"
                               "</SetRaceResultsResponse>";
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 200 OK", TestService::SoapEnvelope(noCode))});
    response = SendRaceResults();
    EXPECT_EQ(response.Code, 0);
    EXPECT_STREQ(response.Message, "");
}

TEST_F(ClientTest, UnreadableRepliesFailWithCodeFour)
{
    const char* badCodes[] = {"6", "-1", "success", ""};
    for (const char* code : badCodes)
    {
        SCOPED_TRACE(code);
        m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", code, "")});
        const VantorDll::Response response = SendRaceResults();
        EXPECT_EQ(response.Code, 4);
        EXPECT_EQ(Prefix(response.Detail, 12), "SOAP Error:\n");
    }
    // A SOAP 1.2 envelope is not accepted.
    m_Service.Push({Action::Reply,
                    TestService::HttpResponse(
                        "HTTP/1.1 200 OK",
                        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
                        "<s:Body><SetRaceResultsResponse xmlns=\"http://tempuri.org/\"><SetRaceResultsResult/>"
                        "</SetRaceResultsResponse></s:Body></s:Envelope>")});
    EXPECT_EQ(SendRaceResults().Code, 4);
}

TEST_F(ClientTest, ReplyWithoutResultElementFailsWithoutFaultText)
{
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 200 OK",
                                                             TestService::SoapEnvelope(
                                                                 "<SetRaceResultsResponse xmlns=\"http://tempuri.org/\"/>"))});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message, "Unknown error (no error code)");
    EXPECT_STREQ(response.Detail, "SOAP Error:\nRetVal: 0, ErrNum: 0.\n");
}

TEST_F(ClientTest, SoapFaultGivesItsFaultString)
{
    m_Service.Push({Action::Reply, TestService::SoapFault("s:Client", "Meeting code unknown")});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message, "Meeting code unknown");
    EXPECT_EQ(Prefix(response.Detail, 35), "SOAP Error:\nRetVal: 12, ErrNum: 0.\n");
    EXPECT_NE(std::string(response.Detail).find("Meeting code unknown"), std::string::npos);
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

TEST_F(ClientTest, HttpErrorEndsTheCallWithItsStatus)
{
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 404 Not Found", "no such page", "text/plain")});
    VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    // gSOAP 2.8.124 keeps "HTTP Error" as the fault string and gives the body as the fault detail.
    EXPECT_STREQ(response.Message, "HTTP Error");
    EXPECT_STREQ(response.Detail,
                 "SOAP Error:\nRetVal: 404, ErrNum: 0.\nError 404 fault detected [no subcode]\n\"HTTP Error\"\n"
                 "Detail: no such page\n");

    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 503 Service Unavailable", "", "")});
    response = SendConfigureMeeting();
    EXPECT_STREQ(response.Message, "HTTP Error");
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

TEST_F(ClientTest, TimeoutOfRetriedOperationIsTriedFiveTimes)
{
    Configure(500, 500, 100);
    for (int i = 0; i < 5; ++i)
        m_Service.Push({Action::Silent, "", 0});
    const VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message,
                 "Timeout connecting to server. May indicate a poor internet connection or firewall issue.");
    EXPECT_EQ(Prefix(response.Detail, 33), "SOAP Error:\nRetVal: -1, ErrNum: 0");
    EXPECT_EQ(m_Service.Requests().size(), 5u);
    EXPECT_EQ(TraceLog::Sleeps(), (std::vector<int>{1000, 2000, 4000, 8000}));
    const std::vector<std::string> expectedDetail = {
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 1000ms.", "VantorDll::SoapRetry - Retrying",
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 2000ms.", "VantorDll::SoapRetry - Retrying",
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 4000ms.", "VantorDll::SoapRetry - Retrying",
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 8000ms.", "VantorDll::SoapRetry - Retrying"};
    EXPECT_EQ(TraceLog::Detail(), expectedDetail);
    EXPECT_EQ(TraceLog::BeginEnd(), (std::vector<std::string>{"VantorDll::DllConfigureMeeting - Begin",
                                                              "VantorDll::DllConfigureMeeting - End"}));
}

TEST_F(ClientTest, RetrySucceedsWhenTheServiceAnswersAgain)
{
    Configure(500, 500, 100);
    m_Service.Push({Action::Silent, "", 0});
    m_Service.Push({Action::Reply, TestService::SoapResponse("ConfigureMeeting", "Success", "")});
    EXPECT_EQ(SendConfigureMeeting().Code, 0);
    EXPECT_EQ(TraceLog::Sleeps(), (std::vector<int>{1000}));
}

TEST_F(ClientTest, TimeoutOfOtherOperationsIsNotRetried)
{
    Configure(500, 500, 100);
    m_Service.Push({Action::Silent, "", 0});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message,
                 "Timeout connecting to server. May indicate a poor internet connection or firewall issue.");
    EXPECT_EQ(m_Service.Requests().size(), 1u);
    EXPECT_TRUE(TraceLog::Detail().empty());
}

TEST_F(ClientTest, DelayedReplyWithinTheReceiveTimeoutSucceeds)
{
    Configure(500, 500, 1000);
    m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", "Success", ""), 200});
    EXPECT_EQ(SendRaceResults().Code, 0);
}

TEST_F(ClientTest, ResetConnectionIsReportedAndNotRetried)
{
    m_Service.Push({Action::Reset, "", 0});
    const VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message,
                 "Connection to server has closed. Has your internet connection dropped or ran out of data?");
    EXPECT_EQ(Prefix(response.Detail, 36), "SOAP Error:\nRetVal: -1, ErrNum: 104.");
    EXPECT_EQ(m_Service.Requests().size(), 1u);
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

TEST_F(ClientTest, ClosedConnectionWithoutAnswerCountsAsTimeout)
{
    m_Service.Push({Action::Close, "", 0});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_STREQ(response.Message,
                 "Timeout connecting to server. May indicate a poor internet connection or firewall issue.");
}

TEST_F(ClientTest, UnresolvableHostIsNotATimeout)
{
    DllConfigure("http://no-such-host.invalid/writer140/Vantor.Writer.Service.svc", 500, 500, 500);
    const VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message, "Could not find server. Do you have an internet connection?");
    EXPECT_EQ(Prefix(response.Detail, 24), "SOAP Error:\nRetVal: 28, ");
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

TEST_F(ClientTest, RefusedConnectionGivesTheFaultString)
{
    int port;
    {
        TestService closed;
        port = closed.Port();
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/x";
    DllConfigure(endpoint.c_str(), 500, 500, 500);
    const VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STRNE(response.Message, "");
    EXPECT_STRNE(response.Message, "Timeout connecting to server. May indicate a poor internet connection or firewall issue.");
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

TEST_F(ClientTest, UnusableEndpointIsRefusedBeforeAnyCall)
{
    for (const char* endpoint : {"", "writer140/Vantor.Writer.Service.svc", "http://", "http:///path"})
    {
        SCOPED_TRACE(endpoint);
        VantorDll::GetProxyManager().Clear();
        DllConfigure(endpoint, 500, 500, 500);
        const VantorDll::Response response = SendConfigureMeeting();
        EXPECT_EQ(response.Code, 4);
        EXPECT_STREQ(response.Message, "Invalid service URL");
    }
    EXPECT_TRUE(m_Service.Requests().empty());
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

TEST_F(ClientTest, TokenAndMeetingCodeAreCopiedOnlyOnSuccess)
{
    VantorDll::AuthenticateRequest login;
    VantorDll::AuthenticateResponse loginResponse;
    const std::string longToken(300, 'k');
    m_Service.Push({Action::Reply,
                    TestService::SoapResponse("Authenticate", "Success", "", "<a:Token>" + longToken + "</a:Token>")});
    DllAuthenticate(&login, &loginResponse);
    EXPECT_EQ(loginResponse.Code, 0);
    EXPECT_EQ(std::string(loginResponse.Token), std::string(255, 'k'));

    SetText(loginResponse.Token, "kept");
    m_Service.Push({Action::Reply,
                    TestService::SoapResponse("Authenticate", "InvalidToken", "no", "<a:Token>new</a:Token>")});
    DllAuthenticate(&login, &loginResponse);
    EXPECT_EQ(loginResponse.Code, 1);
    EXPECT_STREQ(loginResponse.Token, "kept");

    VantorDll::CreateMeetingRequest create;
    VantorDll::CreateMeetingResponse createResponse;
    SetText(createResponse.MeetingCode, "old");
    m_Service.Push({Action::Reset, "", 0});
    DllCreateMeeting(&create, &createResponse);
    EXPECT_EQ(createResponse.Code, 4);
    EXPECT_STREQ(createResponse.MeetingCode, "old");
    m_Service.Push({Action::Reply, TestService::SoapResponse("CreateMeeting", "Success", "",
                                                             "<a:MeetingCode>M-9</a:MeetingCode>")});
    DllCreateMeeting(&create, &createResponse);
    EXPECT_STREQ(createResponse.MeetingCode, "M-9");
}

TEST_F(ClientTest, LongServiceMessageIsCutToTheField)
{
    m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", "Error", std::string(3000, 'm'))});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(std::string(response.Message), std::string(2048, 'm'));
    EXPECT_EQ(std::string(response.Detail), std::string(2048, 'm'));
}

TEST_F(ClientTest, OneThreadReusesItsConnectionTwoThreadsUseTwo)
{
    SendRaceResults();
    SendRaceResults();
    SendConfigureMeeting();
    auto requests = m_Service.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_EQ(requests[1].connection, requests[2].connection);

    // The other thread's call waits on the service while this thread calls: both run at once.
    m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", "Success", ""), 300});
    std::thread other([] { SendRaceResults(); });
    EXPECT_TRUE(m_Service.WaitForRequests(4, 5000));
    SendRaceResults();
    other.join();
    requests = m_Service.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_NE(requests[3].connection, requests[4].connection);
    EXPECT_EQ(m_Service.ConnectionCount(), 2);
}

TEST_F(ClientTest, ProxyKeepsTheEndpointItWasMadeWith)
{
    SendRaceResults();
    TestService second;
    DllConfigure(second.Endpoint().c_str(), 500, 500, 500);
    SendRaceResults(); // this thread's proxy still goes to the first service
    std::thread([] { SendRaceResults(); }).join();
    EXPECT_EQ(m_Service.Requests().size(), 2u);
    EXPECT_EQ(second.Requests().size(), 1u);
}

TEST_F(ClientTest, ThreadsBeyondTheTableGetProxiesOfTheirOwn)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < VantorDll::ProxyManager::cSlotCount; ++i)
        threads.emplace_back([] { SendRaceResults(); });
    for (auto& thread : threads)
        thread.join();
    const int connectionsBefore = m_Service.ConnectionCount();
    EXPECT_EQ(connectionsBefore, VantorDll::ProxyManager::cSlotCount);
    // A 33rd thread succeeds, but its proxy is not kept: each call connects afresh.
    std::thread([] {
        EXPECT_EQ(SendRaceResults().Code, 0);
        EXPECT_EQ(SendRaceResults().Code, 0);
    }).join();
    EXPECT_EQ(m_Service.ConnectionCount(), connectionsBefore + 2);
}

TEST_F(ClientTest, NullTraceFunctionsSilenceTheTrace)
{
    DllSetTraceFunctions(nullptr, nullptr);
    EXPECT_EQ(SendRaceResults().Code, 0);
    EXPECT_TRUE(TraceLog::BeginEnd().empty());
}
