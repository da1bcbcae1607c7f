// The registry as a file in the style of a registry export.
#include <gtest/gtest.h>

#include "LumoBusiness63/services/CodePage.h"
#include "LumoBusiness63/services/Registry.h"
#include "ServicesTestSupport.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

// Matched without regard to case against the section names, which here spell SOFTWARE and Qorm.
constexpr const char* Key = "Software\\QORM\\CNString";

// The text has three sections in export form: two for the same key under HKEY_LOCAL_MACHINE and
// one under HKEY_CURRENT_USER. Between them they cover escaped backslashes and quotes, a dword, a
// hex(2) value continued over a line ending in a backslash, a plain hex value, the default value @
// and a deletion written as -.
const char* RegistryText =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Qorm\\CNString]\r\n"
    "\"Catalog\"=\"Shop\"\r\n"
    "\"DataSource\"=\"SRV\\\\SQL2019\"\r\n"
    "\"Password\"=\"p\\\"w\"\r\n"
    "\"LoginMode\"=\"windows\"\r\n"
    "\"Port\"=dword:00000599\r\n"
    "\"Home\"=hex(2):25,00,48,00,4f,00,\\\r\n"
    "  4d,00,45,00,25,00,00,00\r\n"
    "\"Blob\"=hex:01,02\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\QORM\\CNString]\r\n"
    "\"UserId\"=\"user only\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\QORM\\CNString]\r\n"
    "\"UserId\"=\"sa\"\r\n"
    "\"LoginMode\"=-\r\n";

}  // namespace

// Members are built in declaration order: the temporary folder first, then the file path inside
// it, then QORM_REGISTRY pointing at that path. ReadRegistry therefore reads this file for the
// length of each test.
class Registry : public ::testing::Test {
  protected:
    void Write(const std::string& bytes) { LumoTest::WriteBytes(file, bytes); }
    LumoTest::TempDir dir;
    std::string file = dir.File("registry.reg");
    LumoTest::ScopedEnv env{"QORM_REGISTRY", file};
};

// Sections for one key merge in file order. The later section adds UserId, and its LoginMode=-
// deletes the earlier value, while Catalog from the first section stays. The dword 00000599 is hex
// and reads as decimal text: 5*256+9*16+9 = 1433. A plain hex value gives empty text, and an empty
// name reads @.
TEST_F(Registry, ReadsTheValuesOfAnExportedKey) {
    Write(RegistryText);
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"Catalog", "Shop"},  {"catalog", "Shop"}, {"DataSource", "SRV\\SQL2019"},
        {"Password", "p\"w"}, {"Port", "1433"},    {"Home", "%HOME%"},  // unexpanded
        {"Blob", ""},         {"", "default"},     {"UserId", "sa"},    // later section of the key
        {"LoginMode", ""},    {"Missing", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, c.value), c.expected) << c.value;
    // The HKEY_CURRENT_USER section is separate: it has its own UserId and none of the machine
    // values. A parent key does not see the values of the key below it.
    EXPECT_EQ(ReadRegistry(RegistryRoot::CurrentUser, Key, "UserId"), "user only");
    EXPECT_EQ(ReadRegistry(RegistryRoot::CurrentUser, Key, "Catalog"), "");
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, "Software\\QORM", "Catalog"), "");
}

TEST_F(Registry, ReadsAUtf16Export) {
    // A file starting with FF FE is read as UTF-16, and the section name may use the short form
    // HKLM.
    Write("\xFF\xFE" + ToUtf16Le("Windows Registry Editor Version 5.00\r\n\r\n"
                                 "[HKLM\\Software\\QORM\\CNString]\r\n\"Catalog\"=\"店铺\"\r\n"));
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "Catalog"), "店铺");
}

// An export without a byte-order mark is in the code page; decoding it before parsing also keeps
// a second byte 0x5C (乗 is 0x81 0x5C in GBK) from reading as an escape.
TEST_F(Registry, ReadsACodePageExportWithoutByteOrderMark) {
    Write(
        ToCodePage("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\QORM\\CNString]\r\n"
                   "\"Catalog\"=\"店铺乗\"\r\n\"DataSource\"=\"服务器\"\r\n"));
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "Catalog"), "店铺乗");
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "DataSource"), "服务器");
    // The UTF-8 mark EF BB BF is honoured too, and a file needs no header line to be read.
    Write("\xEF\xBB\xBF[HKLM\\Software\\QORM\\CNString]\r\n\"Catalog\"=\"店铺\"\r\n");
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "Catalog"), "店铺");
}

// A missing file, a value too long and a malformed dword each read as empty text rather than
// raising. The length limit falls between 1023 and 1024 characters.
TEST_F(Registry, EveryFailureGivesEmptyText) {
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "Catalog"), "");  // no file
    Write("[HKEY_LOCAL_MACHINE\\Software\\QORM\\CNString]\r\n\"Long\"=\"" + std::string(1024, 'x') +
          "\"\r\n\"Fits\"=\"" + std::string(1023, 'x') + "\"\r\n\"Bad\"=dword:zz\r\n");
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "Long"), "");  // no room for the NUL
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "Fits"), std::string(1023, 'x'));
    EXPECT_EQ(ReadRegistry(RegistryRoot::LocalMachine, Key, "Bad"), "");
}

TEST(RegistryFile, DefaultsToEtcQorm) {
    // An empty QORM_REGISTRY counts as unset, so the fixed default path is used.
    LumoTest::ScopedEnv none("QORM_REGISTRY", "");
    EXPECT_EQ(RegistryFilePath(), "/etc/qorm/registry.reg");
}
