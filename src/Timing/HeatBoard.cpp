/*
 * Keeps the board's port open and feeds it by type: a basic board is written to directly from
 * ShowRace, while a RIDE board goes through a queue. For RIDE, ShowRace, SetClock and
 * UpdateStandings store new state, then UpdateAdvancedBoardDisplay formats all of it into a
 * SendDataFibre and posts it; SendFrame writes it on the worker. Open and Close keep the port, the
 * registry claim and the type and port code in step. Shutdown has to finish before the mutex goes,
 * because SendFrame takes it after each write.
 */
#include "Timing/HeatBoard.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "Model/Settings.h"

#include <cstdio>
#include <cstring>

// One RIDE frame on its way to the port.
class HeatBoard::SendDataFibre : public Fibre
{
public:
    // SendFrame is the routine the worker runs for this fibre. The fibre has one owner at a time:
    // the queue once posted, then SendFrame, which deletes it.
    explicit SendDataFibre(HeatBoard* board) : Fibre(&HeatBoard::SendFrame), m_board(board) {}
    HeatBoard* m_board;
    char m_text[cFrameSize] = {};
    uint8_t m_comPort = 0;
};

HeatBoard::HeatBoard(CommControl& comm, DevicePortRegistry& registry, Settings& settings)
    : m_comm(comm), m_registry(registry), m_settings(settings),
      m_pFibreThread(std::make_unique<FibreThread>("HeatBoardFibreThread", FibrePriority::BelowNormal)),
      m_pMutex(NewMutex("HeatBoardMutex", true))
{
}

HeatBoard::~HeatBoard()
{
    // The worker must have ended before the mutex is deleted. After an earlier Shutdown this call
    // finds no worker and returns before it reaches the queue.
    Shutdown();
    DeleteMutex(m_pMutex);
}

HeatBoard& HeatBoard::Get()
{
    // Never destroyed: the display manager's worker may still call it while the program exits.
    static HeatBoard* const instance = new HeatBoard(CommControl::Get(), DevicePortRegistry::Get(), Settings::Get());
    return *instance;
}

uint8_t HeatBoard::BasicBoardByte(int raceNumber)
{
    // The tens digit goes in the high four bits and the units in the low four: 47 becomes 0x47.
    // Hundreds are dropped, so 123 becomes 0x23.
    return static_cast<uint8_t>(((raceNumber / 10) % 10) << 4 | raceNumber % 10);
}

void HeatBoard::InitFromSettings()
{
    if (m_settings.GetHeatBoardType() != eNone)
        Open(m_settings.GetHeatBoardType(), m_settings.GetHeatBoardPort());
}

void HeatBoard::SetType(uint8_t type)
{
    if (type != eNone)
        Open(type, m_portCode);
    else
        Close();
    // Stored only when Open or Close returned normally. When Open throws this is skipped, so the
    // settings keep what Open left in them.
    m_settings.SetHeatBoardType(type);
}

void HeatBoard::SetPort(uint8_t code)
{
    if (m_type != eBasicSerial && m_type != eRide)
        return;
    if (code == cPortCodeNone)
        Close();
    else
        Open(m_type, code);
    m_settings.SetHeatBoardPort(code);
}

void HeatBoard::Open(uint8_t type, uint8_t code)
{
    if ((type == eBasicSerial || type == eRide) && code != cPortCodeNone) {
        // Checked before Close, so that a clash throws while the present board is still open and
        // claimed.
        m_registry.CheckClash(eOwnerHeatBoard, type, code);
        Close();
        try {
            m_comm.Open(PortCodeToComPort(code), true);
        } catch (KVTException&) {
            m_settings.SetHeatBoardPort(cPortCodeNone);
            m_settings.SetHeatBoardType(eNone);
            throw;
        }
        // Claimed only once the port is open, so a failed open leaves no claim behind; Close has
        // already released the old one.
        m_registry.Claim(eOwnerHeatBoard, type, code);
        m_portCode = code;
    }
    // With no port code the type alone is remembered. Nothing is sent then, as the senders also
    // ask for a port, and a later SetPort opens it.
    m_type = type;
}

void HeatBoard::Close()
{
    if (uint8_t port = PortCodeToComPort(m_portCode))
        m_comm.Close(port);
    m_registry.Release(eOwnerHeatBoard);
    m_portCode = cPortCodeNone;
    m_type = eNone;
}

void HeatBoard::ShowRace(uint8_t race, uint8_t round)
{
    const uint8_t port = PortCodeToComPort(m_portCode);
    if (m_type == eBasicSerial && port) {
        // The race index counts from 0, so index 11 is sent as race 12, byte 0x12.
        const uint8_t byte = BasicBoardByte(race + 1);
        m_comm.WriteCommData(&byte, 1, port);
    } else if (m_type == eRide && port) {
        {
            MutexLock lock(*m_pMutex);
            m_race = race;
            m_round = round;
        }
        RefreshStandings();
        UpdateAdvancedBoardDisplay();
    }
}

void HeatBoard::SetClock(int32_t seconds)
{
    if (seconds == -1)
        return;
    {
        MutexLock lock(*m_pMutex);
        // 125 seconds is kept as 2 and 5. Minutes do not roll over into hours: 3700 seconds is 61
        // and 40.
        m_minutes = seconds / 60;
        m_seconds = seconds % 60;
    }
    UpdateAdvancedBoardDisplay();
}

void HeatBoard::UpdateStandings()
{
    RefreshStandings();
    UpdateAdvancedBoardDisplay();
}

void HeatBoard::SetStandingsSource(RaceStandingsSource* source)
{
    // A refresh already under way may still be reading the old source after this returns, so that
    // source has to outlive it.
    m_source = source;
}

void HeatBoard::RefreshStandings()
{
    // Read outside the board's lock: the source takes its own.
    Standing read[cMaxStandings];
    // Rows not filled keep car slot 255, which FormatFrame leaves out. With no source all ten are
    // blank; if the source throws part way, the rows read so far are shown.
    int count = 0;
    if (RaceStandingsSource* source = m_source.load()) {
        try {
            source->ReadStandings([&](const RaceStanding& standing) {
                if (count >= cMaxStandings)
                    return false;
                read[count++] = {standing.carSlot, standing.laps, standing.improved};
                return count < cMaxStandings;
            });
        } catch (KVTException&) {
        }
    }
    MutexLock lock(*m_pMutex);
    std::copy(std::begin(read), std::end(read), std::begin(m_standings));
}

// The caller holds the mutex. Round 0, race 2, clock 1:05, with slot 3 on 12 laps and improved and
// slot 0 on 11 laps, gives [1:3:1:5:4,1,:12,11,:4,:].
std::string HeatBoard::FormatFrame()
{
    std::string cars, laps, improved;
    for (const Standing& standing : m_standings) {
        if (standing.carSlot == 255)
            continue;
        cars += std::to_string(standing.carSlot + 1) + ",";
        laps += std::to_string(standing.laps & 0xFF) + ",";
        if (standing.improved)
            improved += std::to_string(standing.carSlot + 1) + ",";
    }
    std::string frame = "[" + std::to_string(m_round + 1) + ":" + std::to_string(m_race + 1) + ":" +
                        std::to_string(m_minutes) + ":" + std::to_string(m_seconds) + ":" + cars + ":" + laps + ":" +
                        improved + ":]";
    // Within the frame buffer's bound, as the board expects at most that much.
    if (frame.size() > cFrameSize - 1)
        frame.resize(cFrameSize - 1);
    return frame;
}

void HeatBoard::UpdateAdvancedBoardDisplay()
{
    const uint8_t port = PortCodeToComPort(m_portCode);
    if (m_type != eRide || !port)
        return;
    auto* fibre = new SendDataFibre(this);
    {
        MutexLock lock(*m_pMutex);
        // The count drops only after a write ends, so the six include the frame being written. A
        // null worker means Shutdown has taken it.
        if (m_queuedCount >= cMaxQueuedFrames || !m_pFibreThread) {
            lock.Unlock();
            delete fibre;
            DebugLog("Heatboard::UpdateAdvancedBoardDisplay - skipping as queue is at max size");
            return;
        }
        ++m_queuedCount;
        std::string frame = FormatFrame();
        // The terminator is copied too, as SendFrame measures the text with strlen; FormatFrame's
        // limit of 149 characters leaves room for it.
        std::memcpy(fibre->m_text, frame.c_str(), frame.size() + 1);
        fibre->m_comPort = port;
        // Posted under the lock, so Shutdown never takes the worker away in between.
        m_pFibreThread->Post(fibre);
    }
}

void HeatBoard::SendFrame(Fibre* fibre)
{
    auto* send = static_cast<SendDataFibre*>(fibre);
    if (!AssertCheck(send != nullptr, "pSendDataFibre != NULL", __FILE__, __LINE__, ""))
        return;
    HeatBoard* board = send->m_board;
    // Written without the board's lock, so a slow port does not block the threads that change the
    // state shown.
    board->m_comm.WriteCommData(reinterpret_cast<const uint8_t*>(send->m_text),
                                static_cast<int32_t>(std::strlen(send->m_text)), send->m_comPort);
    delete send;
    MutexLock lock(*board->m_pMutex);
    if (board->m_queuedCount > 0)
        --board->m_queuedCount;
}

bool HeatBoard::WaitUntilIdle(uint32_t timeoutMs)
{
    // The test's thread, with no Shutdown running.
    return m_pFibreThread ? m_pFibreThread->WaitUntilIdle(timeoutMs) : true;
}

void HeatBoard::Shutdown()
{
    // Closing first sets the type to none, so new display updates return before they make a frame.
    Close();
    std::unique_ptr<FibreThread> worker;
    {
        MutexLock lock(*m_pMutex);
        worker = std::move(m_pFibreThread);
    }
    if (!worker)
        return;
    // Frames still waiting belong to no one once the worker is gone. The worker is ended outside
    // the board's lock: the frame it may be writing takes that lock when done.
    std::deque<Fibre*>& queue = worker->LockQueue();
    for (Fibre* fibre : queue)
        delete static_cast<SendDataFibre*>(fibre);
    queue.clear();
    worker->UnlockQueue();
    worker.reset();
    MutexLock lock(*m_pMutex);
    // The deleted frames never reached SendFrame, so their share of the count is cleared here.
    m_queuedCount = 0;
}
