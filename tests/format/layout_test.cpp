// The numbers here are those of the databases in the field: never derive them from the code.
#include "format/layout.h"

#include <gtest/gtest.h>

namespace karvelon::test {
namespace {

struct Place {
  Region region;
  std::string file;
  u64 offset;
  size_t size;
};

void Expect_Places(const std::vector<Place>& places) {
  for (const Place& place : places) {
    // Compares name, offset and size as one tuple, so a failure shows the three together.
    EXPECT_EQ(std::tuple(Db_File_Names[place.region.file], place.region.offset, place.region.size),
              std::tuple(place.file, place.offset, place.size));
  }
}

TEST(Layout, APackLiesWhereItAlwaysHas) {
  constexpr u16 PACKS = 12;
  // Pack n lies in file n % 4 at slot n / 4: pack 7 in np3 at slot 1, pack 124 in np0 at slot 31.
  // A slot holds 8193 text offsets (16386 bytes), 8192 records of 315 bytes and the text, which
  // add up to 8888322. The tails of date.idx and cdict.np follow the slots of all 12 packs.
  Expect_Places({
      {Np_Slot(7), "np3", 8888322, 8888322},
      {Np_Slot(124), "np0", 31 * 8888322, 8888322},
      {Record_Place({9, 8191}), "np1", 2 * 8888322 + 16386 + 8191 * 315, 315},
      {Text_Area(2), "np2", 2596866, 6291456},
      {Header_Slot(7), "header.np", 7 * 4404, 4404},
      {Link_Slot(7), "linkhdr.np", 7 * 280134, 280134},
      {Time_Idx_Slot(7), "time.idx", 7 * 16384, 16384},
      {Name_Idx_Slot(7), "name.idx", 7 * 49152, 49152},
      {Subj_Idx_Slot(7), "subj.idx", 7 * 57344, 57344},
      {Date_Idx_Slot(7), "date.idx", 7 * 40960, 40960},
      {Local_Syms_Slot(7, PACKS), "date.idx", PACKS * 40960 + 7 * 4096, 4096},
      {Lgdict_Slot(7), "lgdict.np", 7 * 688130, 688130},
      {Cdict_Slot(7), "cdict.np", 7 * 3411776, 3411776},
      {Cdict_Tail_Slot(7, PACKS), "cdict.np", PACKS * 3411776 + 7 * 2048, 2048},
  });
}

TEST(Layout, EachOwnerHasItsBitmapsAndCounts) {
  constexpr u16 PACKS = 12;
  // Bitmaps are split over two files by even and odd packs. Pack 7 is slot 3 of alert1.np, and
  // owner 5 is 5 * 1024 bytes into it: 3 * 1048576 + 5120 = 3150848. A row of counts has 10 bytes
  // for a pack, so 120 for 12 packs. Two kinds may share a file: in srcbms.knt the users come
  // after the 32 feeds.
  Expect_Places({
      {PROFILE_SETS.Bitmap(7, 5), "alert1.np", 3150848, 1024},
      {USER_SETS.Bitmap(4, 3), "user0.bms", 527360, 1024},
      {FEED_SETS.Bitmap(9, 2), "src1.idx", 133120, 1024},
      {UALERT_SETS.Bitmaps(3), "ualert1.bms", 262144, 262144},
      {FOLDER_SETS.Bitmaps(2), "ufold0.bms", 262144, 262144},
      {FEED_SETS.Counts_Of(31, PACKS), "srcbms.knt", 31 * 120, 120},
      {USER_SETS.Counts_Of(3, PACKS), "srcbms.knt", (32 + 3) * 120, 120},
      {PROFILE_SETS.Counts(PACKS), "prfbms.knt", 0, 1024 * 120},
      {UALERT_SETS.Counts(PACKS), "prfbms.knt", 1024 * 120, 256 * 120},
      {FOLDER_SETS.Counts(PACKS), "fldbms.knt", 0, 256 * 120},
  });
}

TEST(Layout, TheGlobalDictionaryFollowsItsCapacities) {
  GLOB_HDR hdr{};
  hdr.max_syms = 1000;
  hdr.max_gwords = 2000;
  hdr.gsect_size = 1000;
  const Glob_Areas areas = Glob_Layout(Glob_File(5), hdr, 128);
  // The header takes 18 bytes. A symbol and a word take 26 bytes each, so 1000 symbols need 26000
  // and 2000 words 52000, and the text takes five times gsect_size. Both dictionaries have the
  // same size.
  Expect_Places({
      {areas.symbols, "glob1.dic", 18, 26018 - 18},
      {areas.subjects, "glob1.dic", 26018, 1205648 - 26018},
      {areas.words, "glob1.dic", 1205648, 1257648 - 1205648},
      {areas.text, "glob1.dic", 1257648, 5000},
      {areas.core, "glob1.dic", 1262648, 1418888 - 1262648},
      {Whole_File(GLOB0_DIC, hdr, 128), "glob0.dic", 0, 1418888},
  });
}

TEST(Layout, AFileEndsWithItsLastPack) {
  const auto whole = [](Db_File file, u16 packs) {
    return Whole_File(file, Init_Ghdr(packs), packs);
  };
  // With 5 packs, np0 holds packs 0 and 4 and np1 only pack 1; with 3 packs np3 stays empty. Of
  // the bitmap files, the even one has packs 0, 2 and 4, the odd one packs 1 and 3.
  Expect_Places({
      {whole(NP0, 5), "np0", 0, 2 * 8888322},
      {whole(NP1, 5), "np1", 0, 8888322},
      {whole(NP3, 3), "np3", 0, 0},
      {whole(ALERT0_NP, 5), "alert0.np", 0, 3 * 1048576},
      {whole(UFOLD1_BMS, 5), "ufold1.bms", 0, 2 * 262144},
      {whole(CDICT_NP, 128), "cdict.np", 0, 128 * (3411776 + 2048)},
      {whole(SRCBMS_KNT, 5), "srcbms.knt", 0, (32 + 256) * 50},
      {whole(PRFINFO_DAT, 5), "prfinfo.dat", 0, 4096},
  });
}

// What a file cut short takes from each pack. Of a ring of 3 packs; 1 is current.
TEST(Layout, APackReliesOnItsOwnPartsAndOnTheSharedOnes) {
  constexpr u16 PACKS = 3;
  const GLOB_HDR hdr = Init_Ghdr(PACKS);
  const u64 dictionary = Whole_File(GLOB1_DIC, hdr, PACKS).size;
  // The end is how far the file must reach for the pack to be complete; 0 means that the pack
  // keeps nothing there, as pack 1 in np0.
  struct Case {
    Db_File file;
    u16 pack;
    u64 end;
  };
  for (const auto& [file, pack, end] : std::vector<Case>{
           {NP0, 0, 8888322},
           {NP0, 1, 0},
           {TIME_IDX, 1, 2 * 16384},
           {HEADER_NP, 2, 3 * 4404},
           {CDICT_NP, 0, 3 * 3411776 + 2048},  // its tail lies behind every pack's slot
           {DATE_IDX, 0, 3 * 40960 + 4096},
           {SRCBMS_KNT, 0, (32 + 255) * 30 + 10},  // the last user's entry of pack 0
           {PRFINFO_DAT, 2, 4096},
           {GLOB1_DIC, 0, dictionary},
           {CURPERM_NP, 0, 4},                                 // the ring's position
           {CURPERM_NP, 1, 435668 + 2 * u64{hdr.max_gwords}},  // and the current pack's image
       }) {
    // Pack 1 is passed as the current one. That is why it needs the image in curperm.np, while
    // pack 0 needs just the first 4 bytes.
    EXPECT_EQ(Pack_End(file, pack, pack == 1, hdr, PACKS), end)
        << Db_File_Names[file] << ", pack " << pack;
  }
}

TEST(PackHeader, AFreshOneHasItsStoredBytes) {
  PACK_HDR hdr;
  // The filling shows up any byte that Init_Pack_Hdr leaves unset, since the whole header is
  // compared below.
  std::ranges::fill(Bytes_Of(hdr), 0xEE);
  Init_Pack_Hdr(hdr);
  std::string expected(4404, '\0');
  // Both lengths are needed: the literal has NULs inside, where a plain C string would end.
  expected.replace(1, 8, "\x08\x02\x40\0\0\x02\xA0\x27", 8);
  expected[0xC28] = 1;
  EXPECT_EQ(Text_Of(Bytes_Of(hdr)), expected);
}

TEST(PackHeader, EachCounterHasItsBound) {
  const std::vector<std::pair<size_t, u16>> bounds{
      {0x00A, 8192},  {0x012, 52224}, {0x014, 9728}, {0x016, 45056}, {0x01A, 49152},
      {0x01C, 23040}, {0x01E, 10},    {0x020, 4096}, {0x022, 14336}, {0x024, 10240},
      {0x026, 1024},  {0xC28, 96},    {0xCEE, 0x5F}, {0xD32, 256}};
  for (const auto& [offset, most] : bounds) {
    // A fresh header for each counter, so that the one under test is alone in being out of bounds.
    PACK_HDR hdr;
    Init_Pack_Hdr(hdr);
    Store<u16>(Bytes_Of(hdr), offset, most);
    EXPECT_TRUE(Is_Within_Bounds(hdr)) << offset;
    Store<u16>(Bytes_Of(hdr), offset, most + 1);
    EXPECT_FALSE(Is_Within_Bounds(hdr)) << offset;
  }
}

TEST(PackHeader, ATextMayRunOnIntoTheNextSegment) {
  PACK_HDR hdr;
  Init_Pack_Hdr(hdr);
  hdr.nseg = 2;
  // Segment 0 has stories 0 and 1, segment 1 has story 2, and the final 3 is the end of the
  // stories.
  hdr.segtab = {0, 2, 3};
  const auto extent = [&](u16 story, u16 offset, u16 next) {
    const auto found = Locate_Text(hdr, story, offset, next);
    return found ? std::pair<int, int>(found->position, found->length) : std::pair(-1, -1);
  };
  // Offsets are 16-bit within a segment of 65536 bytes. Story 1 starts at 30000 and the next
  // offset, 4464, is smaller, so the text runs on into segment 1: 65536 + 4464 - 30000 = 40000
  // bytes. Story 2 then starts at 65536 + 4464 = 70000. Story 4 is beyond the table and has no
  // extent.
  EXPECT_EQ(extent(1, 30000, 4464), std::pair(30000, 40000));
  EXPECT_EQ(extent(2, 4464, 4500), std::pair(70000, 36));
  EXPECT_EQ(extent(4, 0, 10), std::pair(-1, -1));
}

}  // namespace
}  // namespace karvelon::test
