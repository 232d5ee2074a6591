// The main window's close: the close query and its questions, the end of a session, a
// termination signal, and the order in which the outputs and their threads stop.
#include "Forms/MainForm.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/QtSpectatorDisplays.h"
#include "Components/ScreenSaverInhibitor.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/ThreadDatabase.h"
#include "DisplayOutput/DisplayRefresher.h"
#include "Forms/QtMessageBoxService.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/Meeting.h"
#include "Model/PlatformSettings.h"
#include "Model/Settings.h"
#include "Platform/ProcessPriority.h"
#include "ResultsOutput/VantorManager.h"
#include "Timing/AudioOut.h"
#include "Timing/DisplayManager.h"
#include "Timing/HeatBoard.h"
#include "Timing/LightsControl.h"
#include "Timing/PracticeTimer.h"
#include "Timing/RaceTimer.h"

#include <QCloseEvent>
#include <QFile>

// Their threads end before the settings are saved, each stopped here rather than at the
// process's end, so nothing runs while the program exits. Passings stop first: the practice
// timer and the race clock; then what they feed; the results-service queue once nothing adds to
// it; the timing hardware's link last.
void TMainDlg::StopOutputs()
{
    if (!m_outputsStarted)
        return;
    m_outputsStarted = false;
    if (PracticeTimer::Get().IsRunning())
        PracticeTimer::Get().Stop();
    CloseStep("practice timer");
    // The race clock stops posting before the display manager's worker, which feeds the heat board.
    SetReportSectionWriter(ReportSection::RaceTimerHistory, nullptr);
    RaceTimer::Get().Shutdown();
    CloseStep("race clock");
    DisplayManager::Get().Shutdown();
    CloseStep("display manager");
    // The heat board stops reading standings first.
    HeatBoard::Get().SetStandingsSource(nullptr);
    HeatBoard::Get().Shutdown();
    LightsControl::Get().Shutdown();
    DisplayRefresher::Get().Stop();
    if (auto displays = std::dynamic_pointer_cast<QtSpectatorDisplays>(GetDisplayDevices()))
        displays->CloseWindows();
    AudioOut::Get().Stop();
    CloseStep("track-side outputs");
    StopBroadcast();
    VantorManager::Get().StopQueue();
    CloseStep("results-service queue");
    m_hardware->Shutdown();
    CloseStep("timing hardware");
}

void TMainDlg::CloseStep(const char* name)
{
    DebugLog("Close: %s stopped", name);
    if (m_deps.closeStepObserver)
        m_deps.closeStepObserver(name);
}

void TMainDlg::StopDesktopServices()
{
    if (m_inhibitor)
        m_inhibitor->Release();
    if (m_priority)
        m_priority->Restore();
}

void TMainDlg::AddCloseQueryHook(std::function<bool()> hook)
{
    m_closeQueryHooks.push_back(std::move(hook));
}

bool TMainDlg::FormCloseQuery()
{
    DebugLog("TMainDlg::FormCloseQuery");
    // A heat that has just ended is stored and saved before anything is asked.
    RaceTimer::Get().RunPendingGuiWork();
    bool canClose = false;
    try {
        if (!m_hardware->IsFree())
            throw KVTException(cStopTimingFirstCode);
        // An edit in progress is finished by its exit handler.
        if (isVisible() && isEnabled())
            setFocus();
        GetMeeting().New(false);
        GetChampionship().Reset(true);
        GetArchive().Reset(true);
        canClose = true;
        for (auto& hook : m_closeQueryHooks) {
            if (hook && !hook()) {
                canClose = false;
                break;
            }
        }
    } catch (KVTException& e) {
        e.Show();
        canClose = false;
    }
    DebugLog("TMainDlg::FormCloseQuery - Complete");
    return canClose;
}

void TMainDlg::FormClose()
{
    DebugLog("TMainDlg::FormClose");
    RaceTimer::Get().RunPendingGuiWork();
    StopOutputs();
    try {
        Settings::Get().Save();
        PlatformSettings::Get().Save(PlatformSettings::GetFileName());
        // The screen saver may start again and the priority is back to normal.
        StopDesktopServices();
        if (m_deps.suspendThreadsAtClose)
            SuspendAllThreads();
    } catch (KVTException&) {
        // Nothing is shown: the program closes all the same.
    }
    DebugLog("TMainDlg::FormClose - Complete");
}

void TMainDlg::closeEvent(QCloseEvent* event)
{
    // A second close while the first one's questions are open (a signal, another click) waits
    // for their answer.
    if (m_closeQueryRunning) {
        event->ignore();
        return;
    }
    if (!m_closeAgreed) {
        m_closeQueryRunning = true;
        const bool canClose = FormCloseQuery();
        m_closeQueryRunning = false;
        if (!canClose) {
            event->ignore();
            return;
        }
    }
    FormClose();
    event->accept();
}

bool TMainDlg::SessionEndQuery(bool mayAsk)
{
    if (m_closeAgreed)
        return true;
    RaceTimer::Get().RunPendingGuiWork();
    if (!mayAsk || m_closeQueryRunning) {
        // Nothing can be asked: what needs no question is kept.
        DebugLog("Session ends without the close questions");
        try {
            Settings::Get().Save();
        } catch (KVTException&) {
        }
        return true;
    }
    m_closeQueryRunning = true;
    const bool canClose = FormCloseQuery();
    m_closeQueryRunning = false;
    if (!canClose)
        return false;
    // The window then closes the normal way, once the session manager has its answer.
    m_closeAgreed = true;
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
    return true;
}

void TMainDlg::CloseForSignal()
{
    // A box that only tells something would hold the program up until someone clicks it; one
    // that asks is answered as part of the close.
    if (const int closed = CloseOpenNoticeBoxes())
        DebugLog("Signal: %i message boxes closed", closed);
    m_closeForSignal = true;
    // Closed from the event loop, once a box's own loop has ended; before the first show the
    // close waits for the window to be drawn.
    if (m_shown)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible())
                    close();
            },
            Qt::QueuedConnection);
}
