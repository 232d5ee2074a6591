/*
 * Drives the timing hardware controller through a rig with a simulated decoder: choosing hardware,
 * claiming its port, holding the controller as a client, and cutting raw bytes into messages. A
 * client's normal path is SelectHardware, Connect, Start, Stop and Disconnect. Bytes given to
 * Deliver pass through the controller's framing to the decoder interface, and its hits reach the
 * callback handed to Connect while the controller is started. Refused calls are checked by their
 * exception code through CodeOf; rejected bytes throw nothing and are checked by counting event
 * log entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Debugging/AssertCheck.h"
#include "DecoderTestSupport.h"
#include "Foundation/KVTException.h"
#include "support/ControllerRig.h"
#include "support/Raised.h"

using decsim::SerialProtocol;

namespace {
constexpr uint8_t cRace = TimingHardwareControllerClient_Race;
constexpr uint8_t cPractice = TimingHardwareControllerClient_Practice;

// Thirty bytes for a seven-digit transponder, from the 0x01 start marker to the CR LF end, so it
// stays well under the 62 bytes this decoder's messages may have.
Bytes VostokPassing(int32_t transponder)
{
    return ToBytes("\x01@,1,0," + std::to_string(transponder) + ",10.00,0,10,1,\r\n");
}

// A Vostok passing of exactly `length` bytes, padded in the fields the decoder interface does not read.
Bytes VostokPassingOfLength(size_t length, int32_t transponder)
{
    // With a seven-digit transponder the fixed text takes 26 bytes, so the three paddings can
    // reach lengths from 29 to 68. A length of 62 needs 36 bytes of padding and is first met at
    // pad1 = 9, pad4 = 15 and decimals = 12.
    for (size_t pad1 = 1; pad1 <= 15; ++pad1)
        for (size_t pad4 = 1; pad4 <= 15; ++pad4)
            for (size_t decimals = 1; decimals <= 12; ++decimals) {
                std::string text = "\x01@,1," + std::string(pad1, '0') + "," + std::to_string(transponder) + ",10." +
                                   std::string(decimals, '0') + "," + std::string(pad4, '0') + ",10,1,\r\n";
                if (text.size() == length)
                    return ToBytes(text);
            }
    // No padding fits. The length test asserts both sizes first, so an empty message cannot pass
    // for a refused one.
    return {};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<int32_t> Transponders(HitLog& log)
{
    std::vector<int32_t> numbers;
    for (const Hit& hit : log.Hits())
        numbers.push_back(hit.transponder);
    return numbers;
}

// A started Vostok decoder on COM1: Vostok needs no answer to open its link.
struct StartedVostok : ControllerRig
{
    StartedVostok() : ControllerRig(SerialProtocol::Vostok)
    {
        controller->SelectHardware(eDecoderVostok, 1);
        controller->Connect(cRace, hits.Callback());
        controller->Start(cRace);
    }
    // The body runs before hits and the rig are destroyed, so the controller is disconnected while
    // the log behind its callback still exists. Asking for the state lets a test stop or
    // disconnect by itself first.
    ~StartedVostok()
    {
        if (controller->GetState() == TimingHardwareControllerState_Started)
            controller->Stop(cRace);
        // Stop leaves the controller Connected, so a started rig goes through both branches; an
        // else here would leave it connected.
        if (controller->GetState() == TimingHardwareControllerState_Connected)
            controller->Disconnect(cRace);
    }
    HitLog hits;
};
} // namespace

TEST(TimingHardwareController, SelectHardwareStoresTheChoiceAndOpensThePort)
{
    ControllerRig rig(SerialProtocol::Vostok);
    rig.controller->SelectHardware(eDecoderVostok, 1);
    EXPECT_EQ(eDecoderVostok, rig.settings.GetLapCounterType());
    EXPECT_EQ(1, rig.settings.GetLapCounterPort());
    EXPECT_EQ(eDecoderVostok, rig.controller->GetDecoderType());
    EXPECT_EQ(1, rig.controller->GetPortCode());
    EXPECT_EQ(1, rig.comm->GetReceivingPort());
    EXPECT_EQ(1, rig.registry.GetClaimCount());
    ASSERT_NE(nullptr, rig.controller->GetCurrentHardware());
    EXPECT_EQ(rig.comm.get(), rig.controller->GetCurrentHardware()->GetPort());

    // Choosing no decoder must give back both the open port and the claim in the registry.
    rig.controller->SelectHardware(eDecoderNone, 255);
    EXPECT_EQ(nullptr, rig.controller->GetCurrentHardware());
    EXPECT_EQ(0, rig.comm->GetReceivingPort());
    EXPECT_EQ(0, rig.comm->GetOpenCount(1));
    EXPECT_EQ(0, rig.registry.GetClaimCount());
}

TEST(TimingHardwareController, WrongPortForTheDecoderLeavesTheHardwareClosed)
{
    ControllerRig rig(SerialProtocol::Vostok);
    struct Case
    {
        uint8_t type, code, error;
    };
    // Code 0 gives error 44 for both decoder types tried with it; the network decoder is refused
    // with 62 on codes 1 and 6, the serial ones with 60 on code 5.
    for (Case c : {Case{eDecoderAmbRc3, 0, 44}, Case{eDecoderAmb20, 0, 44}, Case{eDecoderAmbRc3, 1, 62},
                   Case{eDecoderAmbRc3, 6, 62}, Case{eDecoderAmb20, 5, 60}, Case{eDecoderAmbRc, 5, 60}}) {
        // A working decoder is put in place before each case, so the checks below show that a
        // refused choice also closes and releases the previous hardware instead of restoring it.
        rig.controller->SelectHardware(eDecoderVostok, 1);
        EXPECT_EQ(c.error, CodeOf([&] { rig.controller->SelectHardware(c.type, c.code); }));
        EXPECT_EQ(nullptr, rig.controller->GetCurrentHardware());
        EXPECT_EQ(nullptr, rig.controller->GetCurrentPort());
        EXPECT_EQ(eDecoderNone, rig.controller->GetDecoderType());
        EXPECT_EQ(255, rig.controller->GetPortCode());
        EXPECT_EQ(0, rig.registry.GetClaimCount());
        EXPECT_EQ(0, rig.comm->GetOpenCount(1));
    }
}

TEST(TimingHardwareController, PortClashChangesNothing)
{
    ControllerRig rig(SerialProtocol::AmbRc);
    // The heat board's claim is entered straight into the registry. A count still at 1 after the
    // clash shows that the refused choice left no claim behind.
    rig.registry.Claim(eOwnerHeatBoard, 1, 1);
    EXPECT_THROW(rig.controller->SelectHardware(eDecoderAmbRc, 1), ResourceClashException);
    EXPECT_EQ(nullptr, rig.controller->GetCurrentHardware());
    EXPECT_EQ(1, rig.registry.GetClaimCount());
    // The 20-car decoder may share the heat board's port.
    EXPECT_NO_THROW(rig.controller->SelectHardware(eDecoderAmb20, 1));
    EXPECT_EQ(2, rig.registry.GetClaimCount());
}

TEST(TimingHardwareController, WithoutADecoderConnectRefusesAndReserveHoldsTheController)
{
    ControllerRig rig(SerialProtocol::Vostok);
    rig.settings.SetLapCounterType(eDecoderNone);
    HitLog hits;
    EXPECT_EQ(13, CodeOf([&] { rig.controller->Connect(cRace, hits.Callback()); }));
    EXPECT_TRUE(rig.controller->IsFree());
    // Reserve needs neither hardware nor a callback, so it succeeds where Connect has just failed
    // with 13. Until Release, another client and a change of hardware are both turned away with
    // 14.
    rig.controller->Reserve(cRace);
    EXPECT_FALSE(rig.controller->IsFree());
    EXPECT_EQ(14, CodeOf([&] { rig.controller->Reserve(cPractice); }));
    EXPECT_EQ(14, CodeOf([&] { rig.controller->SelectHardware(eDecoderVostok, 1); }));
    EXPECT_EQ(cRace, rig.controller->GetClient());
    rig.controller->Release(cRace);
    EXPECT_TRUE(rig.controller->IsFree());
    EXPECT_EQ(TimingHardwareControllerClient_None, rig.controller->GetClient());
}

TEST(TimingHardwareController, ConnectAppliesTheSettingsOnce)
{
    ControllerRig rig(SerialProtocol::Vostok);
    rig.settings.SetLapCounterType(eDecoderVostok);
    rig.settings.SetLapCounterPort(1);
    HitLog hits;
    // Nothing has called SelectHardware, so Connect itself has to open the decoder named in the
    // settings.
    rig.controller->Connect(cPractice, hits.Callback());
    EXPECT_EQ(eDecoderVostok, rig.controller->GetDecoderType());
    EXPECT_EQ(TimingHardwareControllerState_Connected, rig.controller->GetState());
    rig.controller->Disconnect(cPractice);
    EXPECT_TRUE(rig.controller->IsFree());
}

TEST(TimingHardwareController, ConnectReadsACopyOfTheSettingsWhileTheScreenWritesThem)
{
    // Under ThreadSanitizer a connect reading the live record races with the Settings screen;
    // enough runs that the overlap is seen every time.
    ControllerRig rig(SerialProtocol::Vostok);
    rig.controller->SelectHardware(eDecoderAmbRc3, cPortCodeTcpIp);
    // Earlier tests may have raised this count already, so it is compared before and after instead
    // of being expected to be zero.
    const int reportsBefore = GetAssertionReportCount();
    std::atomic<bool> racing{true};
    std::thread screen([&] {
        // The addresses differ in length, so a reader of the live string could catch it half
        // changed.
        for (int i = 0; racing; ++i)
            rig.settings.SetLapCounterIpAddress(i % 2 == 0 ? "127.0.53.9" : "127.0.0.1");
    });
    for (int run = 0; run < 300; ++run) {
        HitLog hits;
        rig.controller->Connect(cRace, hits.Callback());
        // Disconnect has to come before the end of the run, where the log that the callback writes
        // to goes out of scope.
        rig.controller->Disconnect(cRace);
    }
    racing = false;
    // The thread uses racing and rig.settings by reference, so it must have ended before they are
    // destroyed.
    screen.join();
    EXPECT_TRUE(rig.controller->IsFree());
    EXPECT_EQ(reportsBefore, GetAssertionReportCount());
}

TEST(TimingHardwareController, SecondClientIsRefusedAndTheFirstKeepsItsHits)
{
    StartedVostok rig;
    HitLog other;
    // Caught by hand instead of through CodeOf because the message text is checked along with the
    // code.
    try {
        rig.controller->Connect(cPractice, other.Callback());
        FAIL() << "a second client was let in";
    } catch (KVTException& e) {
        EXPECT_EQ(14, e.GetTypeCode());
        EXPECT_EQ("Timing hardware is already in use.", e.GetMessage());
    }
    EXPECT_EQ(14, CodeOf([&] { rig.controller->Reserve(TimingHardwareControllerClient_TestDialog); }));
    EXPECT_EQ(TimingHardwareControllerState_Started, rig.controller->GetState());
    // The refused Connect must not have replaced the callback: this hit still belongs to the first
    // client's log.
    rig.Deliver(VostokPassing(1000001));
    EXPECT_EQ(1u, rig.hits.Count());
    EXPECT_EQ(0u, other.Count());
}

TEST(TimingHardwareController, FramingJoinsSplitMessagesAndKeepsOrder)
{
    StartedVostok rig;
    Bytes first = VostokPassing(1000001);
    // The cut after ten bytes falls inside the transponder number. This part has a start marker
    // but no end, so it must be kept until the rest arrives.
    rig.Deliver(Bytes(first.begin(), first.begin() + 10));
    EXPECT_EQ(0u, rig.hits.Count());
    rig.Deliver(Bytes(first.begin() + 10, first.end()));
    rig.Deliver(Join({VostokPassing(1000002), VostokPassing(1000003)}));
    // A message split right between CR and LF.
    Bytes fourth = VostokPassing(1000004);
    rig.Deliver(Bytes(fourth.begin(), fourth.end() - 1));
    // The lone LF completes the two-byte end marker only if the CR was kept from the delivery
    // before.
    rig.Deliver(Bytes(fourth.end() - 1, fourth.end()));
    EXPECT_EQ((std::vector<int32_t>{1000001, 1000002, 1000003, 1000004}), Transponders(rig.hits));
    EXPECT_EQ(0, rig.CountLog("Invalid message"));
}

TEST(TimingHardwareController, BytesWithoutAStartAreSkippedOrLogged)
{
    StartedVostok rig;
    rig.Deliver(Join({ToBytes("noise"), VostokPassing(1000001)}));
    EXPECT_EQ(1u, rig.hits.Count());
    EXPECT_EQ(0, rig.CountLog("Invalid message"));
    // Unlike the noise above, this has an end marker but no start, so it is logged as an invalid
    // message with its bytes in hex.
    rig.Deliver(ToBytes("AB\r\n"));
    EXPECT_EQ(1, rig.CountLog("Invalid message received from AMB. Error was 'No message start character'. Data "
                              "was: 0x41 0x42 0x0D 0x0A"));
    // Nothing is kept from that delivery.
    rig.Deliver(VostokPassing(1000002));
    EXPECT_EQ(2u, rig.hits.Count());
}

TEST(TimingHardwareController, MessageLengthLimitIsInclusive)
{
    StartedVostok rig;
    // These two sizes sit on either side of the limit: 62 bytes is accepted, 63 is refused.
    Bytes longest = VostokPassingOfLength(62, 1000001);
    Bytes tooLong = VostokPassingOfLength(63, 1000002);
    ASSERT_EQ(62u, longest.size());
    ASSERT_EQ(63u, tooLong.size());
    rig.Deliver(longest);
    rig.Deliver(tooLong);
    EXPECT_EQ(std::vector<int32_t>{1000001}, Transponders(rig.hits));
    EXPECT_EQ(1, rig.CountLog("Message is longer than max length for current AMB type"));
    // Without an end, a start followed by more than the limit is given up too.
    Bytes endless = ToBytes("\x01@," + std::string(70, '1'));
    // These 73 bytes hold no CR LF, so there is no finished message to measure. The start must be
    // given up by the length of what follows it, or it would take the next passing with it.
    rig.Deliver(endless);
    rig.Deliver(VostokPassing(1000003));
    EXPECT_EQ((std::vector<int32_t>{1000001, 1000003}), Transponders(rig.hits));
}

TEST(TimingHardwareController, RejectedMessageRestartsTheSearchAfterItsStart)
{
    StartedVostok rig;
    // The six unended bytes and the 30-byte passing share one CR LF, so they are first framed as a
    // single 36-byte message, which is within the limit but refused by the decoder. Skipping all
    // 36 bytes would lose the real passing; searching on just after the first start marker finds
    // it.
    rig.Deliver(Join({ToBytes("\x01@,1,0"), VostokPassing(1000005)}));
    EXPECT_EQ(std::vector<int32_t>{1000005}, Transponders(rig.hits));
    EXPECT_EQ(1, rig.CountLog("Error was 'Invalid AMB Message.'"));
}

TEST(TimingHardwareController, UnendedStartsNeverGrowTheLeftoverPastTheLimit)
{
    StartedVostok rig;
    // Start markers with no end, each fragment short enough to wait for more: the rest grows
    // past what is kept and is given up, never overflowing.
    for (int i = 0; i < 20; ++i)
        rig.Deliver(ToBytes("\x01@,1,0,1,2,3,4,5,6"));
    // Each fragment has 18 bytes, so four of them make 72, more than the 62 allowed. Whatever is
    // still waiting at this point must not swallow the passing.
    rig.Deliver(VostokPassing(1000006));
    EXPECT_EQ(std::vector<int32_t>{1000006}, Transponders(rig.hits));
}

TEST(TimingHardwareController, RestAsLongAsTheLeftoverBufferIsDropped)
{
    ControllerRig rig(SerialProtocol::Vostok);
    rig.controller->SelectHardware(eDecoderAmbRc3, cPortCodeTcpIp);
    Bytes unended(512, 0x11);
    // 0x8E starts a record of this decoder and 0x8F ends it. The filler 0x11 is neither, so the
    // whole buffer is one unended record. No client is connected here; framing works as soon as
    // hardware is selected.
    unended[0] = 0x8E;
    rig.Deliver(unended);
    EXPECT_EQ(1, rig.CountLog("Error was 'Buffers not big enough for data'"));
    // One byte less is kept, waiting for its end.
    unended.resize(511);
    rig.Deliver(unended);
    EXPECT_EQ(1, rig.CountLog("Buffers not big enough"));
    // The end byte turns the 511 kept bytes into a 512-byte record. The checksum error proves that
    // they were kept, since 0x8F alone has no start marker.
    rig.Deliver({0x8F});
    EXPECT_EQ(1, rig.CountLog("Incorrect CRC"));
}

TEST(TimingHardwareController, HitsOutsideStartedAreDropped)
{
    ControllerRig rig(SerialProtocol::Amb20);
    rig.controller->SelectHardware(eDecoderAmb20, 1);
    HitLog hits;
    rig.controller->Connect(cPractice, hits.Callback());
    // The 20-car decoder reports passings in every state: the controller must hold them back.
    rig.Deliver(ToBytes("@070015023442\r\n"));
    EXPECT_EQ(0u, hits.Count());
    rig.controller->Start(cPractice);
    // The passing that came before Start is dropped, not queued, so the count becomes 1 and not 2.
    rig.Deliver(ToBytes("@080015023442\r\n"));
    EXPECT_EQ(1u, hits.Count());
    rig.controller->Stop(cPractice);
    rig.Deliver(ToBytes("@090015023442\r\n"));
    EXPECT_EQ(1u, hits.Count());
    rig.controller->Disconnect(cPractice);
    EXPECT_TRUE(rig.controller->IsFree());
}

TEST(TimingHardwareController, FailedInitialiseLeavesTheControllerFree)
{
    decsim::SerialOptions silent;
    silent.silent = true;
    ControllerRig rig(SerialProtocol::AmbRc, silent);
    rig.controller->SelectHardware(eDecoderAmbRc, 1);
    HitLog hits;
    // The silent decoder never gives the answer this type needs to open its link. Connect must
    // then undo the client's hold, or the controller would stay in use by a client that never got
    // in.
    EXPECT_EQ(15, CodeOf([&] { rig.controller->Connect(cRace, hits.Callback()); }));
    EXPECT_TRUE(rig.controller->IsFree());
    EXPECT_EQ(TimingHardwareControllerClient_None, rig.controller->GetClient());
}

TEST(TimingHardwareController, FailedStartLeavesTheClientConnected)
{
    decsim::SerialOptions noStatus;
    noStatus.statusIntervalMs = 0;
    ControllerRig rig(SerialProtocol::Amb20, noStatus);
    rig.controller->SelectHardware(eDecoderAmb20, 1);
    HitLog hits;
    rig.controller->Connect(TimingHardwareControllerClient_TestDialog, hits.Callback());
    // With a status interval of 0 this decoder still connects, and it is Start that fails. Unlike
    // a failed Connect, that keeps the client's hold, so the client still has to call Disconnect.
    EXPECT_EQ(15, CodeOf([&] { rig.controller->Start(TimingHardwareControllerClient_TestDialog); }));
    EXPECT_EQ(TimingHardwareControllerState_Connected, rig.controller->GetState());
    rig.controller->Disconnect(TimingHardwareControllerClient_TestDialog);
    EXPECT_TRUE(rig.controller->IsFree());
}

TEST(TimingHardwareController, TcpDropOutsideARaceShowsNothing)
{
    ControllerRig rig(SerialProtocol::Vostok);
    std::vector<std::string> shown;
    StatusMessageHook::Install([&](const std::string& text) { shown.push_back(text); });
    int sounds = 0;
    rig.controller->SetSoundHook([&](uint8_t) { ++sounds; });
    // Both handlers are called directly, with no socket and no client, so the controller's idle
    // state decides that the user sees and hears nothing. The error text still goes to the event
    // log.
    rig.controller->OnTcpClosed();
    rig.controller->OnTcpError("Connection reset");
    // The hook is not tied to the rig and its lambda refers to the local vector, so it is removed
    // before that vector goes away.
    StatusMessageHook::Install(nullptr);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(0, sounds);
    EXPECT_EQ(1, rig.CountLog("TCP-IP error: Connection reset"));
}

TEST(TimingHardwareController, EventLogGoesIntoTheReport)
{
    StartedVostok rig;
    rig.Deliver(ToBytes("ZZ"));
    char* text = nullptr;
    size_t size = 0;
    // open_memstream makes text and size valid when the stream is flushed or closed, so they are
    // read after fclose. The buffer then has to be freed by the caller.
    FILE* report = open_memstream(&text, &size);
    rig.controller->DumpEventLog(report);
    std::fclose(report);
    std::string dumped(text, size);
    std::free(text);
    EXPECT_NE(std::string::npos, dumped.find("---- TimingHardwareController Event Log ----"));
    EXPECT_NE(std::string::npos, dumped.find("Data received from AMB: 0x5A 0x5A"));
    EXPECT_NE(std::string::npos, dumped.find("---- Usb Event Log ----"));
}

TEST(HitRecord, ManualLapShapeIsSourceTwoWithoutStrengthOrFlags)
{
    // Source and transponder are set and the rest keeps the record's defaults: time 0 and 255 *
    // 256 = 65280, a high byte of 255 over a low byte of 0.
    HitRecord lap(cHitSourceDecoder);
    lap.transponder = 12;
    HitLog log;
    lap.Report(log.Callback());
    EXPECT_EQ((Hit{2, 12, 0, 255 * 256}), log.Hits().at(0));
}
