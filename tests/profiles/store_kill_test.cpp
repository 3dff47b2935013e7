// A save killed at any moment leaves the store as the old or the new file.
#include <cstdlib>
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/profiles/profile_json.h"
#include "app/profiles/profile_store.h"
#include "tests/profiles/store_fixture.h"

namespace ovn::profiles {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using testing::StoreTest;

constexpr int RECORDS = 80;

ProfileDb generation(int gen) {
    ProfileDb db;
    for (int i = 0; i < RECORDS; ++i) {
        db.put("PAN:K" + std::to_string(i),
               Json{{"firm_name", "Firm " + std::to_string(i) + " राम"},
                    {"address", std::string(100, 'a' + static_cast<char>(gen % 26))},
                    {"gen", gen}});
    }
    return db;
}

// The generation every record of a readable file carries; -1 when the file is
// damaged or mixes generations.
int generation_of(const std::string& text) {
    auto doc = parse_json_document(text);
    if (!doc || !doc->is_object())
        return -1;
    const Json* profiles = &*doc;
    if (doc->contains("format"))
        profiles = &(*doc)["profiles"];
    if (!profiles->is_object() || profiles->size() != RECORDS)
        return -1;
    int gen = -2;
    for (const auto& [k, v] : profiles->items()) {
        const int g = v.value("gen", -1);
        if (gen == -2)
            gen = g;
        if (g != gen || g < 0)
            return -1;
    }
    return gen;
}

TEST_F(StoreTest, KilledSavesNeverDamageTheStore) {
    ProfileStore s = store();
    ASSERT_TRUE(s.save_profile_db(generation(0)));
    std::mt19937 rng(4242);
    int last_seen = 0;
    for (int round = 0; round < 20; ++round) {
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(done[0]);
            ProfileStore writer(data_);
            for (int gen = last_seen + 1;; ++gen) {
                const ProfileDb db = generation(gen);
                writer.save_profile_db(db);
                writer.auto_backup_local(db);
                const char saved = 1;
                if (::write(done[1], &saved, 1) != 1)
                    std::quick_exit(1);
            }
        }
        close(done[1]);
        // One save has gone through; the kill lands somewhere in the next ones.
        char saved = 0;
        ASSERT_EQ(::read(done[0], &saved, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 15000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(done[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        const int gen = generation_of(StoreTest::read(s.db_path()));
        ASSERT_GT(gen, last_seen) << "round " << round << ": store damaged or older";
        last_seen = gen;
    }
    // Backups are written the same way; every finished one is whole.
    ASSERT_TRUE(fs::exists(s.auto_backup_dir()));
    for (const auto& e : fs::directory_iterator(s.auto_backup_dir())) {
        if (e.path().extension() != ".ovnbackup")
            continue;  // a cut-off ".tmp" may stay
        EXPECT_GE(generation_of(StoreTest::read(e.path())), 0) << e.path();
    }
    // The application's own next save goes through over whatever was left.
    EXPECT_TRUE(s.save_profile_db(generation(last_seen + 1)));
    EXPECT_EQ(generation_of(StoreTest::read(s.db_path())), last_seen + 1);
}

}  // namespace
}  // namespace ovn::profiles
