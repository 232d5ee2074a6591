// Outcomes of the service calls: replies, faults, HTTP errors, time-outs with retries, resets and the
// per-thread connections.
#include "ClientTestSupport.h"

#include <thread>

namespace {
using Action = TestService::Action;

// Stands for the operations that are tried again after a time-out. Tests that want to prove that
// some failure is not retried use this call, since with SendRaceResults the absence of a retry
// would prove nothing.
VantorDll::Response SendConfigureMeeting()
{
    VantorDll::ConfigureMeetingRequest request;
    SetText(request.Token, "T0K3N");
    VantorDll::Response response;
    DllConfigureMeeting(&request, &response);
    return response;
}

// Stands for the operations that give up at the first time-out. The request is left at its
// defaults, because these tests look at what comes back.
VantorDll::Response SendRaceResults()
{
    VantorDll::SetRaceResultsRequest request;
    VantorDll::Response response;
    DllSetRaceResults(&request, &response);
    return response;
}

// Compares the fixed start of a Detail text and leaves the rest open. A text shorter than length
// comes back whole, so the comparison then fails without reading past the end.
std::string Prefix(const char* text, size_t length)
{
    return std::string(text).substr(0, length);
}
} // namespace

TEST_F(ClientTest, ReplyCodesAndMessagesReachTheRecord)
{
    // The six names map to 0 to 5. A number is accepted in place of a name, and white space around
    // a name is ignored. When the service itself gives the message, Detail repeats it, with the
    // escaped ampersand already decoded.
    const struct
    {
        const char* code;
        int expected;
    } cases[] = {{"Success", 0},
                 {"InvalidToken", 1},
                 {"ExpiredToken", 2},
                 {"InvalidParameter", 3},
                 {"Error", 4},
                 {"Exception", 5},
                 {"1", 1},
                 {"\n  Error \t", 4}};
    for (const auto& c : cases) {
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
    // The message comes before the code here, and elements that the reader does not know stand
    // before and after them. Neither the order nor the extras may disturb the two values.
    const std::string body = "<SetRaceResultsResponse xmlns=\"http://tempuri.org/\"><SetRaceResultsResult "
                             "xmlns:a=\"http://schemas.datacontract.org/2004/07/VantorWriter\"><a:Extra>x</a:Extra>"
                             "<a:ErrorMessage>late</a:ErrorMessage><a:Code>ExpiredToken</a:Code><a:More/>"
                             "</SetRaceResultsResult></SetRaceResultsResponse>";
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 200 OK", TestService::SoapEnvelope(body))});
    VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(response.Code, 2);
    EXPECT_STREQ(response.Message, "late");

    // An empty result element still counts as a reply: the code falls back to 0, which is success.
    // A reply without the result element itself is a failure, as a later test shows.
    const std::string noCode = "<SetRaceResultsResponse xmlns=\"http://tempuri.org/\"><SetRaceResultsResult/>"
                               "</SetRaceResultsResponse>";
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 200 OK", TestService::SoapEnvelope(noCode))});
    response = SendRaceResults();
    EXPECT_EQ(response.Code, 0);
    EXPECT_STREQ(response.Message, "");
}

TEST_F(ClientTest, UnreadableRepliesGiveTheFaultStringAsMessage)
{
    // Differs from a readable reply in the namespace of the envelope, which is that of SOAP 1.2.
    const std::string soap12 = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">"
                               "<s:Body><SetRaceResultsResponse xmlns=\"http://tempuri.org/\"><SetRaceResultsResult/>"
                               "</SetRaceResultsResponse></s:Body></s:Envelope>";
    // Expected for 6 and -1, the numbers just outside the valid range of 0 to 5, and for a name in
    // the wrong case.
    const char* const invalidCode = "Validation constraint violation: invalid value in element 'a:Code'";
    const struct
    {
        const char* name;
        std::string reply;
        const char* faultString; // gSOAP's
    } cases[] = {
        {"Code 6", TestService::SoapResponse("SetRaceResults", "6", ""), invalidCode},
        {"Code -1", TestService::SoapResponse("SetRaceResults", "-1", ""), invalidCode},
        {"Code success", TestService::SoapResponse("SetRaceResults", "success", ""), invalidCode},
        {"empty Code", TestService::SoapResponse("SetRaceResults", "", ""),
         "Validation constraint violation: empty value provided where a value is required in element 'a:Code'"},
        {"HTTP 500 without SOAP",
         TestService::HttpResponse("HTTP/1.1 500 Internal Server Error", "<html>Server Error</html>", "text/html"),
         "Error 500: HTTP 500 Internal Server Error"},
        {"SOAP 1.2 envelope", TestService::HttpResponse("HTTP/1.1 200 OK", soap12),
         "Validation constraint violation: tag name or namespace mismatch in element 's:Envelope'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Service.Push({Action::Reply, c.reply});
        const VantorDll::Response response = SendRaceResults();
        // Failures found on this side also give 4, the code of the service's own "Error"; the
        // message and Detail tell them apart.
        EXPECT_EQ(response.Code, 4);
        EXPECT_STREQ(response.Message, c.faultString);
        // The fault printout in Detail quotes the same text.
        EXPECT_EQ(Prefix(response.Detail, 12), "SOAP Error:\n");
        EXPECT_NE(std::string(response.Detail).find("\"" + std::string(c.faultString) + "\""), std::string::npos);
    }
}

TEST_F(ClientTest, NestingBeyondTheLimitFails)
{
    // Envelope, Body, the reply element and the result element are four levels; the rest is unknown elements,
    // which gSOAP keeps as literal XML (the first) or skips (the others) without counting their depth.
    const auto nested = [](const char* operation, int totalDepth, const std::string& before) {
        std::string open, close;
        // Counting starts at the four levels already there: a depth of 10000 adds 9996 elements,
        // and 10001 adds 9997. All of them share one name, so the closing tags need no reversed
        // order.
        for (int i = 4; i < totalDepth; ++i) {
            open += "<a:X>";
            close += "</a:X>";
        }
        return TestService::SoapResponse(operation, "InvalidToken", "deep", before + open + close);
    };
    // The same reply with its body sent in chunks of 1000 bytes.
    const auto chunked = [](const std::string& response) {
        // The body starts after the blank line that ends the headers; the 4 skips the two line
        // breaks found.
        const std::string body = response.substr(response.find("\r\n\r\n") + 4);
        std::string chunks;
        // Each chunk is led by its length in hexadecimal, so 1000 bytes are announced as 3e8. The
        // last piece may be shorter, because substr stops at the end of the body.
        for (size_t at = 0; at < body.size(); at += 1000) {
            const std::string piece = body.substr(at, 1000);
            char size[16];
            snprintf(size, sizeof size, "%zx\r\n", piece.size());
            chunks += size + piece + "\r\n";
        }
        // These headers replace the original ones, since a chunked body carries no Content-Length.
        // The chunk of length 0 marks its end.
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n" +
               chunks + "0\r\n\r\n";
    };
    // The operation named in each reply has to match the call that receives it below:
    // SetRaceResults for the reply at the limit, ConfigureMeeting for the one beyond it.
    const struct
    {
        const char* name;
        std::string atLimit;
        std::string beyond;
    } cases[] = {
        {"kept as literal XML", nested("SetRaceResults", 10000, ""), nested("ConfigureMeeting", 10001, "")},
        {"skipped", nested("SetRaceResults", 10000, "<a:First/>"), nested("ConfigureMeeting", 10001, "<a:First/>")},
        {"chunked", chunked(nested("SetRaceResults", 10000, "")), chunked(nested("ConfigureMeeting", 10001, ""))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Service.Push({Action::Reply, c.atLimit});
        VantorDll::Response response = SendRaceResults();
        EXPECT_EQ(response.Code, 1);
        EXPECT_STREQ(response.Message, "deep");

        // A failure of its own, not a time-out: an operation that retries time-outs does not retry it.
        m_Service.Push({Action::Reply, c.beyond});
        response = SendConfigureMeeting();
        EXPECT_EQ(response.Code, 4);
        EXPECT_STREQ(response.Message, "Maximum XML nesting depth level exceeded: increase maxlevel");
    }
    // Covers all the rounds together: a retry in any of them would have left a wait in the list.
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

// After a failed call, part of the reply may still be unread on the connection, and the next call
// could take it for its own answer. The megabyte of text is the plainest case of that.
TEST_F(ClientTest, FailedCallClosesTheConnectionAndTheNextCallConnectsAgain)
{
    const struct
    {
        const char* name;
        std::string reply;
    } cases[] = {
        {"large body that is not XML",
         TestService::HttpResponse("HTTP/1.1 200 OK", std::string(1 << 20, 'x'), "text/plain")},
        {"unreadable Code", TestService::SoapResponse("SetRaceResults", "6", "")},
        {"SOAP fault", TestService::SoapFault("s:Client", "Meeting code unknown")},
        {"HTTP error", TestService::HttpResponse("HTTP/1.1 503 Service Unavailable", "busy", "text/plain")},
        {"no result element",
         TestService::HttpResponse(
             "HTTP/1.1 200 OK", TestService::SoapEnvelope("<SetRaceResultsResponse xmlns=\"http://tempuri.org/\"/>"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SendRaceResults().Code, 0); // the thread's connection is open
        // Taken after the opening call, so that requests[before] is the failing call and
        // requests[before + 1] the one after it. Their connection numbers have to differ.
        const size_t before = m_Service.Requests().size();
        m_Service.Push({Action::Reply, c.reply});
        EXPECT_EQ(SendRaceResults().Code, 4);
        // InvalidToken gives code 1, which neither a default success (0) nor a repeated failure
        // (4) could be mistaken for.
        m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", "InvalidToken", "fresh")});
        const VantorDll::Response response = SendRaceResults();
        EXPECT_EQ(response.Code, 1);
        EXPECT_STREQ(response.Message, "fresh");
        const auto requests = m_Service.Requests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_NE(requests[before + 1].connection, requests[before].connection);
    }
}

// The XML is well formed and gSOAP reports no error, hence RetVal 0 and ErrNum 0. The failure is
// the client library's own finding, so it has a text of its own and no fault string to quote.
TEST_F(ClientTest, ReplyWithoutResultElementFailsWithoutFaultText)
{
    m_Service.Push(
        {Action::Reply,
         TestService::HttpResponse(
             "HTTP/1.1 200 OK", TestService::SoapEnvelope("<SetRaceResultsResponse xmlns=\"http://tempuri.org/\"/>"))});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message, "Unknown error (no error code)");
    EXPECT_STREQ(response.Detail, "SOAP Error:\nRetVal: 0, ErrNum: 0.\n");
}

// 12 is gSOAP's code for a received SOAP fault. The compared start is 35 characters long and ends
// with the line feed after ErrNum; the printout of the fault follows and is searched for the text
// alone.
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

// RetVal carries the HTTP status itself. The calls use the operation that retries time-outs, so
// the empty list of waits at the end shows that neither 404 nor 503 is treated as one.
TEST_F(ClientTest, HttpErrorEndsTheCallWithItsStatus)
{
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 404 Not Found", "no such page", "text/plain")});
    VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    // With a body, the status line is the fault string and the body its detail.
    EXPECT_STREQ(response.Message, "HTTP/1.1 404 Not Found");
    EXPECT_STREQ(response.Detail, "SOAP Error:\nRetVal: 404, ErrNum: 0.\nError 404 fault detected [no subcode]\n"
                                  "\"HTTP/1.1 404 Not Found\"\nDetail: no such page\n");

    m_Service.Push(
        {Action::Reply, TestService::HttpResponse("HTTP/1.1 503 Service Unavailable", "busy", "text/plain")});
    response = SendConfigureMeeting();
    EXPECT_STREQ(response.Message, "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(Prefix(response.Detail, 36), "SOAP Error:\nRetVal: 503, ErrNum: 0.\n");

    // Without a body there is no status line in the message, just the general text.
    m_Service.Push({Action::Reply, TestService::HttpResponse("HTTP/1.1 503 Service Unavailable", "", "")});
    response = SendConfigureMeeting();
    EXPECT_STREQ(response.Message, "HTTP Error");
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

// The waits double from 1000 to 8000 ms and lie between the attempts: five attempts have four
// waits, and after the fifth the call gives up. The waits are recorded and not slept, so the test
// takes about five receive time-outs of 100 ms.
TEST_F(ClientTest, TimeoutOfRetriedOperationIsTriedFiveTimes)
{
    Configure(500, 500, 100);
    // Exactly one silence for each attempt. A sixth attempt would find nothing queued, get a
    // normal answer and turn the expected code 4 into 0.
    for (int i = 0; i < 5; ++i)
        m_Service.Push({Action::Silent, "", 0});
    const VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    EXPECT_STREQ(response.Message,
                 "Timeout connecting to server. May indicate a poor internet connection or firewall issue.");
    // The comparison stops right after ErrNum 0. With the same RetVal of -1, ErrNum is what
    // separates a time-out from a reset connection.
    EXPECT_EQ(Prefix(response.Detail, 33), "SOAP Error:\nRetVal: -1, ErrNum: 0");
    EXPECT_EQ(m_Service.Requests().size(), 5u);
    EXPECT_EQ(TraceLog::Sleeps(), (std::vector<int>{1000, 2000, 4000, 8000}));
    const std::vector<std::string> expectedDetail = {
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 1000ms.", "VantorDll::SoapRetry - Retrying",
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 2000ms.", "VantorDll::SoapRetry - Retrying",
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 4000ms.", "VantorDll::SoapRetry - Retrying",
        "VantorDll::SoapRetry - Failed with RetVal -1, ErrNum 0. Sleeping 8000ms.", "VantorDll::SoapRetry - Retrying"};
    // The lists hold both the order and the number of texts. The Begin and End lines appear once
    // for the whole call, not once for each attempt.
    EXPECT_EQ(TraceLog::Detail(), expectedDetail);
    EXPECT_EQ(TraceLog::BeginEnd(), (std::vector<std::string>{"VantorDll::DllConfigureMeeting - Begin",
                                                              "VantorDll::DllConfigureMeeting - End"}));
}

// The first attempt meets silence and the second gets the reply, so the single wait is the first
// step of 1000 ms and the earlier time-out leaves no trace in the result.
TEST_F(ClientTest, RetrySucceedsWhenTheServiceAnswersAgain)
{
    Configure(500, 500, 100);
    m_Service.Push({Action::Silent, "", 0});
    m_Service.Push({Action::Reply, TestService::SoapResponse("ConfigureMeeting", "Success", "")});
    EXPECT_EQ(SendConfigureMeeting().Code, 0);
    EXPECT_EQ(TraceLog::Sleeps(), (std::vector<int>{1000}));
}

// The message is the same as after five attempts, so the proof lies in the single request and in
// the missing retry lines of the detail trace.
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

// The reply is held back for 200 ms, well inside the 1000 ms allowed. With the 100 ms of the
// time-out tests this call would fail.
TEST_F(ClientTest, DelayedReplyWithinTheReceiveTimeoutSucceeds)
{
    Configure(500, 500, 1000);
    m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", "Success", ""), 200});
    EXPECT_EQ(SendRaceResults().Code, 0);
}

// 104 is ECONNRESET on Linux. RetVal is -1 as for a time-out, so the error number decides both the
// message and that there is no second attempt, even for an operation that retries.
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

// An orderly close before any answer gives the time-out text, unlike a reset, which is reported as
// a closed connection.
TEST_F(ClientTest, ClosedConnectionWithoutAnswerCountsAsTimeout)
{
    m_Service.Push({Action::Close, "", 0});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_STREQ(response.Message,
                 "Timeout connecting to server. May indicate a poor internet connection or firewall issue.");
}

// The top-level domain .invalid is reserved and does not resolve. DllConfigure is enough without
// clearing the proxies, because this thread has made no call since SetUp and so has no proxy yet.
// RetVal 28 is gSOAP's TCP error; the error number after it is left open.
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
    // A service is started just to learn a port and is gone at the end of the block, so nothing
    // listens there when the call is made.
    int port;
    {
        TestService closed;
        port = closed.Port();
    }
    const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/x";
    DllConfigure(endpoint.c_str(), 500, 500, 500);
    const VantorDll::Response response = SendConfigureMeeting();
    EXPECT_EQ(response.Code, 4);
    // The wording is left open; what counts is that some text is given and that a refused
    // connection is not taken for a time-out.
    EXPECT_STRNE(response.Message, "");
    EXPECT_STRNE(response.Message,
                 "Timeout connecting to server. May indicate a poor internet connection or firewall issue.");
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

// The four endpoints are an empty text, one without a scheme and two without a host. Each is
// turned down without a request reaching the service and without a retry.
TEST_F(ClientTest, UnusableEndpointIsRefusedBeforeAnyCall)
{
    for (const char* endpoint : {"", "writer140/Vantor.Writer.Service.svc", "http://", "http:///path"}) {
        SCOPED_TRACE(endpoint);
        // Needed in each round: a proxy left over from the round before would keep its own
        // endpoint, and the new one would go untested.
        VantorDll::GetProxyManager().Clear();
        DllConfigure(endpoint, 500, 500, 500);
        const VantorDll::Response response = SendConfigureMeeting();
        EXPECT_EQ(response.Code, 4);
        EXPECT_STREQ(response.Message, "Invalid service URL");
    }
    EXPECT_TRUE(m_Service.Requests().empty());
    EXPECT_TRUE(TraceLog::Sleeps().empty());
}

// A token of 300 characters is cut to 255. After that, a reply with InvalidToken brings a new
// token that must not replace the old one, and a reset connection must leave the meeting code as
// it was. The same record is reused on purpose, so that an overwritten value would show.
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
    m_Service.Push(
        {Action::Reply, TestService::SoapResponse("Authenticate", "InvalidToken", "no", "<a:Token>new</a:Token>")});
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
    m_Service.Push({Action::Reply,
                    TestService::SoapResponse("CreateMeeting", "Success", "", "<a:MeetingCode>M-9</a:MeetingCode>")});
    DllCreateMeeting(&create, &createResponse);
    EXPECT_STREQ(createResponse.MeetingCode, "M-9");
}

// 3000 characters are cut to 2048 in Message and in Detail alike.
TEST_F(ClientTest, LongServiceMessageIsCutToTheField)
{
    m_Service.Push({Action::Reply, TestService::SoapResponse("SetRaceResults", "Error", std::string(3000, 'm'))});
    const VantorDll::Response response = SendRaceResults();
    EXPECT_EQ(std::string(response.Message), std::string(2048, 'm'));
    EXPECT_EQ(std::string(response.Detail), std::string(2048, 'm'));
}

// The first three calls mix two operations and still share one connection, so the connection
// belongs to the thread and not to the operation.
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
    // The delayed reply must go to the other thread. Waiting for the fourth request makes sure
    // that its call has arrived before this thread sends the fifth; otherwise either thread could
    // take the reply, and the order of requests[3] and requests[4] would be open.
    std::thread other([] { SendRaceResults(); });
    EXPECT_TRUE(m_Service.WaitForRequests(4, 5000));
    SendRaceResults();
    other.join();
    requests = m_Service.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_NE(requests[3].connection, requests[4].connection);
    EXPECT_EQ(m_Service.ConnectionCount(), 2);
}

// Unlike the fixture's Configure, DllConfigure leaves existing proxies in place. The first service
// therefore gets both calls of this thread, and the second gets the one from the new thread, whose
// proxy is made after the change.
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

// SetUp emptied the table and this thread makes no call, so every slot is free for the new
// threads. Their slots stay taken after they end, which is why the thread that follows finds none.
// Its two calls add two connections, where a kept proxy would add one.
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

// Removing the trace functions must not disturb the call itself. SetUp had installed the recorders
// and emptied the lists, so any text in them would come from this call.
TEST_F(ClientTest, NullTraceFunctionsSilenceTheTrace)
{
    DllSetTraceFunctions(nullptr, nullptr);
    EXPECT_EQ(SendRaceResults().Code, 0);
    EXPECT_TRUE(TraceLog::BeginEnd().empty());
}
