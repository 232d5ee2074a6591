// The records above the model that the end of a meeting reaches: the personal-best store and
// the championship.
#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Foundation/OutputDestination.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Timing/RaceTimer.h"

// Installs captureless lambdas that fetch settings, meeting, archive and championship when they
// run, so calling this early touches none of them. Results of a meeting that ends before this call
// do not reach the store through the hook.
void InstallRaceFinishedRecordHooks()
{
    Meeting::SetPersonalBestsHook([] {
        Settings& settings = Settings::Get();
        Meeting& meeting = GetMeeting();
        TrackInfo track{};
        settings.GetTrack(meeting.GetTrackNumber(), track);
        CPersonalBestManager& store = GetPersonalBestManager();
        store.AddMeetingResults(GetArchive(), meeting, track.countFinalsForPbs != 0);
        // Saved before the broadcast, so an exception from the output cannot cost the newly added
        // bests.
        store.Save(settings.GetPersonalBestFile());
        if (settings.GetAutoBroadcastPbs())
            store.Output(OutputDestination(eBroadcastOutput, nullptr, 1));
    });
    Meeting::SetChampionshipLoadedQuery([] { return GetChampionship().IsLoaded(); });
}
