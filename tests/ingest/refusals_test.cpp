#include "format/lzw.h"
#include "open_site.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/text_job.h"
#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/faults/faults.h"

namespace karvelon::test {
namespace {

using testing::IsEmpty;

// Words of every kind, tickers and subjects, old and new to the pack: "quorble" is a global word
// by then, "Vandorix" a new local one, "in" a function word. The next story shares some of them.
// Its text is longer than those that follow it, which would not cover what of it reached a file.
const Story REFUSED{.body = "Wheat and quorble rose in Vandorix.\r\n" + std::string(400, '.'),
                    .tickers = "ZZQX IBM",
                    .subjects = "OIL GRNS"};
const Story NEXT{.body = "Oats and quorble rose near Vandorix.\r\n",
                 .tickers = "GM ZZQX",
                 .subjects = "OIL",
                 .time = March(10),
                 .date = 19960301};

// The first of pack 0 makes "quorble" global; the pack's own stories begin with the second.
const Story FIRST[] = {
    {.body = "Quorble zinths.\r\n"},
    {.body = "Barley fell.\r\n", .tickers = "IBM", .subjects = "GRNS", .starts_pack = true}};
const Story LAST{.body = "Rye fell near Vandorix.\r\n", .time = March(10), .date = 19960301};

// Texts are stored raw, so that a story of dots takes just so many bytes.
constexpr u32 RAW = TEXT_LIMIT;
Story Stored_As(size_t bytes) {
  return {.body = std::string(bytes - sizeof(LZW_BLOCK) - (Expected_Text({}).size() + 1), '.')};
}

u32 Text_Size() { return CURPACK.cur_hdr->txtsize; }

std::string Ring_Records() {
  std::string records;
  for (const STORY_RECORD& record : CURPACK.hdr_ring) records += Stored_Form(record);
  return records;
}

// Leaves `room` bytes of the text area.
void Fill_Text_Area(u32 room) {
  constexpr u32 LARGE = 40000;
  for (u32 left; (left = TEXT_AREA_SIZE - Text_Size() - room) != 0;) {
    Store_Story(Stored_As(left > 2 * LARGE ? LARGE : left > LARGE ? left / 2 : left));
  }
}

std::string Made_Up_Words(size_t first, size_t count) {
  std::string words;
  for (size_t n = first; n < first + count; ++n) words += "Zq" + std::to_string(n) + ' ';
  return words + "\r\n";
}

struct Late_Refusal {
  const char* name;
  int result;
  // Brings the pack to where the refused story finds it, and gives that story its shape.
  void (*prepare)(Story& refused);
  std::vector<Fault> faults = {};
};
void PrintTo(const Late_Refusal& refusal, std::ostream* out) { *out << refusal.name; }

const Late_Refusal LATE_REFUSALS[] = {
    {"TextFlushOnMain",
     DB_WRITE_FAILED,
     [](Story&) {
       // The texts are cached from the pack's start, and the next one does not fit behind these.
       Store_Story(Stored_As(RAW - Text_Size() - 40));
     },
     {{.call = Call::Write, .file = "np1"}}},
    {"DayTableFull", DB_PACK_FULL,
     [](Story& refused) {
       for (u8 day = 2; day <= MAX_DAYS; ++day) Store_Story({.time = March(day)});
       refused.time = March(MAX_DAYS + 1);
     }},
    {"DateDirectoryFull", DB_PACK_FULL,
     [](Story& refused) {
       for (u32 month = 0; month < MAX_DATES - 1; ++month) {
         Store_Story({.date = (1997 + month / 12) * 10000 + (1 + month % 12) * 100 + 1});
       }
       refused.date = 19950101;
     }},
    {"WordIndexFull", DB_PACK_FULL,
     [](Story& refused) {
       constexpr size_t WORDS = 500;
       size_t first = 0;
       for (const PACK_HDR& hdr = *CURPACK.cur_hdr;
            hdr.lbyte < LOCAL_TEXT_SIZE - 2000 && hdr.lwrd < MAX_LOCAL_WORDS - 300;
            first += WORDS) {
         Store_Story({.body = Made_Up_Words(first, WORDS)});
       }
       refused.body += Made_Up_Words(first, 400);
     }},
    {"TextAreaFull", DB_PACK_FULL, [](Story&) { Fill_Text_Area(200); }},
    {"StoredFormTooLong", DB_TOO_LONG,
     [](Story& refused) {
       refused.continued = true;
       refused.link_bitmap = STORY_BMS{};
       // The text and its block fit the buffer, but not once they have a stored text's head.
       const size_t text = Expected_Text(refused).size() + 1;
       refused.emlnm[0].resize(TEXT_LIMIT - 1 - sizeof(EMLNM_BLOCK) - text);
     }},
    {"OlderTakesRecord",
     DB_WRITE_FAILED,
     [](Story& refused) {
       // The older take is in the ring, and in the file too, since the ring has wrapped past it.
       // Both get the new links, though the file only half of them.
       for (int n = 0; n < 149; ++n) Store_Story({.body = "Hay rose.\r\n"});
       refused.continues = 50;
     },
     {{.call = Call::Write, .file = "main/np1", .effect = Effect::Cut_Short}}},
};

class Refused : public testing::TestWithParam<Late_Refusal> {
 protected:
  // Two openings: the pack's stories, perhaps the refused one, a save, and the next story; then
  // one more.
  void Run(const Installation& site, bool with_refusal) const {
    const auto open = [&] {
      site.Enter();
      Open_Database();
      CMIN_BYTES = RAW;
    };
    In_Own_Process([&] {
      open();
      Store_Stories(FIRST);
      Story refused = REFUSED;
      GetParam().prepare(refused);
      if (with_refusal) {
        // The records in the ring too: there an older take left chained to the refused story
        // shows, whatever part of its links reached the file.
        const auto stored = [] { return Stored_Form(*CURPACK.cur_hdr) + Ring_Records(); };
        const std::string before = stored();
        {
          const Interception disk(GetParam().faults);
          ASSERT_EQ(Offer(refused), GetParam().result);
        }
        EXPECT_TRUE(stored() == before);
      }
      Save_Database();
      Store_Story(NEXT);
      Save_Database();
    });
    In_Own_Process([&] {
      open();
      Store_Story(LAST);
      Save_Database();
    });
  }

  const Sandbox sandbox_;
  const Installation with_{sandbox_ / "with"};
  const Installation without_{sandbox_ / "without"};
};
INSTANTIATE_TEST_SUITE_P(, Refused, testing::ValuesIn(LATE_REFUSALS),
                         [](const auto& refusal) { return refusal.param.name; });

// The next story gets the refused one's number, and must not find its words, tickers or subjects
// under it, nor a previous take that points at it.
TEST_P(Refused, LeavesNothingForTheNextStoryAlsoAfterASaveAndAnOpen) {
  Run(with_, true);
  Run(without_, false);

  EXPECT_THAT(Check(with_.Main()), IsEmpty());
  const Raw_Database with(with_.Main());
  const Raw_Database without(without_.Main());
  for (u16 pack = 0; pack < with.Packs(); ++pack) {
    SCOPED_TRACE(testing::Message() << "pack " << pack);
    EXPECT_TRUE(with.Words(pack) == without.Words(pack));
    EXPECT_EQ(with.Symbols(pack), without.Symbols(pack));
    EXPECT_EQ(with.Subjects(pack), without.Subjects(pack));
    EXPECT_TRUE(with.Stories(pack) == without.Stories(pack));
  }
  EXPECT_THAT(Changed_Files(with_.Main(), without_.Main()), IsEmpty());
}

}  // namespace
}  // namespace karvelon::test
