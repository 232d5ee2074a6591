/*
 * Checks that Settings::Snapshot gives an independent and consistent copy of the whole record. The
 * first test compares bytes and getters after the live object has changed. The second takes copies
 * in a loop while another thread writes, and looks for values that do not belong together.
 */
#include "Model/Settings.h"

#include "Debugging/AssertCheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {
std::vector<TrMap> LoanList(uint32_t transponder)
{
    // The list is full and all its entries carry the same number, so a copy holding two different
    // numbers was taken in the middle of a write.
    return std::vector<TrMap>(SettingsLayout::cMaxNoOfLoanTransponders, TrMap{transponder, 7});
}
} // namespace

TEST(SettingsSnapshot, IsTheRecordAsItWasAndLaterChangesNeverReachIt)
{
    Settings live;
    live.SetLapCounterIpAddress("192.168.0.5");
    live.SetLapCounterType(3);
    live.SetRaceWarning(5, 0);
    live.SetLastFolder("/club/meetings/June.krm");
    // These bytes are taken straight from the record, so the comparison does not rely on Snapshot
    // itself.
    std::vector<uint8_t> before(live.GetRecord(), live.GetRecord() + Settings::cRecordSize);

    std::unique_ptr<const Settings> copy = live.Snapshot();
    live.SetLapCounterIpAddress("10.0.0.9");
    live.SetLapCounterType(0);
    live.SetRaceWarning(5, 1);
    live.SetLastFolder("/elsewhere/x.krm");

    EXPECT_EQ(0, std::memcmp(before.data(), copy->GetRecord(), Settings::cRecordSize));
    EXPECT_STREQ("192.168.0.5", copy->GetLapCounterIpAddress());
    EXPECT_EQ(3, copy->GetLapCounterType());
    EXPECT_FALSE(copy->GetRaceWarning(5));
    // Only the folder part of the path given to SetLastFolder is kept here, with its closing
    // slash.
    EXPECT_STREQ("/club/meetings/", copy->GetDataFolder());
    // A copy of a copy is the same record.
    EXPECT_EQ(0, std::memcmp(copy->GetRecord(), copy->Snapshot()->GetRecord(), Settings::cRecordSize));
    EXPECT_STREQ("10.0.0.9", live.GetLapCounterIpAddress());
}

TEST(SettingsSnapshot, TakenWhileTheSettingsScreenWritesItNeverHoldsHalfAWrite)
{
    ResetAssertionReportCountForTesting();
    Settings live;
    // Filled before the thread starts, so even the first copy must hold a full list; a shorter one
    // counts as torn.
    live.SetLoanTransponders(LoanList(1));
    constexpr uint32_t cWrites = 300;
    std::atomic<bool> writing{true};
    std::thread screen([&] {
        for (uint32_t i = 2; i <= cWrites; ++i) {
            live.SetLoanTransponders(LoanList(i));
            // A type of none also clears the port: both or neither.
            live.SetLapCounterType(i % 2 == 0 ? 0 : 2);
            if (i % 2 != 0)
                live.SetLapCounterPort(1);
        }
        writing = false;
    });
    int torn = 0;
    int taken = 0;
    // The second condition makes sure of at least one copy, even if the writer finishes before
    // this loop begins.
    while (writing || taken == 0) {
        std::unique_ptr<const Settings> copy = live.Snapshot();
        ++taken;
        std::vector<TrMap> loans;
        copy->GetLoanTransponders(loans);
        if (loans.size() != SettingsLayout::cMaxNoOfLoanTransponders) {
            ++torn;
            continue;
        }
        for (const TrMap& loan : loans)
            torn += loan.transponder != loans[0].transponder ? 1 : 0;
        // Type 0 goes with port 255. With i = 3 the writer sets type 2 and then port 1; with i = 4
        // it sets type 0, and a copy showing type 0 with port 1 would have caught half of that
        // call.
        torn += copy->GetLapCounterType() == 0 && copy->GetLapCounterPort() != 255 ? 1 : 0;
    }
    // The thread uses live and writing by reference, so it must end before they go out of scope.
    screen.join();
    EXPECT_EQ(0, torn) << "of " << taken << " copies";
    EXPECT_EQ(0, GetAssertionReportCount());
}
