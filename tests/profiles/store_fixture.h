/*
 * Gives store tests a folder of their own under the system's temporary directory and a clock they
 * control. Every store() call builds a new ProfileStore over the same data_ path and the same
 * now_, so separate objects meet only through the files on disk. The write and read helpers go
 * past the store, to plant or inspect file contents directly.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/common/atomic_file.h"
#include "app/profiles/profile_store.h"

namespace ovn::profiles::testing {

// A fresh data folder per test and a clock the test moves by hand.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() /
                ("ovn_profiles_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_);
        data_ = root_ / "Data";
        now_ = std::chrono::system_clock::from_time_t(1'765'000'000);
    }
    void TearDown() override {
        std::error_code ec;
        // Owner rights are added back first, as a folder without them could not be emptied. Errors
        // go to ec, so clean-up never throws.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }

    ProfileStore store() {
        // The clock reads now_ through this, so a store must not outlive its fixture.
        return ProfileStore(data_, [this] { return now_; });
    }
    void tick(int seconds = 1) { now_ += std::chrono::seconds(seconds); }

    static void write(const std::filesystem::path& p, const std::string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string read(const std::filesystem::path& p) { return ovn::read_whole_file(p); }

    static BidderRecord bidder(const std::string& name, const std::string& pan,
                               const std::string& proprietor = "") {
        BidderRecord r = nlohmann::ordered_json::object();
        r["constitution"] = "Proprietorship";
        r["firm_name"] = name;
        r["proprietor_name"] = proprietor;
        r["pan"] = pan;
        r["net_worth"] = 1500000.0;
        return r;
    }

    std::filesystem::path root_;
    std::filesystem::path data_;
    std::chrono::system_clock::time_point now_;
};

}  // namespace ovn::profiles::testing
