// Private profile files with the platform's reading and writing rules, in the GBK code page.
#include <gtest/gtest.h>

#include "LumoBusiness63/data/Value.h"
#include "LumoBusiness63/services/IniFiles.h"
#include "ServicesTestSupport.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;
using LumoTest::ReadBytes;
using LumoTest::WriteBytes;

// dir must stay declared before file: members are initialised in declaration order and file is
// built from dir.
class IniFiles : public ::testing::Test {
  protected:
    LumoTest::TempDir dir;
    std::string file = dir.File("Setting.ini");
};

TEST_F(IniFiles, ChineseValuesAreStoredInGbkAndReadBackWhole) {
    ASSERT_TRUE(WriteIni("仓库", "Warehouse", "Backup", file));
    // The file did not exist, so the section is created; the value is written in GBK and the lines
    // end in CRLF.
    EXPECT_EQ(ReadBytes(file), "[Backup]\r\nWarehouse=\xB2\xD6\xBF\xE2\r\n");
    EXPECT_EQ(ReadIni("Warehouse", "Backup", file), "仓库");
}

TEST_F(IniFiles, AbsentFileSectionOrKeyReadsEmpty) {
    EXPECT_EQ(ReadIni("BackupType", "Backup", dir.File("none.ini")), "");
    WriteBytes(file, "[Backup]\r\nDaily=1\r\n");
    EXPECT_EQ(ReadIni("BackupType", "Backup", file), "");
    EXPECT_EQ(ReadIni("Daily", "Other", file), "");
    // An empty reading converts to 0, so a missing numeric setting reads as zero.
    EXPECT_EQ(NumericValueOfText(ReadIni("BackupType", "Backup", file)), 0);
}

TEST_F(IniFiles, ReadingFollowsTheProfileRules) {
    WriteBytes(file,
               "top=outside\r\n"
               "[ barcode ]\r\n"
               "  PlaySound1 \t=  1  \r\n"
               ";SoundFile1=commented.wav\r\n"
               "SoundFile1=\"C:/sounds/err.wav\"\r\n"
               "SoundFile1=second.wav\r\n"
               "Quoted='a'\r\n"
               "Half=\"a\r\n"
               "no equals sign\r\n"
               "Note=a;b\r\n"
               "[BarCode]\r\n"
               "Extra=from the duplicate section\n");  // a bare LF line end too
    struct Case {
        const char* key;
        const char* section;
        const char* expected;
    } cases[] = {
        {"playsound1", "BARCODE", "1"},      // names without regard to case, blanks trimmed
        {" PlaySound1 ", " BarCode ", "1"},  // blanks around the arguments
        {"SoundFile1", "BarCode", "C:/sounds/err.wav"},  // quotes removed, first duplicate wins
        {";SoundFile1", "BarCode", ""},                  // a comment is no key
        {"Quoted", "BarCode", "a"},
        {"Half", "BarCode", "\"a"},
        {"no equals sign", "BarCode", ""},
        {"Note", "BarCode", "a;b"},  // ";" inside a value is literal
        {"Extra", "BarCode", ""},    // only the first section is searched
        {"top", "BarCode", ""},
    };
    // Quotes are removed only when a matching pair encloses the whole value, so Half keeps its
    // lone leading quote, and a line without an equals sign defines no key.
    for (const auto& c : cases)
        EXPECT_EQ(ReadIni(c.key, c.section, file), c.expected) << c.key << " in " << c.section;
}

// A "[" line without its "]" is no section header: the keys after it belong to the section
// before, for reading and for writing.
TEST_F(IniFiles, AnUnclosedBracketLineOpensNoSection) {
    WriteBytes(file, "[Backup]\r\nDaily=1\r\n[Broken\r\nWeekly=2\r\n");
    EXPECT_EQ(ReadIni("Weekly", "Backup", file), "2");
    EXPECT_EQ(ReadIni("Weekly", "Broken", file), "");
    // Monthly goes after Weekly, the last key read as part of Backup, not before the [Broken line.
    EXPECT_TRUE(WriteIni("3", "Monthly", "Backup", file));
    EXPECT_EQ(ReadBytes(file), "[Backup]\r\nDaily=1\r\n[Broken\r\nWeekly=2\r\nMonthly=3\r\n");
}

TEST_F(IniFiles, ValuesAreCutTo254BytesWithoutSplittingACharacter) {
    // Values are limited to 254 bytes. 128 Chinese characters are 256 GBK bytes, cut to 127
    // characters (127 × 3 UTF-8 bytes here). 253 y plus a two-byte character would need 255, so
    // that character is dropped whole.
    const std::string ascii(300, 'x');
    std::string chinese;
    for (int i = 0; i < 128; ++i) chinese += "仓";  // 256 bytes
    const std::string odd = std::string(253, 'y') + "库";
    // An empty section name is a section of its own, shared by the three writes and reads.
    WriteIni(ascii, "Ascii", "", file);
    WriteIni(chinese, "Chinese", "", file);
    WriteIni(odd, "Odd", "", file);
    EXPECT_EQ(ReadIni("Ascii", "", file), std::string(254, 'x'));
    EXPECT_EQ(ReadIni("Chinese", "", file), chinese.substr(0, 127 * 3));
    EXPECT_EQ(ReadIni("Odd", "", file), std::string(253, 'y'));
}

TEST_F(IniFiles, WritingAddsKeysAtTheEndOfTheirSectionAndSectionsAtTheEnd) {
    WriteBytes(file,
               "; settings\r\n[Backup]\r\nDaily=1\r\n\r\n[Startup]\r\nMustUpdateDatabase=1\r\n");
    // Names match regardless of case: Weekly joins [Backup] before its blank line and keeps the
    // section's spelling, while the rewritten key takes the spelling given in the write.
    EXPECT_TRUE(WriteIni("2", "Weekly", "backup", file));
    EXPECT_TRUE(WriteIni("0", "mustupdatedatabase", "Startup", file));
    EXPECT_TRUE(WriteIni("C:/Data", "DefaultDir", "ODBC", file));
    EXPECT_TRUE(WriteIni("7", "Daily", "Backup", file));
    EXPECT_EQ(ReadBytes(file),
              "; settings\r\n[Backup]\r\nDaily=7\r\nWeekly=2\r\n\r\n[Startup]\r\n"
              "mustupdatedatabase=0\r\n[ODBC]\r\nDefaultDir=C:/Data\r\n");
}

TEST_F(IniFiles, SectionNamesWhoseSecondByteLooksLikeABracketAreFound) {
    // 乚 is 0x81 0x5D in GBK: its second byte is "]".
    WriteIni("1", "Key", "乚仓", file);
    // The second write must find the section the first one created; if the bracket-like byte were
    // taken as the end of the header, a second [乚仓] section would be added.
    WriteIni("2", "Key2", "乚仓", file);
    EXPECT_EQ(ReadIni("Key", "乚仓", file), "1");
    EXPECT_EQ(ReadBytes(file), "[\x81\x5D\xB2\xD6]\r\nKey=1\r\nKey2=2\r\n");
}

TEST_F(IniFiles, DefaultsAreQormIniInTheLibraryFolderAndSectionSetup) {
    // With no file or section given, Qorm.ini in the folder named by LUMO_LIBRARY_PATH is used,
    // under the section Setup.
    LumoTest::ScopedEnv library("LUMO_LIBRARY_PATH", dir.Path().string());
    EXPECT_TRUE(WriteIni("yes", "Flag"));
    EXPECT_EQ(ReadBytes(dir.File("Qorm.ini")), "[Setup]\r\nFlag=yes\r\n");
    EXPECT_EQ(ReadIni("Flag"), "yes");
}

TEST_F(IniFiles, FileNamesMatchWithoutRegardToCase) {
    WriteBytes(dir.File("qorm.ini"), "[BarCode]\r\nPlaySound0=1\r\n");
    EXPECT_EQ(ReadIni("PlaySound0", "BarCode", dir.File("Qorm.INI")), "1");
    // Writing through a differently cased name updates the existing qorm.ini rather than creating
    // a second file.
    EXPECT_TRUE(WriteIni("a.wav", "SoundFile0", "BarCode", dir.File("Qorm.INI")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("Qorm.INI")));
    EXPECT_EQ(ReadIni("SoundFile0", "BarCode", dir.File("qorm.ini")), "a.wav");
}

TEST_F(IniFiles, WritingIntoAMissingFolderFails) {
    // Missing folders are not created; the write reports false.
    EXPECT_FALSE(WriteIni("1", "Key", "Setup", dir.File("missing/Config.ini")));
}
