/*
 * Carries decoder bytes from the selected port to the client that holds the hardware, and steers
 * that hardware through a strict sequence of states. SelectHardware, or the first Connect, pairs
 * one parser with one port; Connect, Start, Stop and Disconnect then lead from None through
 * Connected to Started and back. Incoming chunks enter at OnDataReceived, are joined to the
 * unfinished tail of the previous chunk, cut into messages by ExtractMessages and parsed, and end
 * in OnHit, which passes hits on only while Started. m_pMutex guards the state changes, while
 * m_leftoverMutex keeps deliveries one after another.
 */
#include "HardwareIO/TimingHardwareController.h"

#include <cstring>

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/AMB20Interface.h"
#include "HardwareIO/AMBrcInterface.h"
#include "HardwareIO/AmbRc3Interface.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TcpIpClient.h"
#include "HardwareIO/USBControl.h"
#include "HardwareIO/VostokInterface.h"
#include "Model/Settings.h"
#include "Platform/PlatformTime.h"

namespace {
constexpr uint8_t cNotConfigured = 13;
constexpr uint8_t cAlreadyInUse = 14;
constexpr uint8_t cNotConnected = 15;
constexpr uint8_t cUsbNeedsAmbRc = 44;
constexpr uint8_t cNotEnoughMemory = 56;
constexpr uint8_t cTcpIpNeedsAmbRc3 = 60;
constexpr uint8_t cAmbRc3NeedsTcpIp = 62;
constexpr size_t cLogTextSize = 512;

TimingHardwareController::Dependencies ProgramDependencies()
{
    TimingHardwareController::Dependencies dependencies;
    dependencies.commControl = &CommControl::Get();
    dependencies.registry = &DevicePortRegistry::Get();
    dependencies.settings = &Settings::Get();
    return dependencies;
}

#define CHECK(condition) AssertCheck((condition), #condition, __FILE__, __LINE__, "")
} // namespace

TimingHardwareController::TimingHardwareController() : TimingHardwareController(ProgramDependencies())
{
}

// A null dependency falls back to the program-wide object. The port callbacks capture this, so the
// destructor has to detach the shared serial port and destroy the owned ports before the rest
// goes.
TimingHardwareController::TimingHardwareController(const Dependencies& dependencies)
    : m_pMutex(NewMutex("TimingHardwareControllerMutex", true)),
      m_commControl(dependencies.commControl ? *dependencies.commControl : CommControl::Get()),
      m_registry(dependencies.registry ? *dependencies.registry : DevicePortRegistry::Get()),
      m_settings(dependencies.settings ? *dependencies.settings : Settings::Get())
{
    PortDataCallback received = [this](const uint8_t* bytes, int32_t count) { OnDataReceived(bytes, count); };
    m_onHit = [this](uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags) {
        OnHit(source, transponder, time, strengthAndFlags);
    };
    try {
        m_commControl.SetReceiveCallback(received);
        // A decoder whose open was refused at arrival may open later, on the port's own thread.
        m_pUsb = std::make_unique<USBControl>(received, dependencies.usbRoots,
                                              [this] { ReportUsbChange(USBControl::eDeviceFound); });
        m_pTcpIp = std::make_unique<CTcpIpClient>();
        m_pAmb20 = std::make_unique<AMB20Interface>(nullptr);
        m_pAmbRc = std::make_unique<AMBrcInterface>(nullptr);
        m_pAmbRc3 = std::make_unique<CAmbRc3Interface>(nullptr);
        m_pVostok = std::make_unique<VostokInterface>(nullptr);
    } catch (std::bad_alloc&) {
        throw KVTException(cNotEnoughMemory);
    }
}

TimingHardwareController::~TimingHardwareController()
{
    m_commControl.SetReceiveCallback(nullptr);
    // Leave the shared ports as a closed controller would: no receiving decoder port, no claim.
    if (m_pCurrentPort == &m_commControl && m_commControl.IsConnected())
        m_commControl.Disconnect(false);
    if (m_pCurrentPort == m_pTcpIp.get() && m_pTcpIp->IsConnected())
        m_pTcpIp->Disconnect(false);
    if (m_pCurrentPort == m_pUsb.get())
        m_pUsb->Disconnect(false);
    if (m_pCurrentHardware) {
        m_commControl.CloseDecoderPort();
        m_registry.Release(eOwnerTimingHardware);
    }
    // Stop every delivery before the parsers it feeds go away.
    m_commControl.SetReceiveCallback(nullptr);
    m_pTcpIp.reset();
    m_pUsb.reset();
    m_pVostok.reset();
    m_pAmbRc3.reset();
    m_pAmbRc.reset();
    m_pAmb20.reset();
    // Goes last: a receive thread still finishing a message can lock it in OnHit until the ports
    // above are gone.
    DeleteMutex(m_pMutex);
}

TimingHardwareController& TimingHardwareController::Get()
{
    static TimingHardwareController instance;
    static const bool reportSectionAdded = [] {
        SetReportSectionWriter(ReportSection::TimingHardwareController,
                               [](FILE* file) { instance.DumpEventLog(file); });
        return true;
    }();
    (void)reportSectionAdded;
    return instance;
}

void TimingHardwareController::SetSoundHook(SoundHook hook)
{
    MutexLock lock(m_pMutex);
    m_soundHook = std::move(hook);
}

// Both callers hold m_pMutex, so the hook must not wait for another thread that needs this
// controller.
void TimingHardwareController::PlaySound(uint8_t kind)
{
    if (m_soundHook)
        m_soundHook(kind);
}

uint8_t TimingHardwareController::GetState()
{
    MutexLock lock(m_pMutex);
    return m_currentState;
}

uint8_t TimingHardwareController::GetClient()
{
    MutexLock lock(m_pMutex);
    return m_currentClient;
}

uint8_t TimingHardwareController::GetDecoderType()
{
    MutexLock lock(m_pMutex);
    return m_decoderType;
}

uint8_t TimingHardwareController::GetPortCode()
{
    MutexLock lock(m_pMutex);
    return m_portCode;
}

TimerInterface* TimingHardwareController::GetCurrentHardware()
{
    MutexLock lock(m_pMutex);
    return m_pCurrentHardware;
}

IOPort* TimingHardwareController::GetCurrentPort()
{
    MutexLock lock(m_pMutex);
    return m_pCurrentPort;
}

// The choice is stored before the hardware is opened, so it stays in the settings even when
// OpenHardware raises. If either value is none, whatever was open is closed.
void TimingHardwareController::SelectHardware(uint8_t decoderType, uint8_t portCode)
{
    MutexLock lock(m_pMutex);
    if (m_currentState != TimingHardwareControllerState_None)
        throw KVTException(cAlreadyInUse);
    CHECK(m_currentClient == TimingHardwareControllerClient_None);
    m_settings.SetLapCounterType(decoderType);
    m_settings.SetLapCounterPort(portCode);
    if (decoderType != eDecoderNone && portCode != cPortCodeNone)
        OpenHardware(decoderType, portCode);
    else
        CloseHardware();
}

// Takes the hardware without opening a link. Until Release, Connect and SelectHardware raise,
// because both demand state None.
void TimingHardwareController::Reserve(uint8_t client)
{
    MutexLock lock(m_pMutex);
    if (m_currentState != TimingHardwareControllerState_None)
        throw KVTException(cAlreadyInUse);
    CHECK(m_currentClient == TimingHardwareControllerClient_None);
    m_currentState = TimingHardwareControllerState_Reserved;
    m_currentClient = client;
}

// The single | evaluates both checks, so a wrong state and a wrong client are each reported; ||
// would stop at the first.
void TimingHardwareController::Release(uint8_t client)
{
    MutexLock lock(m_pMutex);
    // A caller that does not hold the reservation must not free it for someone else.
    if (!CHECK(m_currentState == TimingHardwareControllerState_Reserved) | !CHECK(m_currentClient == client))
        return;
    m_currentState = TimingHardwareControllerState_None;
    m_currentClient = TimingHardwareControllerClient_None;
}

void TimingHardwareController::Connect(uint8_t client, HitCallback callback)
{
    // The run reads this copy, never the record the Settings screen writes; taken before the
    // controller's lock, so a connect never holds both.
    const std::unique_ptr<const Settings> settings = m_settings.Snapshot();
    MutexLock lock(m_pMutex);
    // The stored selection is opened by the first connect. If ApplySettings raises, the flag stays
    // false and the next connect tries again; later changes of decoder or port come in through
    // SelectHardware.
    if (!m_settingsApplied) {
        ApplySettings(*settings);
        m_settingsApplied = true;
    }
    CheckConfigured();
    if (m_currentState != TimingHardwareControllerState_None)
        throw KVTException(cAlreadyInUse);
    CHECK(m_currentClient == TimingHardwareControllerClient_None);
    if (!CHECK(m_pCurrentHardware != nullptr))
        throw KVTException(cNotConfigured);
    // The network port takes its address from the snapshot at each connect, so a changed address
    // takes effect without selecting the hardware again. This has to precede Initialise, which may
    // need the port.
    if (m_pCurrentPort == m_pTcpIp.get()) {
        m_pTcpIp->Configure(
            settings->GetLapCounterIpAddress(), CAmbRc3Interface::cDecoderTcpPort, this,
            [this](const uint8_t* bytes, int32_t count) { OnDataReceived(bytes, count); },
            [](void* owner) { static_cast<TimingHardwareController*>(owner)->OnTcpClosed(); },
            [](void* owner, const char* text) { static_cast<TimingHardwareController*>(owner)->OnTcpError(text); });
    }
    // Connecting holds the controller while the lock is released below: another Connect, Reserve
    // or SelectHardware finds a state other than None and raises. Hits parsed meanwhile are
    // dropped by OnHit.
    m_currentState = TimingHardwareControllerState_Connecting;
    TimerInterface* hardware = m_pCurrentHardware;
    lock.Unlock();
    bool initialised = hardware->Initialise();
    lock.Lock();
    if (!initialised) {
        m_currentState = TimingHardwareControllerState_None;
        throw KVTException(cNotConnected);
    }
    m_currentState = TimingHardwareControllerState_Connected;
    m_currentClient = client;
    m_pfHitOccurred = std::move(callback);
}

// Passings reported before the hardware's Connect returns are discarded, because OnHit wants
// Started, not Starting. After a false result the state returns to Connected, so the client may
// call Start again without a new Connect.
void TimingHardwareController::Start(uint8_t client)
{
    MutexLock lock(m_pMutex);
    bool ok = CHECK(m_currentState == TimingHardwareControllerState_Connected);
    ok = CHECK(m_currentClient == client) && ok;
    ok = CHECK(m_pCurrentHardware != nullptr) && ok;
    // Starting on behalf of a client that does not hold the hardware would hand its hits over.
    if (!ok)
        return;
    m_currentState = TimingHardwareControllerState_Starting;
    TimerInterface* hardware = m_pCurrentHardware;
    lock.Unlock();
    bool connected = hardware->Connect();
    lock.Lock();
    if (!connected) {
        m_currentState = TimingHardwareControllerState_Connected;
        throw KVTException(cNotConnected);
    }
    m_currentState = TimingHardwareControllerState_Started;
    m_startTick = GetTickMs();
}

// The client keeps its claim and its callback, so Start can follow directly. A hit whose callback
// OnHit had already copied can still reach the client after Stop returns.
void TimingHardwareController::Stop(uint8_t client)
{
    MutexLock lock(m_pMutex);
    bool ok = CHECK(m_currentState == TimingHardwareControllerState_Started);
    ok = CHECK(m_currentClient == client) && ok;
    ok = CHECK(m_pCurrentHardware != nullptr) && ok;
    if (!ok)
        return;
    m_pCurrentHardware->Disconnect();
    m_currentState = TimingHardwareControllerState_Connected;
}

// A started link has to be stopped first. Decoder and port stay selected, so the next client can
// connect without selecting them again.
void TimingHardwareController::Disconnect(uint8_t client)
{
    MutexLock lock(m_pMutex);
    bool ok = CHECK(m_currentState == TimingHardwareControllerState_Connected);
    ok = CHECK(m_currentClient == client) && ok;
    if (!ok)
        return;
    m_currentState = TimingHardwareControllerState_None;
    m_currentClient = TimingHardwareControllerClient_None;
    m_pfHitOccurred = nullptr;
}

bool TimingHardwareController::IsFree()
{
    MutexLock lock(m_pMutex);
    return m_currentState == TimingHardwareControllerState_None;
}

// Works from any state and asks for no client, unlike the calls above. The network link must be
// dropped before CloseHardware, which asserts if it finds it still connected.
void TimingHardwareController::Shutdown()
{
    MutexLock lock(m_pMutex);
    if (m_currentState == TimingHardwareControllerState_Started && m_pCurrentHardware)
        m_pCurrentHardware->Disconnect();
    m_currentState = TimingHardwareControllerState_None;
    m_currentClient = TimingHardwareControllerClient_None;
    m_pfHitOccurred = nullptr;
    if (m_pTcpIp->IsConnected())
        m_pTcpIp->Disconnect(false);
    if (m_pCurrentHardware || m_pCurrentPort)
        CloseHardware();
}

// The device is checked before the lock is taken, so a slow check does not hold up other threads.
void TimingHardwareController::CheckUsbDevice()
{
    ReportUsbChange(m_pUsb->CheckDevice());
}

// Changes outside Started are dropped. When a decoder is found during a run, its clock is set to
// the whole seconds since Start: 12,700 ms gives 12.
void TimingHardwareController::ReportUsbChange(int change)
{
    MutexLock lock(m_pMutex);
    if (m_currentState != TimingHardwareControllerState_Started)
        return;
    if (change == USBControl::eDeviceFound) {
        StatusMessageHook::PostConnectionState(1);
        m_pAmbRc->SetClock(static_cast<int32_t>((GetTickMs() - m_startTick) / 1000));
    } else if (change == USBControl::eDeviceLost) {
        StatusMessageHook::PostConnectionState(0);
        PlaySound(cAlarmSound);
    }
}

void TimingHardwareController::DumpEventLog(FILE* reportFile)
{
    m_eventLog.Dump(reportFile);
    m_pUsb->DumpEventLog(reportFile);
}

void TimingHardwareController::ApplySettings(const Settings& settings)
{
    uint8_t decoderType = settings.GetLapCounterType();
    uint8_t portCode = settings.GetLapCounterPort();
    if (decoderType == eDecoderNone || portCode == cPortCodeNone)
        throw KVTException(cNotConfigured);
    OpenHardware(decoderType, portCode);
}

void TimingHardwareController::CheckConfigured()
{
    if (m_decoderType == eDecoderNone || m_portCode == cPortCodeNone)
        throw KVTException(cNotConfigured);
}

void TimingHardwareController::MarkClosed()
{
    m_pCurrentHardware = nullptr;
    m_pCurrentPort = nullptr;
    m_decoderType = eDecoderNone;
    m_portCode = cPortCodeNone;
}

// The order protects the current selection: CheckClash comes before CloseHardware, so if it
// raises, the old decoder is still open. The claim is made only after OpenPort succeeds; if that
// raises KVTException, nothing remains selected or claimed.
void TimingHardwareController::OpenHardware(uint8_t decoderType, uint8_t portCode)
{
    if (decoderType == eDecoderNone || portCode == cPortCodeNone) {
        m_decoderType = eDecoderNone;
        m_portCode = cPortCodeNone;
        return;
    }
    // A settings file may hold a type that no decoder has; treat it as no decoder at all.
    if (decoderType > eDecoderVostok) {
        CloseHardware();
        throw KVTException(cNotConfigured);
    }
    m_registry.CheckClash(eOwnerTimingHardware, decoderType, portCode);
    CloseHardware();
    switch (decoderType) {
    case eDecoderAmb20:
        m_pCurrentHardware = m_pAmb20.get();
        break;
    case eDecoderAmbRc:
        m_pCurrentHardware = m_pAmbRc.get();
        break;
    case eDecoderAmbRc3:
        m_pCurrentHardware = m_pAmbRc3.get();
        break;
    default:
        m_pCurrentHardware = m_pVostok.get();
        break;
    }
    m_decoderType = decoderType;
    OpenPort(portCode);
    m_registry.Claim(eOwnerTimingHardware, decoderType, portCode);
}

// Enforces the pairings: USB serves only eDecoderAmbRc, TCP/IP only eDecoderAmbRc3, and
// eDecoderAmbRc3 accepts nothing but TCP/IP. Other combinations use the serial port. The network
// port is only selected here, not connected.
void TimingHardwareController::OpenPort(uint8_t portCode)
{
    try {
        IOPort* port = nullptr;
        if (portCode == cPortCodeUsb) {
            if (m_decoderType != eDecoderAmbRc)
                throw KVTException(cUsbNeedsAmbRc);
            // Code 64 (no driver for the decoder on this system) never applies: the kernel's USB
            // serial driver serves it.
            m_pUsb->Enable();
            port = m_pUsb.get();
        } else if (portCode == cPortCodeTcpIp) {
            if (m_decoderType != eDecoderAmbRc3)
                throw KVTException(cTcpIpNeedsAmbRc3);
            port = m_pTcpIp.get();
        } else {
            if (m_decoderType == eDecoderAmbRc3)
                throw KVTException(cAmbRc3NeedsTcpIp);
            uint8_t comPort = PortCodeToComPort(portCode);
            if (comPort != 0)
                m_commControl.Open(comPort, false);
            port = &m_commControl;
        }
        m_pCurrentPort = port;
        m_pCurrentHardware->SetPort(port);
        m_portCode = portCode;
    } catch (KVTException&) {
        MarkClosed();
        throw;
    }
}

// Closes the serial and USB ports whichever is selected, so OpenHardware can call it without
// knowing what was open before.
void TimingHardwareController::CloseHardware()
{
    m_commControl.CloseDecoderPort();
    m_pUsb->Close();
    if (m_pTcpIp->IsConnected()) {
        AssertCheck(false, "false", __FILE__, __LINE__, "");
        m_pTcpIp->Disconnect(false);
    }
    m_registry.Release(eOwnerTimingHardware);
    MarkClosed();
}

// Chunks need not match messages, so an unfinished tail is carried over: 10 bytes left from one
// delivery and 20 new ones are parsed as 30. Client callbacks run inside this call with
// m_leftoverMutex held, so a slow one delays the next delivery.
void TimingHardwareController::OnDataReceived(const uint8_t* bytes, int32_t count)
{
    if (bytes && count > 0) {
        char hex[cLogTextSize];
        HexDump(bytes, static_cast<size_t>(count), hex, sizeof(hex));
        m_eventLog.Add("Data received from AMB: %s", hex);
    }
    std::lock_guard<std::mutex> leftoverLock(m_leftoverMutex);
    uint8_t allData[cWorkBufferSize];
    int32_t allDataByteCnt = 0;
    if (CHECK(m_oldDataByteCnt <= static_cast<int32_t>(sizeof(allData))) && m_oldDataByteCnt > 0) {
        std::memcpy(allData, m_oldData, static_cast<size_t>(m_oldDataByteCnt));
        allDataByteCnt = m_oldDataByteCnt;
    }
    int32_t newDataByteCnt = bytes && count > 0 ? count : 0;
    if (AssertCheck(newDataByteCnt + allDataByteCnt <= static_cast<int32_t>(sizeof(allData)),
                    "newDataByteCnt + allDataByteCnt <= sizeof( allData )", __FILE__, __LINE__, "") &&
        newDataByteCnt > 0) {
        std::memcpy(allData + allDataByteCnt, bytes, static_cast<size_t>(newDataByteCnt));
        allDataByteCnt += newDataByteCnt;
    }
    const uint8_t* rest = nullptr;
    int32_t restCount = 0;
    if (allDataByteCnt > 0)
        ExtractMessages(allData, allDataByteCnt, &rest, restCount);
    // The tail points into the local allData, so it has to be copied before returning. One of
    // cLeftoverSize bytes or more is logged and dropped, and the next delivery starts afresh.
    if (rest && restCount > 0 && restCount < cLeftoverSize) {
        std::memmove(m_oldData, rest, static_cast<size_t>(restCount));
        m_oldDataByteCnt = restCount;
        return;
    }
    if (rest && restCount >= cLeftoverSize)
        LogInvalidMessage(rest, restCount, "Buffers not big enough for data");
    m_oldDataByteCnt = 0;
    std::memset(m_oldData, 0, sizeof(m_oldData));
}

// Cuts messages from the front until the data is used up or only an unfinished message remains,
// which goes back through the two output parameters. Null and 0 there mean that nothing needs
// keeping. The loop must move position and remaining together, because their sum marks the end of
// the data.
void TimingHardwareController::ExtractMessages(const uint8_t* data, int32_t dataByteCnt, const uint8_t** pRemainingData,
                                               int32_t& rRemainingDataByteCnt)
{
    bool ok = CHECK(data != nullptr);
    ok = AssertCheck(dataByteCnt != 0, "dataByteCnt != 0", __FILE__, __LINE__, "") && ok;
    ok = AssertCheck(pRemainingData != nullptr, "pRemainingData != NULL", __FILE__, __LINE__, "") && ok;
    TimerInterface* hardware = m_pCurrentHardware;
    ok = AssertCheck(hardware != nullptr, "m_pCurrentHardware != NULL", __FILE__, __LINE__, "") && ok;
    if (pRemainingData)
        *pRemainingData = nullptr;
    rRemainingDataByteCnt = 0;
    if (!ok)
        return;
    const int32_t maxLength = hardware->GetMaxMessageLength();
    const int32_t endLength = static_cast<int32_t>(std::strlen(hardware->GetEndString()));
    const uint8_t* position = data;
    const uint8_t* end = data + dataByteCnt;
    int32_t remaining = dataByteCnt;
    while (position < end) {
        if (!AssertCheck(remaining > 0, "rRemainingDataByteCnt > 0", __FILE__, __LINE__, ""))
            return;
        const uint8_t* msgStart = hardware->FindMessageStart(position, remaining);
        if (!msgStart) {
            LogInvalidMessage(position, remaining, "No message start character");
            return;
        }
        remaining -= static_cast<int32_t>(msgStart - position);
        position = msgStart;
        const uint8_t* endMarker = hardware->FindMessageEnd(msgStart, remaining);
        if (endMarker) {
            // The search gives the first byte of the end marker, so the marker's length is added:
            // a start at offset 3 and a 2-byte end marker at 10 give msgEnd 12 and msgLength 9.
            const uint8_t* msgEnd = endMarker + endLength;
            CHECK(msgEnd > msgStart);
            int32_t msgLength = static_cast<int32_t>(msgEnd - msgStart);
            if (msgLength > maxLength) {
                LogInvalidMessage(msgStart, msgLength, "Message is longer than max length for current AMB type");
            } else {
                // Zeroed so that a parser returning false without a reason logs an empty one.
                char errorText[cTimerErrorTextSize] = {};
                if (hardware->HandleMessage(msgStart, static_cast<int16_t>(msgLength), m_onHit, errorText)) {
                    position = msgEnd;
                    remaining -= msgLength;
                    continue;
                }
                LogInvalidMessage(msgStart, msgLength, errorText);
            }
        } else {
            // The end may still arrive while the tail is within the limit: with a maxLength of
            // 100, a tail of 100 bytes is kept, and one of 101 is logged and searched further.
            if (remaining <= maxLength) {
                *pRemainingData = position;
                rRemainingDataByteCnt = remaining;
                return;
            }
            LogInvalidMessage(position, remaining, "Message is longer than max length for current AMB type");
        }
        // After a rejected message move on one byte only, not past it: its end may have been lost,
        // and a good message may begin inside. With start markers at offsets 0 and 5, the next
        // search begins at 1 and finds 5.
        ++position;
        --remaining;
    }
}

void TimingHardwareController::LogInvalidMessage(const uint8_t* bytes, int32_t count, const char* reason)
{
    char hex[cLogTextSize];
    HexDump(bytes, count > 0 ? static_cast<size_t>(count) : 0, hex, sizeof(hex));
    m_eventLog.Add("Invalid message received from AMB. Error was '%s'. Data was: %s", reason ? reason : "", hex);
}

// The callback is copied and then called without m_pMutex, so another thread can clear the member
// while it runs. A KVTException from it stops here, so the parser can go on with the rest of the
// chunk.
void TimingHardwareController::OnHit(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags)
{
    MutexLock lock(m_pMutex);
    if (m_currentState != TimingHardwareControllerState_Started)
        return;
    bool ok = CHECK(m_currentClient != TimingHardwareControllerClient_None);
    ok = CHECK(m_pfHitOccurred != nullptr) && ok;
    if (!ok)
        return;
    HitCallback callback = m_pfHitOccurred;
    lock.Unlock();
    try {
        callback(source, transponder, time, strengthAndFlags);
    } catch (KVTException&) {
    }
}

// Runs on the network port's receive thread. The state stays Started, so the client still has to
// call Stop and Disconnect. A close before Start or after Stop gives no alarm.
void TimingHardwareController::OnTcpClosed()
{
    MutexLock lock(m_pMutex);
    if (m_currentState != TimingHardwareControllerState_Started)
        return;
    m_eventLog.Add("TCP-IP Server (AMBrc3 box) disconnected unexpectedly");
    StatusMessageHook::PostConnectionState(0);
    PlaySound(cAlarmSound);
}

// Only logs, in whatever state; the network client reports no close after an error, so OnTcpClosed
// does not follow.
void TimingHardwareController::OnTcpError(const char* text)
{
    m_eventLog.Add("TCP-IP error: %s", text ? text : "");
}
