// The eleven exports: each request export turns one request record into one SOAP call and its outcome into the
// result record. Nothing of either record is kept.
#include "VantorWriterClient.h"

#include "DateConversion.h"
#include "ProxyManager.h"
#include "RecordText.h"

#include <exception>
#include <string>

// C linkage keeps the exported names unmangled, and the visibility attribute exports them even
// when the library is built with hidden symbols.
#define VANTOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace VantorDll {
namespace {
namespace vs = VantorSoap;

// One export's run: begin trace, the thread's proxy, and at the end the context freed (connection kept) and the
// end trace.
class ExportCall
{
public:
    // If anything here throws, the destructor does not run: no end trace is written, and Guarded's
    // outer handler fills the record.
    explicit ExportCall(const char* exportName) : m_Name(exportName)
    {
        TraceBeginEnd(("VantorDll::" + m_Name + " - Begin").c_str());
        m_pProxy = GetProxyManager().GetProxy(m_Owned);
    }
    // Runs on normal return and during unwinding alike, so a proxy taken from the manager is
    // tidied up on both paths.
    ~ExportCall()
    {
        // Frees everything the context manages: the request objects made with soap_new_ and the
        // decoded reply. Whatever the caller needs must therefore be in the result record by now,
        // which is why the bodies call SetResponse and copy their extra fields before they return.
        m_pProxy->destroy();
        // A proxy in the manager's table stays there for this thread's next call; one the table
        // could not take would leak if it were not deleted here.
        if (m_Owned)
            delete m_pProxy;
        TraceBeginEnd(("VantorDll::" + m_Name + " - End").c_str());
    }
    // A copy would free the context twice and, with an owned proxy, delete it twice.
    ExportCall(const ExportCall&) = delete;
    ExportCall& operator=(const ExportCall&) = delete;

    ResultsWriterProxyWrapper& Proxy() { return *m_pProxy; }
    soap* Context() { return m_pProxy->soap; }

    // Runs the operation once, or by the retry rule; an unusable endpoint fails before anything is sent.
    template <typename Operation> int Invoke(Operation operation, bool retried)
    {
        // CheckEndpoint has already put the fault into the context, so the returned code goes
        // through SetResponse like that of a failed call.
        if (!m_pProxy->CheckEndpoint())
            return m_pProxy->soap->error;
        // The depth check sits inside the attempt, so SoapRetry sees its verdict. A too deeply
        // nested reply that gSOAP reports as an end of file becomes SOAP_LEVEL here and is not
        // retried as a time-out.
        auto attempt = [&] { return m_pProxy->CheckDepth(operation()); };
        // At most five attempts, with 1 + 2 + 4 + 8 = 15 seconds of waiting between them, on top
        // of the time each attempt itself takes. The calling thread is blocked throughout.
        if (retried)
            return SoapRetry(*m_pProxy, attempt);
        return attempt();
    }

    // No exception may leave an export: one that escapes the call still becomes a failed result.
    void Fail(Response& record, const char* what)
    {
        record.Code = Error;
        CopyToField(record.Message, "Unknown error (no error code)");
        CopyToField(record.Detail, what);
        // The exception may have struck halfway through a message; a kept connection would hand
        // the remainder to this thread's next call.
        m_pProxy->CloseConnection();
    }

private:
    // Kept as a copy because the destructor needs it for the end trace.
    std::string m_Name;
    ResultsWriterProxyWrapper* m_pProxy = nullptr;
    // True when the proxy is not in the manager's table and this object must delete it.
    bool m_Owned = false;
};

// For example, the byte 0xFF becomes -1 and not 255. No range check is made, so the service has to
// judge unknown values.
template <typename Enum> Enum ToEnum(int8_t value)
{
    // Widened with its sign; a value without a name goes out as its number.
    return static_cast<Enum>(static_cast<int>(value));
}

// Shared by DllConfigureLiveRace and DllSetRaceResults, so both describe a race in the same way.
// The returned tree belongs to the context: callers must not delete it, and it is gone once the
// ExportCall ends.
vs::VntCls__RaceConfig* BuildRaceConfig(soap* ctx, const RaceConfig& source)
{
    auto* config = vs::soap_new_VntCls__RaceConfig(ctx);
    config->MeetingSegment = ToEnum<vs::ns3__EMeetingSegmentType>(source.MeetingSegment);
    config->RoundNumber = source.RoundNumber;
    config->RaceNumber = source.RaceNumber;
    config->RaceTitle = FieldText(source.RaceTitle);
    config->Duration = source.Duration;
    config->BestNLapCount = source.BestNLapCount;
    config->ConsecNLapCount = source.ConsecNLapCount;
    // Created even when there are no slots, so that zero entries give an empty list and not a null
    // pointer; the push_back below relies on it.
    config->RaceSlots = vs::soap_new_VntCls__ArrayOfRaceSlot(ctx);
    for (int32_t i = 0; i < source.RaceSlots.GetSize(); ++i) {
        auto* slot = vs::soap_new_VntCls__RaceSlot(ctx);
        slot->ArchiveNumber = source.RaceSlots[i].ArchiveNumber;
        slot->CarNumber = source.RaceSlots[i].CarNumber;
        config->RaceSlots->RaceSlot.push_back(slot);
    }
    return config;
}

// Fills an existing object instead of allocating one, because the live results pass their derived
// entry here for the common part and then add their own fields. The lap list is allocated from
// ctx, which must be the context that sends the request.
void BuildDriverRaceResult(soap* ctx, const DriverRaceResult& source, vs::VntCls__DriverRaceResult& target)
{
    target.ArchiveNumber = source.ArchiveNumber;
    target.Position = source.Position;
    target.LapCount = source.LapCount;
    target.ElapsedTime = source.ElapsedTime;
    target.AverageLapTime = source.AverageLapTime;
    target.BestLapTime = source.BestLapTime;
    target.BestNLapTime = source.BestNLapTime;
    target.ConsecNLaptime = source.ConsecNLaptime;
    target.TimeToCarAhead = source.TimeToCarAhead;
    target.LapsToCarAhead = source.LapsToCarAhead;
    target.ImprovementState = ToEnum<vs::ns3__EImprovementState>(source.ImprovementState);
    // Set for each driver, also one without laps; the times keep the order of the source.
    target.LapTimes = vs::soap_new_VntArr__ArrayOfdouble(ctx);
    for (int32_t i = 0; i < source.LapTimes.GetSize(); ++i)
        target.LapTimes->double_.push_back(source.LapTimes[i]);
}

// Runs one request export; no exception leaves it.
template <typename Body> void Guarded(const char* name, Response& record, Body body)
{
    // Two levels are needed. The inner handler still has the ExportCall, so it can report the
    // exception's text and close the connection. The outer one covers a failure to build the
    // ExportCall and exceptions not derived from std::exception; by then the call object is gone
    // and only the record can be written.
    try {
        ExportCall call(name);
        try {
            body(call);
        } catch (const std::exception& e) {
            // The ExportCall is destroyed after this, so the end trace follows the failure and the
            // context is still freed.
            call.Fail(record, e.what());
        }
    } catch (...) {
        record.Code = Error;
        CopyToField(record.Message, "Unknown error (no error code)");
        CopyToField(record.Detail, "");
    }
}

} // namespace
} // namespace VantorDll

using namespace VantorDll;
namespace vs = VantorSoap;

// Takes effect for proxies made afterwards, so it has to come before a thread's first request.
// Until it is called the endpoint is empty and CheckEndpoint refuses the requests. Time-outs are
// in milliseconds: 5000 reaches gSOAP as -5000000, its notation for microseconds.
VANTOR_EXPORT void DllConfigure(const char* endpointUrl, int32_t connectTimeoutMs, int32_t sendTimeoutMs,
                                int32_t receiveTimeoutMs)
{
    GetProxyManager().Configure(endpointUrl, connectTimeoutMs, sendTimeoutMs, receiveTimeoutMs);
}

// The callbacks apply to the whole process and run on the thread that makes the call. A null
// pointer switches that trace off. The text passed to them lives only until the callback returns,
// so a receiver that keeps it must copy it.
VANTOR_EXPORT void DllSetTraceFunctions(VantorTraceFunction beginEndTrace, VantorTraceFunction detailTrace)
{
    SetTraceFunctions(beginEndTrace, detailTrace);
}

// The same conversion that the two meeting exports apply to their date. Zero is ambiguous:
// unreadable text gives 0, and so does "01/01/1970" when the zone is UTC, while "02/01/1970" gives
// 86400 there.
VANTOR_EXPORT int64_t DllDateStringToDateTime(const char* dateText)
{
    return DateStringToDateTime(dateText);
}

// Shows the pattern of the request exports: fill a body, wrap it in the operation's element,
// invoke, let SetResponse fill the common part of the record, then copy what is special to this
// operation.
VANTOR_EXPORT void DllAuthenticate(const AuthenticateRequest* request, AuthenticateResponse* response)
{
    Guarded("DllAuthenticate", *response, [&](ExportCall& call) {
        vs::VntCls__AuthenticateRequest body;
        // Sets the members to their defaults and ties the object to the context, so it must come
        // before the fields are filled.
        body.soap_default(call.Context());
        body.ZorvelVersion = FieldText(request->ZorvelVersion);
        vs::_VntSoap__Authenticate in;
        in.soap_default(call.Context());
        // The wrapper only points to the body; both live on this lambda's stack and so outlast the
        // call.
        in.request = &body;
        vs::_VntSoap__AuthenticateResponse out;
        const int result = call.Invoke([&] { return call.Proxy().Authenticate(&in, out); }, false);
        call.Proxy().SetResponse(result, out.AuthenticateResult, *response);
        // Success also guarantees that the result pointer is not null, because SetResponse turns a
        // missing result into Error. On failure Token is not touched and keeps what the caller had
        // in it.
        if (response->Code == Success)
            CopyToField(response->Token, out.AuthenticateResult->Token);
    });
}

// Sent once only: after a time-out it is unknown whether the service has already acted, and a
// repeat might create a second meeting.
VANTOR_EXPORT void DllCreateMeeting(const CreateMeetingRequest* request, CreateMeetingResponse* response)
{
    Guarded("DllCreateMeeting", *response, [&](ExportCall& call) {
        vs::VntCls__CreateMeetingRequest body;
        body.soap_default(call.Context());
        body.Token = FieldText(request->Token);
        body.MeetingTitle = FieldText(request->MeetingTitle);
        // A date that cannot be read does not stop the call; it is sent as 0. The temporary string
        // lives until the conversion has returned.
        body.MeetingDate = DateStringToDateTime(FieldText(request->MeetingDate).c_str());
        vs::_VntSoap__CreateMeeting in;
        in.soap_default(call.Context());
        in.request = &body;
        vs::_VntSoap__CreateMeetingResponse out;
        const int result = call.Invoke([&] { return call.Proxy().CreateMeeting(&in, out); }, false);
        call.Proxy().SetResponse(result, out.CreateMeetingResult, *response);
        // As with the token, MeetingCode is written only on success.
        if (response->Code == Success)
            CopyToField(response->MeetingCode, out.CreateMeetingResult->MeetingCode);
    });
}

// The whole request is built once, before the first attempt, and a retry sends these same objects
// again. The three lists are copied in source order, and their numbers are passed on without being
// checked against each other.
VANTOR_EXPORT void DllConfigureMeeting(const ConfigureMeetingRequest* request, Response* response)
{
    Guarded("DllConfigureMeeting", *response, [&](ExportCall& call) {
        soap* ctx = call.Context();
        vs::VntCls__ConfigureMeetingRequest body;
        body.soap_default(ctx);
        body.Token = FieldText(request->Token);
        body.MeetingCode = FieldText(request->MeetingCode);
        body.MeetingTitle = FieldText(request->MeetingTitle);
        body.MeetingDate = DateStringToDateTime(FieldText(request->MeetingDate).c_str());
        // This list and the two below exist even when their source is empty; the loops then simply
        // add nothing.
        body.MeetingSegments = vs::soap_new_VntCls__ArrayOfMeetingSegment(ctx);
        for (int32_t i = 0; i < request->MeetingSegments.GetSize(); ++i) {
            const MeetingSegment& source = request->MeetingSegments[i];
            auto* segment = vs::soap_new_VntCls__MeetingSegment(ctx);
            segment->SegmentType = ToEnum<vs::ns3__EMeetingSegmentType>(source.SegmentType);
            segment->PlannedRoundCount = source.PlannedRoundCount;
            segment->PlannedRaceCount = source.PlannedRaceCount;
            body.MeetingSegments->MeetingSegment.push_back(segment);
        }
        body.CarClasses = vs::soap_new_VntCls__ArrayOfCarClass(ctx);
        for (int32_t i = 0; i < request->CarClasses.GetSize(); ++i) {
            auto* carClass = vs::soap_new_VntCls__CarClass(ctx);
            carClass->ClassNumber = request->CarClasses[i].ClassNumber;
            carClass->Name = FieldText(request->CarClasses[i].Name);
            body.CarClasses->CarClass.push_back(carClass);
        }
        body.Drivers = vs::soap_new_VntCls__ArrayOfDriver(ctx);
        for (int32_t i = 0; i < request->Drivers.GetSize(); ++i) {
            auto* driver = vs::soap_new_VntCls__Driver(ctx);
            driver->ArchiveNumber = request->Drivers[i].ArchiveNumber;
            // A ClassNumber that matches no entry of CarClasses is not noticed here.
            driver->ClassNumber = request->Drivers[i].ClassNumber;
            driver->Name = FieldText(request->Drivers[i].Name);
            body.Drivers->Driver.push_back(driver);
        }
        vs::_VntSoap__ConfigureMeeting in;
        in.soap_default(ctx);
        in.request = &body;
        vs::_VntSoap__ConfigureMeetingResponse out;
        // Retried on a time-out, so the service may receive the same configuration more than once.
        const int result = call.Invoke([&] { return call.Proxy().ConfigureMeeting(&in, out); }, true);
        call.Proxy().SetResponse(result, out.ConfigureMeetingResult, *response);
    });
}

VANTOR_EXPORT void DllConfigureLiveRace(const ConfigureLiveRaceRequest* request, Response* response)
{
    Guarded("DllConfigureLiveRace", *response, [&](ExportCall& call) {
        vs::VntCls__ConfigureLiveRaceRequest body;
        body.soap_default(call.Context());
        body.Token = FieldText(request->Token);
        body.MeetingCode = FieldText(request->MeetingCode);
        // The tree is allocated from the context, while the body that points to it is on the
        // stack; both remain valid over all attempts.
        body.RaceConfig = BuildRaceConfig(call.Context(), request->RaceConfig);
        vs::_VntSoap__ConfigureLiveRace in;
        in.soap_default(call.Context());
        in.request = &body;
        vs::_VntSoap__ConfigureLiveRaceResponse out;
        // Retried like DllConfigureMeeting, so this export can block for the 15 seconds of waits
        // plus five time-outs.
        const int result = call.Invoke([&] { return call.Proxy().ConfigureLiveRace(&in, out); }, true);
        call.Proxy().SetResponse(result, out.ConfigureLiveRaceResult, *response);
    });
}

// The request has no lists, so apart from the strings nothing is allocated for it.
VANTOR_EXPORT void DllSetLiveRaceState(const SetLiveRaceStateRequest* request, Response* response)
{
    Guarded("DllSetLiveRaceState", *response, [&](ExportCall& call) {
        vs::VntCls__SetLiveRaceStateRequest body;
        body.soap_default(call.Context());
        body.Token = FieldText(request->Token);
        body.MeetingCode = FieldText(request->MeetingCode);
        body.MeetingSegment = ToEnum<vs::ns3__EMeetingSegmentType>(request->MeetingSegment);
        body.RoundNumber = request->RoundNumber;
        body.RaceNumber = request->RaceNumber;
        body.RaceState = ToEnum<vs::ns3__ERaceState>(request->RaceState);
        body.ClockTime = request->ClockTime;
        vs::_VntSoap__SetLiveRaceState in;
        in.soap_default(call.Context());
        in.request = &body;
        vs::_VntSoap__SetLiveRaceStateResponse out;
        // A single attempt: a retry would send the same ClockTime again seconds after it was
        // taken.
        const int result = call.Invoke([&] { return call.Proxy().SetLiveRaceState(&in, out); }, false);
        call.Proxy().SetResponse(result, out.SetLiveRaceStateResult, *response);
    });
}

// Each entry is built in two steps, first the part shared with DllSetRaceResults and then the
// fields that only live results have.
VANTOR_EXPORT void DllSetLiveRaceResults(const SetLiveRaceResultsRequest* request, Response* response)
{
    Guarded("DllSetLiveRaceResults", *response, [&](ExportCall& call) {
        soap* ctx = call.Context();
        vs::VntCls__SetLiveRaceResultsRequest body;
        body.soap_default(ctx);
        body.Token = FieldText(request->Token);
        body.MeetingCode = FieldText(request->MeetingCode);
        body.MeetingSegment = ToEnum<vs::ns3__EMeetingSegmentType>(request->MeetingSegment);
        body.RoundNumber = request->RoundNumber;
        body.RaceNumber = request->RaceNumber;
        // Passed on as it is; the lap lists are copied whatever this flag says, so the caller must
        // keep the two consistent.
        body.LapTimesAreProvided = request->LapTimesAreProvided;
        body.DriverRaceResults = vs::soap_new_VntCls__ArrayOfDriverLiveRaceResult(ctx);
        for (int32_t i = 0; i < request->DriverRaceResults.GetSize(); ++i) {
            const DriverLiveRaceResult& source = request->DriverRaceResults[i];
            auto* entry = vs::soap_new_VntCls__DriverLiveRaceResult(ctx);
            // The derived entry is passed as its base, so this fills the common fields in place.
            BuildDriverRaceResult(ctx, source, *entry);
            entry->DriverState = ToEnum<vs::ns3__EDriverLiveRaceState>(source.DriverState);
            entry->LastLapTime = source.LastLapTime;
            entry->PredictedLaps = source.PredictedLaps;
            entry->PredictedTime = source.PredictedTime;
            body.DriverRaceResults->DriverLiveRaceResult.push_back(entry);
        }
        vs::_VntSoap__SetLiveRaceResults in;
        in.soap_default(ctx);
        in.request = &body;
        vs::_VntSoap__SetLiveRaceResultsResponse out;
        // Not retried: a time-out is reported to the caller at once, who can follow with newer
        // results.
        const int result = call.Invoke([&] { return call.Proxy().SetLiveRaceResults(&in, out); }, false);
        call.Proxy().SetResponse(result, out.SetLiveRaceResultsResult, *response);
    });
}

// Sends the race's configuration together with its results, so it does not depend on what an
// earlier DllConfigureLiveRace call sent from here.
VANTOR_EXPORT void DllSetRaceResults(const SetRaceResultsRequest* request, Response* response)
{
    Guarded("DllSetRaceResults", *response, [&](ExportCall& call) {
        soap* ctx = call.Context();
        vs::VntCls__SetRaceResultsRequest body;
        body.soap_default(ctx);
        body.Token = FieldText(request->Token);
        body.MeetingCode = FieldText(request->MeetingCode);
        body.RaceConfig = BuildRaceConfig(ctx, request->RaceConfig);
        body.DriverRaceResults = vs::soap_new_VntCls__ArrayOfDriverRaceResult(ctx);
        for (int32_t i = 0; i < request->DriverRaceResults.GetSize(); ++i) {
            auto* entry = vs::soap_new_VntCls__DriverRaceResult(ctx);
            BuildDriverRaceResult(ctx, request->DriverRaceResults[i], *entry);
            body.DriverRaceResults->DriverRaceResult.push_back(entry);
        }
        vs::_VntSoap__SetRaceResults in;
        in.soap_default(ctx);
        in.request = &body;
        vs::_VntSoap__SetRaceResultsResponse out;
        // One attempt only, unlike the configuration calls; after a time-out the decision to send
        // again is the caller's.
        const int result = call.Invoke([&] { return call.Proxy().SetRaceResults(&in, out); }, false);
        call.Proxy().SetResponse(result, out.SetRaceResultsResult, *response);
    });
}

// Builds a tree four levels deep: sections, their drivers, and each driver's cells, with the
// section's field descriptions beside the drivers. Every node comes from the context, so an
// exception halfway through leaks nothing: the ExportCall frees the part already built.
VANTOR_EXPORT void DllCreateListing(const CreateListingRequest* request, Response* response)
{
    Guarded("DllCreateListing", *response, [&](ExportCall& call) {
        soap* ctx = call.Context();
        vs::VntCls__CreateListingRequest body;
        body.soap_default(ctx);
        body.Token = FieldText(request->Token);
        body.MeetingCode = FieldText(request->MeetingCode);
        body.ListingType = ToEnum<vs::ns3__EListingType>(request->ListingType);
        body.OrderSubIndex = request->OrderSubIndex;
        body.Title = FieldText(request->Title);
        body.SubTitle = FieldText(request->SubTitle);
        body.Rules = FieldText(request->Rules);
        body.TieBreak = FieldText(request->TieBreak);
        body.Sections = vs::soap_new_VntCls__ArrayOfListingSection(ctx);
        for (int32_t i = 0; i < request->Sections.GetSize(); ++i) {
            const ListingSection& source = request->Sections[i];
            auto* section = vs::soap_new_VntCls__ListingSection(ctx);
            section->Title = FieldText(source.Title);
            section->SubTitle = FieldText(source.SubTitle);
            // Made anew for each section, so sections can differ in their fields.
            section->Fields = vs::soap_new_VntCls__ArrayOfListingSectionField(ctx);
            for (int32_t f = 0; f < source.Fields.GetSize(); ++f) {
                auto* field = vs::soap_new_VntCls__ListingSectionField(ctx);
                field->FieldType = ToEnum<vs::ns3__EFieldType>(source.Fields[f].FieldType);
                field->CustomTitle = FieldText(source.Fields[f].CustomTitle);
                section->Fields->ListingSectionField.push_back(field);
            }
            section->Drivers = vs::soap_new_VntCls__ArrayOfListingSectionDriver(ctx);
            for (int32_t d = 0; d < source.Drivers.GetSize(); ++d) {
                const ListingSectionDriver& row = source.Drivers[d];
                auto* driver = vs::soap_new_VntCls__ListingSectionDriver(ctx);
                driver->ArchiveNumber = row.ArchiveNumber;
                driver->Fields = vs::soap_new_VntCls__ArrayOfListingSectionDriverField(ctx);
                // The number of cells is not compared with the section's Fields; a row with fewer
                // or more goes out as it is. Source order is kept, so a cell's position is what
                // relates it to a field.
                for (int32_t c = 0; c < row.Fields.GetSize(); ++c) {
                    auto* cell = vs::soap_new_VntCls__ListingSectionDriverField(ctx);
                    cell->Value = FieldText(row.Fields[c].Value);
                    cell->FieldState = ToEnum<vs::ns3__EFieldState>(row.Fields[c].FieldState);
                    driver->Fields->ListingSectionDriverField.push_back(cell);
                }
                section->Drivers->ListingSectionDriver.push_back(driver);
            }
            body.Sections->ListingSection.push_back(section);
        }
        // Notes belong to the listing as a whole and not to a section.
        body.Notes = vs::soap_new_VntCls__ArrayOfListingNote(ctx);
        for (int32_t i = 0; i < request->Notes.GetSize(); ++i) {
            auto* note = vs::soap_new_VntCls__ListingNote(ctx);
            note->Title = FieldText(request->Notes[i].Title);
            note->Text = FieldText(request->Notes[i].Text);
            body.Notes->ListingNote.push_back(note);
        }
        vs::_VntSoap__CreateListing in;
        in.soap_default(ctx);
        in.request = &body;
        vs::_VntSoap__CreateListingResponse out;
        // The third of the retried operations; the tree above is reused unchanged for each
        // attempt.
        const int result = call.Invoke([&] { return call.Proxy().CreateListing(&in, out); }, true);
        // Copies the outcome out of the context before the ExportCall frees the reply.
        call.Proxy().SetResponse(result, out.CreateListingResult, *response);
    });
}
