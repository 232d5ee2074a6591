#include "Model/LapTimeList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Reference = std::vector<CDetailedResultLaptime>;

void ExpectSame(const LapTimeList& list, const Reference& reference, const std::string& where)
{
    ASSERT_EQ(list.size(), reference.size()) << where;
    ASSERT_GE(list.capacity(), list.size()) << where;
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(list[i], reference[i]) << where << " lap " << i;
}

CDetailedResultLaptime Lap(uint32_t time)
{
    return CDetailedResultLaptime(time, time % 5 == 0 ? 0 : 1);
}

// Two lists and their std::vector models through a long random run of every change a result
// makes, growing from nothing past the longest pooled room (256 laps) into heap blocks and
// shrinking back, copied and moved both ways between short and long lists.
TEST(LapTimeListTest, FollowsAVectorThroughGrowthCopiesMovesAndErasures)
{
    std::mt19937 random(20261217);
    LapTimeList lists[2];
    Reference models[2];
    uint32_t next = 1000;
    for (int step = 0; step < 20000; ++step) {
        const int which = static_cast<int>(random() % 2);
        LapTimeList& list = lists[which];
        Reference& model = models[which];
        LapTimeList& other = lists[1 - which];
        Reference& otherModel = models[1 - which];
        const uint32_t op = random() % 100;
        if (op < 55) {
            const CDetailedResultLaptime lap = Lap(next++);
            list.push_back(lap);
            model.push_back(lap);
        } else if (op < 65 && !model.empty()) {
            const size_t at = random() % model.size();
            EXPECT_EQ(list.erase(list.begin() + at), list.begin() + at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op < 72) {
            const size_t size = random() % 400;
            list.resize(size);
            model.resize(size);
        } else if (op < 78) {
            const size_t room = random() % 600;
            list.reserve(room);
            ASSERT_GE(list.capacity(), room);
        } else if (op < 86) {
            list = other;
            model = otherModel;
        } else if (op < 90) {
            LapTimeList copy(other);
            Reference copyModel(otherModel);
            copy.emplace_back(next, 0);
            copyModel.emplace_back(next++, 0);
            ExpectSame(other, otherModel, "source of a copy");
            list = std::move(copy);
            model = std::move(copyModel);
        } else if (op < 93) {
            std::swap(list, other);
            std::swap(model, otherModel);
        } else if (op < 95) {
            list.clear();
            model.clear();
        } else if (!model.empty()) {
            list.pop_back();
            model.pop_back();
        }
        ExpectSame(lists[0], models[0], "list 0 at step " + std::to_string(step));
        ExpectSame(lists[1], models[1], "list 1 at step " + std::to_string(step));
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(LapTimeList(3, Lap(7)), (LapTimeList{Lap(7), Lap(7), Lap(7)}));
    EXPECT_FALSE(LapTimeList{Lap(7)} == (LapTimeList{CDetailedResultLaptime(7, 0)}));
}

// Lists built, freed and built again on several threads at once, half of each thread's lists
// freed by another thread: no block is given to two lists, and none is lost to a list.
TEST(LapTimeListTest, ListsOfManyThreadsKeepTheirOwnLaps)
{
    constexpr int cThreads = 4;
    constexpr int cLists = 300;
    std::vector<std::vector<LapTimeList>> made(cThreads);
    auto fill = [](LapTimeList& list, int owner, int index) {
        const auto length = static_cast<uint32_t>(index % 40 + (index % 7 == 0 ? 300 : 0));
        for (uint32_t lap = 0; lap < length; ++lap)
            list.emplace_back(static_cast<uint32_t>(owner * 1000000 + index * 1000) + lap, 1);
    };
    auto check = [](const LapTimeList& list, int owner, int index) {
        const auto length = static_cast<uint32_t>(index % 40 + (index % 7 == 0 ? 300 : 0));
        if (list.size() != length)
            return false;
        for (uint32_t lap = 0; lap < length; ++lap)
            if (list[lap].GetTime() != static_cast<uint32_t>(owner * 1000000 + index * 1000) + lap)
                return false;
        return true;
    };
    for (int t = 0; t < cThreads; ++t) {
        made[t].resize(cLists);
        for (int i = 0; i < cLists; ++i)
            fill(made[t][i], t, i);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread remakes its own set's even lists and the next set's odd lists, all
            // made on the main thread: no list is touched by two threads, but blocks go back
            // to the store from threads other than the one that took them.
            for (int round = 0; round < 5; ++round) {
                for (int i = round % 2; i < cLists; i += 2) {
                    const int owner = i % 2 == 0 ? t : (t + 1) % cThreads;
                    LapTimeList& list = made[owner][i];
                    list = LapTimeList();
                    fill(list, owner, i);
                    LapTimeList copy(list);
                    copy.push_back(Lap(1));
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < cThreads; ++t)
        for (int i = 0; i < cLists; ++i)
            EXPECT_TRUE(check(made[t][i], t, i)) << "thread " << t << " list " << i;
}

} // namespace
