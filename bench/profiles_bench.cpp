// Profile store and bidder text: load and save of stores of many profiles,
// restore of a large backup, reading a bidder note.
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "app/profiles/bidder_text.h"
#include "app/profiles/profile_json.h"
#include "app/profiles/profile_store.h"

namespace {

namespace fs = std::filesystem;
using namespace ovn::profiles;
using Json = nlohmann::ordered_json;

// Returns a path with a random number in its name and clears anything already there. The directory
// is not created here.
fs::path fresh_dir() {
    std::random_device rd;
    fs::path p = fs::temp_directory_path() / ("ovn_profiles_bench_" + std::to_string(rd()));
    fs::remove_all(p);
    return p;
}

// Builds n profiles that differ in name, address and key. The number in the PAN runs from 1000 to
// 9999 so that it keeps four digits: i = 0 and i = 9000 both give ABCDE1000F. The key uses i
// itself and stays unique.
ProfileDb store_of(std::int64_t n) {
    ProfileDb db;
    for (std::int64_t i = 0; i < n; ++i) {
        Json r = Json::object();
        r["constitution"] = "Proprietorship";
        r["firm_name"] = "Firm " + std::to_string(i);
        r["pan"] = "ABCDE" + std::to_string(1000 + i % 9000) + "F";
        r["address"] = "House " + std::to_string(i) + ", Kolar Road, Bhopal 462042";
        r["net_worth"] = 1500000.0;
        r["_title"] = "Firm " + std::to_string(i) + " | Proprietorship";
        db.put("PAN:K" + std::to_string(i), std::move(r));
    }
    return db;
}

// The store is written once during setup, and each iteration loads it whole. The three sizes show
// how loading grows with the number of profiles.
void BM_LoadStore(benchmark::State& state) {
    const fs::path dir = fresh_dir();
    ProfileStore store(dir);
    store.save_profile_db(store_of(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.load_profile_db().size());
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadStore)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveOneProfile(benchmark::State& state) {
    const fs::path dir = fresh_dir();
    ProfileStore store(dir);
    store.save_profile_db(store_of(state.range(0)));
    // This PAN matches none of those made by store_of. The same firm is saved in every iteration,
    // so from the second one on it has been saved before.
    Json firm = {{"constitution", "Proprietorship"}, {"firm_name", "New"}, {"pan", "NEWPN1234N"}};
    for (auto _ : state)
        benchmark::DoNotOptimize(store.save_bidder_profile(firm).key);
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveOneProfile)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RestoreBackup(benchmark::State& state) {
    const fs::path dir = fresh_dir();
    ProfileStore source(dir / "source");
    source.save_profile_db(store_of(state.range(0)));
    const fs::path backup = dir / "in.ovnbackup";
    source.write_profile_backup(backup);
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the old target and opening a new one are done with the clock stopped. Without
        // the removal, later iterations would restore over the profiles of the first.
        fs::remove_all(dir / "target");
        ProfileStore target(dir / "target");
        state.ResumeTiming();
        benchmark::DoNotOptimize(target.restore_profiles(backup, {}, {})->added);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_RestoreBackup)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ParseBidderNote(benchmark::State& state) {
    // Mixes labelled lines, such as PAN and EMAIL, with bare ones such as the amount, the places
    // and the address, so the parser meets both kinds.
    const std::string note =
        "M/S SHARMA ENTERPRISES (RAJESH SHARMA S/O. RAMESH SHARMA) 05.08.1985\n"
        "BIDDER TYPE: Proprietorship\nPAN: ABCDE1234F\nAADHAAR: 1234 5678 9012\n"
        "GST: 23ABCDE1234F1Z5\nEMAIL: a@b.in\nMOB: 9876543210\nMPT ID: x\nMPT PW: y\n"
        "UDIN: 1\n15,00,000.00\n(Fifteen Lakh Only)\nUDYAM-MP-12-0012345 dt 01.04.2021\n"
        "Madhya Pradesh\nBhopal\nBhopal\nHuzur\nPhanda\nKolar\nKolar GP\n"
        "H.No. 12, Kolar Road, Bhopal\n462042\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_bidder_text_blob(note).fields.size());
}
// No unit is given, so the result is in nanoseconds, unlike the milliseconds of the benchmarks
// above.
BENCHMARK(BM_ParseBidderNote);

}  // namespace
