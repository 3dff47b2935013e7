// An individual bidder who keeps the address (and, for one case, the name)
// in Hindi: Annexure II and both undertakings print the Devanagari values
// as themselves, searchable in the bid, in a font embedded as a subset.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "annexure_rfp.h"
#include "app/common/text.h"
#include "app/pdfedit/text_font.h"

namespace ovn::annexures {
namespace {

namespace fs = std::filesystem;
using testing::AnnexureRfp;

// "ग्राम व पोस्ट खजूरी, तहसील हुजूर, जिला भोपाल (म.प्र.) - 462043"
const std::string HINDI_ADDRESS =
    "\u0917\u094D\u0930\u093E\u092E \u0935 \u092A\u094B\u0938\u094D\u091F \u0916\u091C\u0942"
    "\u0930\u0940, \u0924\u0939\u0938\u0940\u0932 \u0939\u0941\u091C\u0942\u0930, \u091C\u093F"
    "\u0932\u093E \u092D\u094B\u092A\u093E\u0932 (\u092E.\u092A\u094D\u0930.) - 462043";
const std::string HUZUR = "\u0939\u0941\u091C\u0942\u0930";   // हुजूर
const std::string BHOPAL = "\u092D\u094B\u092A\u093E\u0932";  // भोपाल
const std::string HINDI_NAME =
    "\u0930\u092E\u0947\u0936 \u0915\u0941\u092E\u093E\u0930 "
    "\u0936\u0930\u094D\u092E\u093E";  // रमेश कुमार शर्मा

profiles::BidderRecord individual(const std::string& address, const std::string& name) {
    profiles::BidderRecord f = testing::proprietor();
    f["constitution"] = "Individual";
    f["firm_name"] = name;
    f["proprietor_name"] = name;
    f["gstin"] = "";
    f["address"] = address;
    f["district"] = "BHOPAL";
    f["tehsil"] = "HUZUR";
    return f;
}

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    std::array<char, 4096> buf{};
    size_t n = 0;
    while (p && (n = std::fread(buf.data(), 1, buf.size(), p.get())) > 0)
        out.append(buf.data(), n);
    return out;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct FilledBid {
    fs::path file;
    int p2 = -1, p8 = -1, p10 = -1;
    uintmax_t size = 0;
    // What a reader extracts from page n (0-based), white space collapsed.
    std::string text(int n) const {
        return norm(run("pdftotext -f " + std::to_string(n + 1) + " -l " + std::to_string(n + 1) +
                        " " + file.string() + " - 2>/dev/null"));
    }
};

FilledBid fill(const profiles::BidderRecord& firm, const std::string& name) {
    AnnexureRfp rfp = AnnexureRfp::model();
    FilledBid bid;
    bid.p2 = rfp.annexure(2);
    bid.p8 = rfp.annexure(8);
    bid.p10 = rfp.annexure(10);
    const analysis::RfpRecord r = testing::sehore_rfp();
    fill_annexure_ii(rfp.session(), rfp.pages(), bid.p2, firm, r, &testing::signature());
    fill_annexure_viii(rfp.session(), rfp.pages(), bid.p8, firm, r, &testing::signature(),
                       "Nil/None");
    fill_annexure_x(rfp.session(), rfp.pages(), bid.p10, firm, r, {r}, &testing::signature());
    bid.file = fs::temp_directory_path() /
               ("ovn_hindi_" + name + "_" + std::to_string(::getpid()) + ".pdf");
    rfp.save_output(bid.file);
    bid.size = fs::file_size(bid.file);
    for (int p : {bid.p2, bid.p8, bid.p10})
        rfp.render(p, "hindi_" + name + "_p" + std::to_string(p + 1));
    return bid;
}

class HindiBidder : public ::testing::Test {
protected:
    void SetUp() override { pdfedit::set_unicode_font_file(testing::unicode_font_file()); }
};

TEST_F(HindiBidder, DevanagariValuesArePrintedAndExtractedOnEveryForm) {
    const FilledBid latin =
        fill(individual(testing::proprietor()["address"], "RAMESH KUMAR SHARMA"), "latin");
    const FilledBid hindi = fill(individual(HINDI_ADDRESS, "RAMESH KUMAR SHARMA"), "address");
    const FilledBid named = fill(individual(HINDI_ADDRESS, HINDI_NAME), "name");

    for (const FilledBid* bid : {&hindi, &named}) {
        // Annexure II's address rows and both contact blocks carry the
        // address; nowhere does it turn into question marks.
        for (int p : {bid->p2, bid->p8, bid->p10}) {
            const std::string text = bid->text(p);
            EXPECT_GE(count_of(text, HUZUR), 1u) << "page " << p + 1 << ": " << text;
            EXPECT_GE(count_of(text, BHOPAL), 1u) << "page " << p + 1;
            EXPECT_EQ(text.find("???"), std::string::npos) << "page " << p + 1 << ": " << text;
        }
        EXPECT_NE(bid->text(bid->p2).find(HINDI_ADDRESS), std::string::npos) << bid->text(bid->p2);
    }
    for (int p : {named.p8, named.p10})
        EXPECT_GE(count_of(named.text(p), HINDI_NAME), 1u) << named.text(p);

    // The bid grows by the embedded subset: a few kilobytes, far less than
    // the font file itself.
    const auto font_file = fs::file_size(testing::unicode_font_file());
    std::printf(
        "bid sizes: Latin %ju, Hindi address %ju (+%jd), Hindi name too %ju (+%jd); "
        "font file %ju\n",
        latin.size, hindi.size, static_cast<intmax_t>(hindi.size - latin.size), named.size,
        static_cast<intmax_t>(named.size - latin.size), font_file);
    EXPECT_LT(hindi.size, latin.size + font_file / 6);
    EXPECT_LT(named.size, latin.size + font_file / 5);

    if (!std::getenv("OVN_KEEP_HINDI_BIDS"))
        for (const FilledBid* bid : {&latin, &hindi, &named})
            fs::remove(bid->file);
}

}  // namespace
}  // namespace ovn::annexures
