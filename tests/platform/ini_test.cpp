/*
 * Tests the profile reader and writer, then the settings lookup built on top of them. Each test
 * writes small files or sets variables and compares the exact text that comes back, line endings
 * included. The writer builds its result in a neighbouring .imf file and renames it over the
 * original, so the failure test breaks that chain at one step after another. Settings tests that
 * change the environment run in In_Own_Process, since variables and remembered values last as long
 * as the process.
 */
#include "platform/ini.h"

#include <gmock/gmock.h>

#include "platform/ini/profile.h"
#include "support/faults/faults.h"
#include "support/files.h"
#include "support/sandbox.h"

namespace karvelon::test {
namespace {

using namespace std::string_literals;
using Text = std::optional<std::string>;
// Given as a key it stands for the whole section; given as a value it asks for removal.
constexpr auto ABSENT = std::nullopt;

TEST(IniReader, FindsValuesByTheGrammar) {
  const Sandbox box;
  // The first match wins, even in a later section of the same name. The equals sign may be the
  // 99th character of a line (3 + 95 + 1) but not the 100th, and a long comment does not restart
  // as a new line after 99 characters.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"[ db ] remark\r\n  key \t=  /srv/db \r\n", "/srv/db"},
      {"[DB]\nKEY=a=b", "a=b"},
      {"[DB]\nKEY=", ""},
      {"[DB]\nKEY=1\nKEY=2\n", "1"},
      {"[DB]\nA=1\n[X]\nKEY=2\n[DB]\nKEY=3\n", "3"},
      {"[DB]\n[X\nKEY=1\n", "1"},
      {"KEY=1\n[DB]\n;KEY=2\n ;KEY=3\n", "fallback"},
      {" [DB]\nKEY=1\n", "fallback"},
      {"[DB]\nKEY" + std::string(95, ' ') + "=1\n", "1"},
      {"[DB]\nKEY" + std::string(96, ' ') + "=1\n", "fallback"},
      {"[DB]\n;" + std::string(98, '-') + "KEY=1\n", "fallback"},
      {"[DB]\nKEY= 123456789012\n", "123456789"},
  };
  for (const auto& [file, value] : cases) {
    Put_File("a.ini", file);
    // A size of 10 leaves 9 characters for the value, so 123456789012 is cut to 123456789.
    EXPECT_EQ(Get_Profile_String("DB", "KEY", "fallback", 10, "a.ini"), value) << file;
  }
}

TEST(IniReader, ListsKeysAndReadsNumbers) {
  const Sandbox box;
  Put_File("a.ini", "[S]\nA=-5\n BC =12abc\n[N]\nEMPTY=\nLONG=  123456789\n");
  // Key names are separated by zero bytes; the s suffix keeps the literal from ending at the first
  // one.
  EXPECT_EQ(Get_Profile_String("S", ABSENT, "", 99, "a.ini"), "A\0BC"s);
  EXPECT_EQ(Get_Profile_String("T", ABSENT, "unused", 99, "a.ini"), "");
  // Reading stops at the first character that is not a digit, so -5 gives 0 and 12abc gives 12,
  // while an empty value gives the default.
  EXPECT_EQ(Get_Profile_Int("S", "A", 7, "a.ini"), 0);
  EXPECT_EQ(Get_Profile_Int("S", "BC", 7, "a.ini"), 12);
  EXPECT_EQ(Get_Profile_Int("N", "EMPTY", 7, "a.ini"), 7);
  EXPECT_EQ(Get_Profile_Int("N", "LONG", 7, "a.ini"), 1234567);
}

TEST(IniWriter, EditsOneKeyAndKeepsTheRest) {
  const Sandbox box;
  struct Case {
    const char* section;
    Text key;
    Text value;
    const char* result;
  };
  // A replaced key takes the caller's spelling and a new one goes to the end of its section, after
  // blank lines. Removing a key from the unknown section U still adds its header.
  const std::vector<Case> cases{
      {"s", "a", "9", "[S]\r\na=9\r\n;note\r\n\r\n[T]\r\nA= 2 \r\n"},
      {"S", "B", "9", "[S]\r\nA=1\r\n;note\r\n\r\nB=9\r\n[T]\r\nA= 2 \r\n"},
      {"T", "B", "9", "[S]\r\nA=1\r\n;note\r\n\r\n[T]\r\nA= 2 \r\nB=9\r\n"},
      {"U", "B", "9", "[S]\r\nA=1\r\n;note\r\n\r\n[T]\r\nA= 2 \r\n[U]\r\nB=9\r\n"},
      {"T", "A", ABSENT, "[S]\r\nA=1\r\n;note\r\n\r\n[T]\r\n"},
      {"U", "A", ABSENT, "[S]\r\nA=1\r\n;note\r\n\r\n[T]\r\nA= 2 \r\n[U]\r\n"},
      {"S", ABSENT, ABSENT, "[S]\r\n;note\r\n\r\n[T]\r\nA= 2 \r\n"},
  };
  for (const Case& edit : cases) {
    Put_File("a.ini", "[ S ] dropped\r\n A =1\n;note\r\n\n[T]\r\nA= 2 ");
    EXPECT_TRUE(Write_Profile_String(edit.section, edit.key, edit.value, "a.ini"));
    EXPECT_EQ(File_Text("a.ini"), edit.result);
  }
  EXPECT_TRUE(Write_Profile_String("S", "A", "1", "new.ini"));
  EXPECT_EQ(File_Text("new.ini"), "[S]\r\nA=1\r\n");
}

TEST(IniWriter, AFailureLeavesTheFileAsItWas) {
  const Sandbox box;
  const std::string before = "[S]\r\nA=1\r\n";
  Put_File("a.ini", before);
  // These follow the order of a write. A failed open of a.ini must not pass for a missing file,
  // which would be created afresh.
  const std::vector<Fault> faults{{Call::Open, "a.ini"},  {Call::Read, "a.ini"},
                                  {Call::Open, "a.imf"},  {Call::Append, "a.imf"},
                                  {Call::Sync, "a.imf"},  {Call::Close, "a.imf"},
                                  {Call::Rename, "a.imf"}};
  for (const Fault& fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault.call));
    const Interception disk({fault});
    EXPECT_FALSE(Write_Profile_String("S", "A", "2", "a.ini"));
    EXPECT_EQ(File_Text("a.ini"), before);
    EXPECT_FALSE(fs::exists("a.imf"));
  }
  // A name ending in .imf would coincide with its own work file.
  for (const std::string& name : {"ab"s, std::string(100, 'n'), "b.imf"s}) {
    Put_File(name, before);
    EXPECT_FALSE(Write_Profile_String("S", "A", "2", name));
    EXPECT_EQ(File_Text(name), before);
  }
}

TEST(Settings, TheFileComesBeforeTheEnvironment) {
  const Sandbox box;
  In_Own_Process([] {
    const std::string section(32, 'S');
    Put_File("KARVELON.INI", "[KARVELON]\nNPDIR=plain\n[" + section + "]\nNPDIR=chosen\nBACKUP=\n");
    ::setenv("NPDIR", "outer", 1);
    ::setenv("BACKUP", "outer", 1);
    EXPECT_EQ(Get_Env("NPDIR"), "plain");
    // Section names are cut to 32 characters, so the longer name still selects the section made of
    // 32 S.
    Set_Ini_Section(section + "CUT OFF");
    EXPECT_EQ(Get_Env("NPDIR"), "chosen");
    // An empty value in the file counts as not set, so the environment answers.
    EXPECT_EQ(Get_Env("BACKUP"), "outer");
    std::string value;
    EXPECT_EQ(Scan_Env("COMPOPTIONS", value), 203);

    ::setenv("KARVELON", "shm", 1);
    // The value shm turns the file off; the variable is looked at again on each call, as the next
    // check shows.
    EXPECT_EQ(Get_Env("NPDIR"), "outer");
    ::unsetenv("KARVELON");
    EXPECT_EQ(Get_Env("NPDIR"), "chosen");
  });
}

TEST(Settings, TheFileIsLookedForByOptionAndByVariable) {
  const Sandbox box;
  fs::create_directories("drives/c/home");
  Put_File("drives/c/home/karvelon.ini", "");
  Put_File("KARVELON.INI", "");
  const auto find = [](std::vector<const char*> arguments) { return Find_Ini_File(arguments); };
  EXPECT_EQ(find({"program", "+V", "-iC:\\HOME\\"}), "C:\\HOME\\KARVELON.INI");
  EXPECT_EQ(find({"program", "/I", "."}), "./KARVELON.INI");
  // The first /I decides: after /Ishm the later /I. is ignored, and the result is the full path in
  // the current directory.
  EXPECT_EQ(find({"program", "/Ishm", "/I."}), box / "KARVELON.INI");
  EXPECT_EQ(find({"program", "/I"}), box / "KARVELON.INI");
  // 247 characters plus the 12 of KARVELON.INI make 259, the longest path accepted; one more slash
  // makes 260.
  EXPECT_TRUE(Make_Ini_Path("." + std::string(246, '/')));
  EXPECT_FALSE(Make_Ini_Path("." + std::string(247, '/')));
}

TEST(Settings, TheHomeDirectoryIsNormalisedOnceItIsValid) {
  const std::vector<std::pair<std::string, Text>> cases{
      {" d:\\data\\karvelon.ini ", "D:\\DATA\\"},
      {"d:", "D:\\"},
      {"/srv/Home", "/srv/Home/"},
      {"/srv/Home/KARVELON.INI", "/srv/Home/"},
      {"karvelon.ini", ""},
      {std::string(246, 'x'), std::string(246, 'x') + '/'},
      {std::string(247, 'x'), ABSENT},
      {"dd:\\data", ABSENT},
      {"1:\\data", ABSENT},
      {" \t", ABSENT},
  };
  for (const auto& entry : cases) {
    In_Own_Process([&] {
      ::setenv("KARVELON", entry.first.c_str(), 1);
      EXPECT_EQ(Get_Home_Dir(), entry.second);
      ::setenv("KARVELON", "/other", 1);
      // A valid directory is remembered despite the new value, but a rejected one is not, so
      // /other/ is taken instead.
      EXPECT_EQ(Get_Home_Dir(), entry.second.value_or("/other/"));
    });
  }
}

TEST(Settings, AHugeEnvironmentFitsNoBlockButIsStillRead) {
  In_Own_Process([] {
    ::clearenv();
    ::setenv("A", "1", 1);
    Block_Handle block = NO_BLOCK;
    u16 offset = 0;
    ASSERT_EQ(Copy_Env_Block(block, offset, 2), 0);
    EXPECT_EQ(Text_Of(Block_Bytes(block)), "A=1\0\0\0\0\0"s);
    // A=1 and its zero take 4 bytes and the zero closing the list is the 5th, so the offset points
    // just past it.
    EXPECT_EQ(offset, 5);

    ::setenv("B", std::string(65530, 'x').c_str(), 1);
    // B takes 2 + 65530 + 1 = 65533 bytes, and with the 4 of A that is 65537, more than a 16-bit
    // offset can reach.
    EXPECT_EQ(Copy_Env_Block(block, offset, 2), 87);
    EXPECT_EQ(Get_Env("A"), "1");
  });
}

}  // namespace
}  // namespace karvelon::test
