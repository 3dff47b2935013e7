/*
 * Checks a bounded session store that drops the least recently used entry when full and entries
 * past a maximum age. Each store and find is given its time as an argument, so the tests move time
 * by adding to T0 and never wait. The short values tell which store a found session came from.
 */
#include "app/live/fresh_sessions.h"

#include <string>

#include <gtest/gtest.h>

namespace ovn::live {
namespace {

using namespace std::chrono_literals;
using Map = BoundedSessionMap<std::string>;

const Map::Clock::time_point T0{};

TEST(FreshSessions, KeepsTheMostRecentlyUsed) {
    Map m(3, 25min);
    m.store("2025_A_1_1", "s1", T0);
    m.store("2025_A_2_1", "s2", T0);
    m.store("2025_A_3_1", "s3", T0);
    // Using the oldest makes it the newest.
    EXPECT_EQ(m.find("2025_A_1_1", T0), "s1");
    // A fourth key for three places: after the lookup above, the second key is the least recently
    // used and goes.
    m.store("2025_A_4_1", "s4", T0);
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(m.find("2025_A_2_1", T0), std::nullopt);
    EXPECT_EQ(m.find("2025_A_1_1", T0), "s1");
    EXPECT_EQ(m.find("2025_A_3_1", T0), "s3");
    EXPECT_EQ(m.find("2025_A_4_1", T0), "s4");
}

TEST(FreshSessions, ManyTendersStayWithinTheLimit) {
    Map m(PORTAL_SESSION_LIMIT, PORTAL_SESSION_MAX_AGE);
    for (int i = 0; i < 10000; ++i)
        m.store("2025_DC_" + std::to_string(i) + "_1", "s", T0 + std::chrono::seconds(i));
    EXPECT_EQ(m.size(), PORTAL_SESSION_LIMIT);
    EXPECT_TRUE(m.find("2025_DC_9999_1", T0 + 10000s).has_value());
    EXPECT_FALSE(m.find("2025_DC_0_1", T0 + 10000s).has_value());
}

TEST(FreshSessions, AgedSessionsAreDropped) {
    Map m(4, 25min);
    m.store("2025_A_1_1", "s1", T0);
    // The limit is inclusive: at exactly 25 minutes the session is still found, one second later
    // the lookup removes it and size() falls to 0.
    EXPECT_EQ(m.find("2025_A_1_1", T0 + 25min), "s1");
    // Use does not extend the age: the session was made at T0.
    EXPECT_EQ(m.find("2025_A_1_1", T0 + 25min + 1s), std::nullopt);
    EXPECT_EQ(m.size(), 0u);
    m.store("2025_A_1_1", "s1b", T0 + 30min);
    EXPECT_EQ(m.find("2025_A_1_1", T0 + 40min), "s1b");
}

TEST(FreshSessions, StoreReplaces) {
    Map m(2, 25min);
    m.store("k", "old", T0);
    m.store("k", "new", T0 + 1min);
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.find("k", T0 + 2min), "new");
    m.clear();
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.find("k", T0), std::nullopt);
}

}  // namespace
}  // namespace ovn::live
