// The crossing between Qt's strings and paths and the core's.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/common/gui/qt_convert.h"

namespace ovn::gui {
namespace {

namespace fs = std::filesystem;

TEST(QtConvert, TextRoundTripsThroughUtf8) {
    // The last case gives its length, 8 + 1 + 3 = 12, because a string built from the bare literal
    // would end at the nul.
    const std::string cases[] = {
        "",
        "Orvane By OVN",
        "Reliable \u2022 Secure \u2022 Perfect",
        "\u0938\u0940\u0939\u094b\u0930 \u091c\u093f\u0932\u093e",  // Devanagari
        "emoji \U0001F4C4 outside the BMP",
        std::string("embedded\0nul", 12),
    };
    for (const auto& text : cases) {
        const QString q = to_qstring(text);
        EXPECT_EQ(to_utf8(q), text);
    }
    // The rupee sign takes three bytes in UTF-8 but one QChar; a conversion byte by byte would
    // give three.
    EXPECT_EQ(to_qstring(std::string("\u20b9 100")), QString(QChar(0x20b9)) + " 100");
    EXPECT_EQ(to_qstring(std::string("\u0938")).size(), 1);
    EXPECT_EQ(to_qstring(std::string("\U0001F4C4")).size(), 2);  // a surrogate pair
}

TEST(QtConvert, InvalidUtf8BecomesReplacementCharacters) {
    // The literal is split because a hex escape takes in all hex digits that follow, and "\xffb"
    // would be read as one character.
    const QString q =
        to_qstring(std::string("a\xff"
                               "b"));
    // One bad byte becomes one U+FFFD, and the text on both sides survives.
    EXPECT_EQ(q, QString("a") + QChar(0xfffd) + "b");
}

TEST(QtConvert, PathsNameTheSameFileOnBothSides) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() /
                         ("ovn-qt-convert-" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path names[] = {
        dir / "plain.pdf",
        dir / "with space & ampersand.pdf",
        dir / "\u0928\u093f\u0935\u093f\u0926\u093e \u092a\u0924\u094d\u0930.pdf",
        dir / "sub dir" / "\u00e9t\u00e9.pdf",
    };
    for (const fs::path& p : names) {
        // One name lies in a subfolder, which must exist before the stream can create the file.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        const QString q = path_to_qstring(p);
        // Qt's file classes find the file the core wrote...
        EXPECT_TRUE(QFileInfo::exists(q)) << p;
        EXPECT_EQ(QFileInfo(q).fileName(), to_qstring(p.filename().string())) << p;
        // ...and a name from Qt comes back as the same path.
        EXPECT_EQ(qstring_to_path(q), p);
        // Only file names are compared: for the file in "sub dir" the path joined here lacks that
        // folder and differs from p.
        EXPECT_EQ(qstring_to_path(QDir(path_to_qstring(dir)).filePath(QFileInfo(q).fileName()))
                      .filename(),
                  p.filename());
    }
    // Empty stays empty both ways, so "no path" does not turn into a folder such as ".".
    EXPECT_EQ(qstring_to_path(QString()), fs::path());
    EXPECT_TRUE(path_to_qstring(fs::path()).isEmpty());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace ovn::gui
