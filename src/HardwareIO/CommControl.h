#pragma once
// The single owner of the serial ports COM1 to COM9. A port is opened once and shared by its
// users (decoder, heat board, start lights: the port registry decides who may share), and
// closed with its last user. One port at a time is the receiving port: the thread
// "CommControlThread" reads it and hands each chunk (1 to 511 bytes, a zero byte behind it)
// to the receive callback. As the decoder's IOPort, CommControl always works on the
// receiving port. COM numbers map to device files through ComPortMap.
//
// Threads: the port's users (the timing-hardware controller, heat board, start lights) open,
// close, write and switch lines from their own threads; "CommControlThread" reads the receiving
// port. "CommControlMutex" guards the handles, open counts, receiving port, flags and callback;
// the thread waits on the device without it (every change of the receiving port or its handle
// wakes that wait), holds it for one read that does not block and delivers after releasing it, under
// m_deliveryMutex, so the receiver may take its own locks. SetReceiveCallback returns only once
// no delivery to the old callback is running.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/IOPort.h"
#include "Platform/ModemLines.h"
#include "Platform/PlatformThread.h"
#include "Platform/SerialDevice.h"

class Mutex;

class CommControl : public IOPort
{
public:
    static constexpr int cMaxReadBytes = 511;
    static constexpr int cWriteTimeoutMs = 2000;

    explicit CommControl(ComPortMap& portMap = ComPortMap::Get(), ModemLines& modemLines = GetSystemModemLines());
    // Closes every port and stops the receive thread, which must not outlive the object.
    ~CommControl();
    CommControl(const CommControl&) = delete;
    CommControl& operator=(const CommControl&) = delete;

    static CommControl& Get(); // the program-wide instance

    void SetReceiveCallback(PortDataCallback callback);
    // Opens the port for one more user; outputOnly false also makes it the receiving port.
    // Raises InvalidPortException when the port is outside 1 to 9 or cannot be opened; its text
    // names the device and the "dialout" group when the user may not open it.
    void Open(uint8_t port, bool outputOnly);
    void Close(uint8_t port);
    void CloseDecoderPort();
    // Whether the port's device exists, without opening it.
    bool IsPortPresent(uint8_t port);
    // Writes to any open port; false (never an exception) on failure.
    bool WriteCommData(const uint8_t* bytes, int32_t count, uint8_t port);
    bool SetRts(uint8_t port);
    bool ClearRts(uint8_t port);
    bool SetDtr(uint8_t port);
    bool ClearDtr(uint8_t port);

    bool Connect(bool raiseRts) override;
    void Disconnect(bool dropRts) override;
    bool WriteCommData(const uint8_t* bytes, int32_t count) override;

    int32_t GetOpenCount(uint8_t port);
    uint8_t GetReceivingPort();
    bool IsConnected();

private:
    void SelectReceivingPort(uint8_t port);
    void OpenComPort(uint8_t port);
    bool StartReceiving();
    bool ChangeLine(uint8_t port, ModemLine line, bool raise);
    // The receiving port, its handle or the receiving flag changed: the thread looks again.
    void NoteReceiveChange();
    void ReadComm();
    static bool IsValidPort(uint8_t port) { return port >= 1 && port <= cMaxComPort; }

    ComPortMap& m_portMap;
    ModemLines& m_modemLines;
    int m_handles[cMaxComPort];
    int32_t m_openCounts[cMaxComPort] = {};
    uint8_t m_receivingPort = 0;
    bool m_connected = false;
    bool m_receiving = false;
    uint64_t m_receiveGeneration = 0;
    WakeSignal m_wake;
    PortDataCallback m_callback;
    // Held while a delivery runs (outside m_pMutex, so the receiver may take its own locks).
    std::recursive_mutex m_deliveryMutex;
    Mutex* m_pMutex;
    std::atomic<bool> m_stopThread{false};
    ThreadHandle m_thread;
};
