// Each operation's request, byte for byte as the service receives it: the HTTP headers, the envelope with its
// namespace table, the body in schema order and the text encoding.
#include "ClientTestSupport.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace {
// A file that cannot be opened gives an empty string, which the test below turns into a failure of
// its own before it compares any bytes.
std::string ReadDataFile(const std::string& name)
{
    std::ifstream in(std::string(ZORVEL_TEST_DATA_DIR) + "/client/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    // The files end with one line feed for the editor's sake; the body has none.
    if (!content.empty() && content.back() == '\n')
        content.pop_back();
    return content;
}

// Shared by the ConfigureLiveRace and SetRaceResults cases, so a changed value here alters the
// expected body of both data files.
void FillRaceConfig(VantorDll::RaceConfig& config)
{
    config.MeetingSegment = 2;
    config.RoundNumber = 1;
    config.RaceNumber = 3;
    SetText(config.RaceTitle, "A Final");
    config.Duration = 300;
    config.BestNLapCount = 3;
    config.ConsecNLapCount = 5;
    config.RaceSlots.SetSize(2);
    config.RaceSlots[0].CarNumber = 1;
    config.RaceSlots[0].ArchiveNumber = 101;
    config.RaceSlots[1].CarNumber = 2;
    config.RaceSlots[1].ArchiveNumber = 102;
}

// Fills the values that live and final results have in common. DriverState, LastLapTime and the
// two predicted values are left alone; the live case sets them itself. The times agree with each
// other: laps of 24 and 21.5 add up to 45.5, and 45.5 / 2 = 22.75.
void FillResult(VantorDll::DriverRaceResult& result)
{
    result.ArchiveNumber = 101;
    result.Position = 1;
    result.LapCount = 2;
    result.ElapsedTime = 45.5;
    result.AverageLapTime = 22.75;
    result.BestLapTime = 21.5;
    // 44.1 and 0.1 have no exact binary form, so the expected body also pins how many digits a
    // time is written with. Values such as 45.5 and 22.75 are exact and would not show a change in
    // rounding.
    result.BestNLapTime = 44.1;
    result.ConsecNLaptime = 0.1;
    result.TimeToCarAhead = 0;
    result.LapsToCarAhead = 0;
    result.ImprovementState = 3;
    result.LapTimes.SetSize(2);
    result.LapTimes[0] = 24;
    result.LapTimes[1] = 21.5;
}

// The operation name serves three times: as the label of a failure, as the name of the expected
// body's file and as the end of the SOAPAction header.
struct OperationCase
{
    const char* operation;
    std::function<void()> send;
};

// Each entry builds its request from scratch inside its lambda, so no value carries over from one
// operation to the next. The responses are dropped, because the test looks at the bytes sent and
// not at the outcome.
std::vector<OperationCase> Operations()
{
    return {
        {"Authenticate",
         [] {
             VantorDll::AuthenticateRequest request;
             SetText(request.ZorvelVersion, "4.2.1");
             VantorDll::AuthenticateResponse response;
             DllAuthenticate(&request, &response);
         }},
        {"CreateMeeting",
         [] {
             VantorDll::CreateMeetingRequest request;
             SetText(request.Token, "T0K3N");
             SetText(request.MeetingTitle, "Club Round 3");
             SetText(request.MeetingDate, "25/12/2024");
             VantorDll::CreateMeetingResponse response;
             DllCreateMeeting(&request, &response);
         }},
        {"ConfigureMeeting",
         [] {
             VantorDll::ConfigureMeetingRequest request;
             SetText(request.Token, "T0K3N");
             SetText(request.MeetingCode, "M-77");
             SetText(request.MeetingTitle, "Club Round 3");
             // Text that is no day/month/year date, in contrast to the valid date of the
             // CreateMeeting case, so the data files pin what goes out for both.
             SetText(request.MeetingDate, "not a date");
             request.MeetingSegments.SetSize(2);
             // The three numbers fill the members in the order of their declaration. Reordering
             // the members would compile without complaint and send the values under other element
             // names.
             request.MeetingSegments[0] = {0, 2, 4};
             request.MeetingSegments[1] = {3, 1, 1};
             request.CarClasses.SetSize(1);
             request.CarClasses[0].ClassNumber = 1;
             SetText(request.CarClasses[0].Name, "Touring");
             request.Drivers.SetSize(2);
             request.Drivers[0].ArchiveNumber = 101;
             request.Drivers[0].ClassNumber = 1;
             // The text is held in single bytes, while the request is declared as utf-8: \xe9 (e
             // acute) and \xfc (u umlaut) each take two bytes there, C3 A9 and C3 BC. A hex escape
             // runs on for as long as hex digits follow, so a letter from a to f straight after
             // one would change the character.
             SetText(request.Drivers[0].Name, "Ren\xe9 M\xfcller");
             request.Drivers[1].ArchiveNumber = 102;
             request.Drivers[1].ClassNumber = 1;
             // Byte 92 tells two code pages apart: it is a right single quotation mark in
             // Windows-1252 but a control character in Latin-1.
             SetText(request.Drivers[1].Name, "O\x92Neil");
             VantorDll::Response response;
             DllConfigureMeeting(&request, &response);
         }},
        {"ConfigureLiveRace",
         [] {
             VantorDll::ConfigureLiveRaceRequest request;
             SetText(request.Token, "T0K3N");
             SetText(request.MeetingCode, "M-77");
             FillRaceConfig(request.RaceConfig);
             VantorDll::Response response;
             DllConfigureLiveRace(&request, &response);
         }},
        {"SetLiveRaceState",
         [] {
             VantorDll::SetLiveRaceStateRequest request;
             SetText(request.Token, "T0K3N");
             SetText(request.MeetingCode, "M-77");
             request.MeetingSegment = 1;
             request.RoundNumber = 2;
             request.RaceNumber = 4;
             request.RaceState = 2;
             request.ClockTime = 12.34;
             VantorDll::Response response;
             DllSetLiveRaceState(&request, &response);
         }},
        {"SetLiveRaceResults",
         [] {
             VantorDll::SetLiveRaceResultsRequest request;
             SetText(request.Token, "T0K3N");
             SetText(request.MeetingCode, "M-77");
             request.MeetingSegment = 0;
             request.RoundNumber = 1;
             request.RaceNumber = 2;
             request.LapTimesAreProvided = true;
             request.DriverRaceResults.SetSize(1);
             FillResult(request.DriverRaceResults[0]);
             request.DriverRaceResults[0].DriverState = 1;
             request.DriverRaceResults[0].LastLapTime = 21.5;
             request.DriverRaceResults[0].PredictedLaps = 14;
             request.DriverRaceResults[0].PredictedTime = 301.25;
             VantorDll::Response response;
             DllSetLiveRaceResults(&request, &response);
         }},
        {"SetRaceResults",
         [] {
             VantorDll::SetRaceResultsRequest request;
             SetText(request.Token, "T0K3N");
             SetText(request.MeetingCode, "M-77");
             FillRaceConfig(request.RaceConfig);
             request.DriverRaceResults.SetSize(2);
             FillResult(request.DriverRaceResults[0]);
             // The fields not set here keep the record's defaults, so the second result also pins
             // how unset numbers and an empty lap list go out.
             request.DriverRaceResults[1].ArchiveNumber = 102;
             request.DriverRaceResults[1].ImprovementState = 9; // no name: goes out as its number
             VantorDll::Response response;
             DllSetRaceResults(&request, &response);
         }},
        {"CreateListing",
         [] {
             VantorDll::CreateListingRequest request;
             SetText(request.Token, "T0K3N");
             SetText(request.MeetingCode, "M-77");
             request.ListingType = 9;
             request.OrderSubIndex = 5;
             // An ampersand and a less-than sign cannot stand as they are in XML text, so this
             // title goes through the escaping. The double quotes of the subtitle are legal there,
             // and the data file pins how they are written.
             SetText(request.Title, "Heats & <Finals>");
             SetText(request.SubTitle, "Round \"1\"");
             SetText(request.Rules, "Best 2 of 3\tcount");
             SetText(request.TieBreak, "");
             request.Sections.SetSize(1);
             SetText(request.Sections[0].Title, "Heat 1");
             request.Sections[0].Fields.SetSize(2);
             request.Sections[0].Fields[0].FieldType = 1;
             SetText(request.Sections[0].Fields[0].CustomTitle, "Pos");
             request.Sections[0].Fields[1].FieldType = 3;
             SetText(request.Sections[0].Fields[1].CustomTitle, "Driver");
             // Each nested array needs its size before it is indexed, because an index outside the
             // size throws.
             request.Sections[0].Drivers.SetSize(1);
             request.Sections[0].Drivers[0].ArchiveNumber = 101;
             request.Sections[0].Drivers[0].Fields.SetSize(2);
             SetText(request.Sections[0].Drivers[0].Fields[0].Value, "=1");
             request.Sections[0].Drivers[0].Fields[0].FieldState = 1;
             SetText(request.Sections[0].Drivers[0].Fields[1].Value, "Ren\xe9");
             request.Sections[0].Drivers[0].Fields[1].FieldState = 2;
             request.Notes.SetSize(1);
             SetText(request.Notes[0].Title, "Note");
             // An XML parser reads a bare carriage return and line feed as one line feed, so the
             // way the carriage return is written decides whether it reaches the service. The last
             // byte, 7f, is a control character that XML 1.0 allows.
             SetText(request.Notes[0].Text, "Line 1\r\nLine 2\x7f");
             VantorDll::Response response;
             DllCreateListing(&request, &response);
         }},
    };
}
} // namespace

TEST_F(ClientTest, EveryOperationSendsItsHeadersAndBodyExactly)
{
    for (const OperationCase& operation : Operations()) {
        SCOPED_TRACE(operation.operation);
        // The service keeps the requests of the whole loop, so each round checks that exactly one
        // was added and then looks at the last. Nothing is queued for the service here; it answers
        // such calls by itself.
        const size_t before = m_Service.Requests().size();
        operation.send();
        const auto requests = m_Service.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        const std::string expectedBody = ReadDataFile(std::string(operation.operation) + ".xml");
        // Stops at a missing or empty data file, which would otherwise show up as a confusing
        // difference in the bytes.
        ASSERT_FALSE(expectedBody.empty());
        // Content-Length counts the bytes of the expected body after its final line feed was taken
        // off, so ReadDataFile's trimming matters for the headers as well. The port differs
        // between runs and is taken from the service.
        const std::string expectedHeaders = "POST /writer140/Vantor.Writer.Service.svc HTTP/1.1\r\n"
                                            "Host: 127.0.0.1:" +
                                            std::to_string(m_Service.Port()) +
                                            "\r\n"
                                            "User-Agent: gSOAP/2.8\r\n"
                                            "Content-Type: text/xml; charset=utf-8\r\n"
                                            "Content-Length: " +
                                            std::to_string(expectedBody.size()) +
                                            "\r\n"
                                            "Connection: keep-alive\r\n"
                                            "SOAPAction: \"http://tempuri.org/IResultsWriter/" +
                                            operation.operation + "\"\r\n\r\n";
        EXPECT_EQ(requests.back().bytes, expectedHeaders + expectedBody);
    }
}
