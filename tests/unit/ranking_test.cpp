// rank_insert: a bounded list in descending order of score that keeps the
// best entries offered, equal scores in the order they came.
#include "players/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trulen {
namespace {

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

// Offers the entries in order to a fresh list of `capacity`; answers the list.
Entries rank(std::uint8_t capacity, const Entries& offered) {
    // A new list per call, so no table case or trial sees entries left by another.
    RankingList ranking{.capacity = capacity};
    for (const auto& [name, score] : offered) {
        // The count before the insert tells what it must be after: one more until the list is
        // full, then unchanged, even when the new entry pushes another out. With capacity 3, four
        // offers give counts 1, 2, 3, 3.
        std::uint8_t before = ranking.count;
        rank_insert(ranking, String10::from(name), 7, score);
        EXPECT_EQ(ranking.count, std::min<int>(before + 1, capacity));
    }
    Entries list;
    // Places are counted from 1, so the loop runs up to and including count. The level, the same 7
    // for each offer, is not carried into the result.
    for (int p = 1; p <= ranking.count; ++p)
        list.emplace_back(std::string(ranking.places[p].name.view()), ranking.places[p].score);
    return list;
}

TEST(RankInsert, Table) {
    struct Case {
        const char* name;
        std::uint8_t capacity;
        Entries offered;
        Entries expected;
    } cases[] = {
        {"an empty list takes the first", 3, {{"A", 5}}, {{"A", 5}}},
        {"descending order", 5, {{"A", 10}, {"B", 30}, {"C", 20}}, {{"B", 30}, {"C", 20}, {"A", 10}}},
        {"equal scores in the order inserted", 5, {{"A", 50}, {"B", 50}, {"C", 50}}, {{"A", 50}, {"B", 50}, {"C", 50}}},
        {"90, 80, 70 and 10: the 10 is left out",
         3,
         {{"A", 90}, {"B", 80}, {"C", 70}, {"D", 10}},
         {{"A", 90}, {"B", 80}, {"C", 70}}},
        {"then 75 pushes 70 out",
         3,
         {{"A", 90}, {"B", 80}, {"C", 70}, {"D", 10}, {"E", 75}},
         {{"A", 90}, {"B", 80}, {"E", 75}}},
        {"then 85 goes second",
         3,
         {{"A", 90}, {"B", 80}, {"C", 70}, {"D", 10}, {"E", 75}, {"F", 85}},
         {{"A", 90}, {"F", 85}, {"B", 80}}},
        {"90, 80, 70 and 80: the new 80 second of the equal, 70 out",
         3,
         {{"A", 90}, {"B", 80}, {"C", 70}, {"D", 80}},
         {{"A", 90}, {"B", 80}, {"D", 80}}},
        {"equal to the last place of a full list is left out",
         3,
         {{"A", 90}, {"B", 80}, {"C", 70}, {"D", 70}},
         {{"A", 90}, {"B", 80}, {"C", 70}}},
        {"a new best in a full list",
         3,
         {{"A", 90}, {"B", 80}, {"C", 70}, {"D", 100}},
         {{"D", 100}, {"A", 90}, {"B", 80}}},
        {"negative totals rank below zero",
         20,
         {{"A", 0}, {"B", -10}, {"C", 5}, {"D", -1}},
         {{"C", 5}, {"A", 0}, {"D", -1}, {"B", -10}}},
        {"totals past 16 bits",
         20,
         {{"A", 32767}, {"B", 50000}, {"C", -40000}},
         {{"B", 50000}, {"A", 32767}, {"C", -40000}}},
        {"capacity 1 keeps the first of the best", 1, {{"A", 10}, {"B", 5}, {"C", 20}, {"D", 20}}, {{"C", 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rank(c.capacity, c.offered), c.expected);
    }
}

// What the list must hold: the first `capacity` of all entries offered, by
// descending score, equal scores in the order offered.
Entries best_of(std::uint8_t capacity, Entries offered) {
    // The sort must be stable: the comparison sees scores alone, so equal scores keep the order
    // offered only because the sort preserves it. The parameter is a copy, which leaves the
    // caller's list unsorted.
    std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Without the size check, resize would pad a short list with empty names and zero scores.
    if (offered.size() > capacity) offered.resize(capacity);
    return offered;
}

TEST(RankInsert, TwentyFiveEntriesInAListOfTwenty) {
    Entries offered;
    // 37 leaves 4 on division by 11, so the scores jump about between -30 and 70: 0 gives -30, 1
    // gives 10, 2 gives 50. They repeat after 11 entries, so each score comes two or three times.
    // The five left out are the three at -30 and the two at -20.
    for (int i = 0; i < 25; ++i) offered.emplace_back("P" + std::to_string(i), (i * 37) % 11 * 10 - 30);
    Entries list = rank(20, offered);
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list, best_of(20, offered));
}

TEST(RankInsert, AlwaysTheBestInOrder) {
    // A fixed seed makes each run offer the same lists, so a failing trial can be repeated.
    std::uint32_t seed = 2024;
    auto next = [&seed](std::uint32_t n) {
        // Unsigned arithmetic wraps by definition. The result comes from the upper 16 bits, as the
        // low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int c : {1, 2, 3, 7, 20}) {
        const auto capacity = static_cast<std::uint8_t>(c);
        for (int trial = 0; trial < 200; ++trial) {
            Entries offered;
            // From 0 to 30 entries: empty lists and lists shorter than the capacity are possible
            // too.
            std::size_t n = next(31);
            // Only nine scores, -100 to 100 in steps of 25, so ties are frequent.
            for (std::size_t i = 0; i < n; ++i)
                offered.emplace_back("N" + std::to_string(i), static_cast<std::int32_t>(next(9)) * 25 - 100);
            SCOPED_TRACE("capacity " + std::to_string(capacity) + ", trial " + std::to_string(trial));
            ASSERT_EQ(rank(capacity, offered), best_of(capacity, offered));
        }
    }
}

TEST(RankInsert, KeepsNameAndLevel) {
    RankingList ranking{.capacity = 3};
    // Level and score differ, so a mix-up of the two would show.
    rank_insert(ranking, String10::from("Bartholomaeus"), 42, 7);
    ASSERT_EQ(ranking.count, 1);
    EXPECT_EQ(ranking.places[1].name.view(), "Bartholoma");
    EXPECT_EQ(ranking.places[1].level, 42);
    EXPECT_EQ(ranking.places[1].score, 7);
}

}  // namespace
}  // namespace trulen
