/*
 * Checks that the old user files USER.DAT and USER.PRF are turned into two tables in memory
 * blocks, and that damaged or unconverted files are refused. The helpers build both files byte by
 * byte, and Tables loads them in the order the loaders need. The last test is about copying
 * between files, with a disk that cuts a write short.
 */
#include "platform/user_files/old_users.h"

#include <gtest/gtest.h>

#include "platform/outcome.h"
#include "support/faults/faults.h"

namespace karvelon::test {
namespace {

using namespace std::string_literals;

// Every user but the first is in use, and all have the feeds 0x04030201.
std::string User_Dat(u16 users) {
  // The header takes 7 + 32 + 32 + 2 = 73 bytes and ends with the number of users; each user then
  // takes 1 + 37 + 6 = 44. A first byte of zero marks a user as not in use.
  std::string file = "V1.20  " + std::string(32, 'h') + std::string(32, 'i') + Stored_Form(users);
  for (u16 user = 0; user < users; ++user) {
    file.append(1, user == 0 ? '\0' : 'u').append(37, '-').append("\x01\x02\x03\x04--");
  }
  return file;
}

// The profiles of user 1.
std::string User_Prf(const std::vector<u16>& words) {
  // The file opens with 1500 bytes of index, six for each user, so user 1's are at 6: a count,
  // then the offset of the first profile. That is 1503 rather than 1500 because of the gap, so a
  // reader that ignores the offset goes wrong.
  std::string file(1500, '\0');
  file.replace(6, 6, Stored_Form<u16>(words.size()) + Stored_Form<u32>(1503));
  file += "gap";
  for (const u16 word : words) file += "ab" + Stored_Form(word) + Stored_Form<u16>(4) + "body";
  return file;
}

struct Tables {
  u16 users = 0;
  Block_Handle bmf = NO_BLOCK;
  Block_Handle bmpid = NO_BLOCK;

  // The second loader needs the number of users and the block that the first one sets, so the
  // order is fixed and a failure of the first ends the load.
  int Load() {
    if (const int rc = Load_User_Dat_Bmf(users, bmf)) return rc;
    return Load_User_Prf_Bmpid(users, bmf, bmpid);
  }
};

TEST(OldUsers, BothTablesAreBuilt) {
  const Sandbox box;
  Tables tables;
  Old_User_Header header{};
  // Missing files are no error: both calls return 0 and no block is made. The same holds below for
  // a file with no users.
  EXPECT_EQ(Check_User_Dat_Version(header), 0);
  EXPECT_EQ(tables.Load(), 0);
  EXPECT_EQ(tables.bmf, NO_BLOCK);

  Put_File("USER.DAT", User_Dat(0));
  Put_File("USER.PRF", User_Prf({5}));
  EXPECT_EQ(tables.Load(), 0);
  EXPECT_EQ(tables.bmf, NO_BLOCK);
  EXPECT_EQ(tables.bmpid, NO_BLOCK);

  Put_File("USER.DAT", User_Dat(2));
  Put_File("USER.PRF", User_Prf({5, 0xFFFF, 9}));
  EXPECT_EQ(Check_User_Dat_Version(header), 0);
  EXPECT_EQ(Text_Of(header), std::string(64, 'h'));
  ASSERT_EQ(tables.Load(), 0);

  // Rows are 67 bytes. User 0 is not in use, so its row stays zero although its record has feeds.
  // User 1 has three profiles, two with ordinary words and one with 0xFFFF, hence 3, 2, 1.
  std::string bmf(2 * 67, '\0');
  bmf.replace(67 + 35, 4, "\x01\x02\x03\x04").replace(67 + 61, 6, "\3\0\2\0\1\0"s);
  EXPECT_EQ(Text_Of(Block_Bytes(tables.bmf)), bmf);
  // A row of 192 bytes has two halves of 96, each with room for 16 entries of six bytes. The words
  // 5 and 9 go to the first half and 0xFFFF to the second, at 96.
  std::string bmpid(2 * 192, '\0');
  bmpid.replace(192, 9, "ab\5\0\0\0ab\x09"s).replace(192 + 96, 4, "ab\xFF\xFF");
  EXPECT_EQ(Text_Of(Block_Bytes(tables.bmpid)), bmpid);
}

TEST(OldUsers, AFileThatIsCutShortOrTooFullIsRefused) {
  const Sandbox box;
  const std::string users = User_Dat(2);
  const std::string profiles = User_Prf({5});
  // The limits are 250 users and 16 profiles of a kind. The cuts fall inside the count at 71, the
  // last user, the index, the first profile at 1503 and the last profile's body.
  const std::vector<std::tuple<std::string, std::string, int>> cases{
      {User_Dat(250), User_Prf(std::vector<u16>(16, 5)), 0},
      {User_Dat(251), profiles, 87},
      {users, User_Prf(std::vector<u16>(17, 5)), 87},
      {users, User_Prf(std::vector<u16>(17, 0xFFFF)), 87},
      {"", profiles, 87},
      {users.substr(0, 72), profiles, 87},
      {users.substr(0, users.size() - 1), profiles, 87},
      {users, profiles.substr(0, 1499), 87},
      {users, profiles.substr(0, 1505), 87},
      {users, profiles.substr(0, profiles.size() - 1), 87}};
  for (const auto& [dat, prf, code] : cases) {
    Put_File("USER.DAT", dat);
    Put_File("USER.PRF", prf);
    EXPECT_EQ(Tables().Load(), code) << dat.size() << ' ' << prf.size();
  }
}

TEST(OldUsers, AnUnconvertedFileIsReported) {
  const Sandbox box;
  Put_File("USER.DAT", "U" + User_Dat(1).substr(1));
  const auto load = [] {
    Old_User_Header header{};
    EXPECT_EQ(Check_User_Dat_Version(header), 87);
    EXPECT_EQ(Tables().Load(), 0xFF02);
  };
  const std::string line =
      " USER.DAT needs to be converted for V1.20.  Use QUILLBAR.EXE to convert USER.DAT.\n";
  EXPECT_EQ(Outcome_Of(load), Outcome(0, line + line));
}

TEST(OldUsers, ACopyEndsAtItsCountOrItsSourceButNotSilentlyAtAShortWrite) {
  const Sandbox box;
  const std::string text = std::string(600, 'a') + std::string(500, 'b');
  Put_File("from", text);
  const auto copy = [](u32 count) {
    File_Cursor source{{"from", Open_Mode::Read}, 100};
    File_Cursor destination{{"to", Open_Mode::Create}};
    return cmCopyNBytes(destination, source, count);
  };
  // The source starts at 100 and has 1000 bytes left, so a count of 1234 copies just those.
  for (const u32 count : {0, 501, 1234}) {
    EXPECT_EQ(copy(count), 0);
    EXPECT_EQ(File_Text("to"), text.substr(100, count));
  }
  const Interception disk({{.call = Call::Write, .nth = 2, .effect = Effect::Cut_Short}});
  EXPECT_EQ(Outcome_Of([&] { EXPECT_EQ(copy(1000), 112); }),
            Outcome(0, "Error: 112 in DosWrite - cmCopyNBytes\n"));
}

}  // namespace
}  // namespace karvelon::test
