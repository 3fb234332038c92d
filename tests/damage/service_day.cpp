/*
 * Takes a database through a shortened day in the library's own process: open, read and search,
 * store more stories, save the pack, roll over and read again. The helpers use library globals
 * such as npacks and CURPACK, so they run only after Db_Open has succeeded. Answers are mostly
 * dropped, because what matters is that the calls come back. Only a failed open, save or rollover
 * ends the day early.
 */
#include "damage/service_day.h"

#include "ingest/links/link_story.h"
#include "ingest/links/linking.h"
#include "ingest/links/merged_takes.h"
#include "ingest/lookup/name_lookup.h"
#include "ingest/lookup/story_readers.h"
#include "ingest/lookup/time_lookup.h"
#include "ingest/process_story.h"
#include "open/db_open.h"
#include "rollover/pack_save.h"
#include "rollover/rollover.h"
#include "search/evaluate/eval_query.h"
#include "search/objects/workers.h"
#include "search/pages/current_sets.h"
#include "search/pages/headline_pages.h"
#include "search/parse_query.h"
#include "search/query/clauses.h"
#include "search/stored/views.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "support/stories/prose.h"
#include "support/stories/vocabulary.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

constexpr u16 STORIES_READ = 50;  // of each pack; more than the sample has
constexpr u32 DATE = 19960310;

void Read_Stories(u16 pack) {
  for (u16 story = 0; story < STORIES_READ; ++story) {
    for (const Relation relation : {Relation::Newest_Text, Relation::First_In_Link,
                                    Relation::Last_In_Link, Relation::First_Take}) {
      // Made anew for each relation, so that nothing a call leaves in them reaches the next one.
      STORY_ID id{pack, story};
      STORY_RECORD record{};
      Stored_Story text;
      if (Read_Related_Story(id, relation, record, text) <= 0) continue;
      // Looks the story up again by the key in its own record, so a damaged record leads to a
      // lookup with damaged values.
      Find_Story_By_Name(pack, record.date, record.feedId, static_cast<u16>(record.name_key));
    }
  }
}

void Look_Up_Times() {
  for (u16 days = 0; days < 30; ++days) {
    Nth_Previous_Date_Pack(DATE + 20, days);
    Story_Range range{};
    // The minutes run from 540 to 598, that is from 9:00 to 9:58, while the date goes back a day
    // at a time from 19960330.
    std::ignore = Locate_Minute(Nth_Previous_Date(DATE + 20, days), 9 * 60 + days * 2, range);
  }
}

void Page_Through(Object_Id id) {
  std::array<STORY_ID, 200> found{};
  std::array<Page_Line, MAX_PAGE_LINES> page{};
  BMS_SUM summary{};
  // One search backward from the current pack, then a page forward from story 0 of each pack.
  std::ignore = Find_View_Stories(0, id, {CURPACK.cur_packid, NONE}, Paging::Backward, found);
  for (u16 pack = 0; pack < npacks; ++pack) {
    std::ignore = Read_View_Page(0, id, {pack, 0}, Paging::Forward, page, summary);
  }
}

// Between them they touch most of the words, symbols and subjects that the stories have.
std::vector<std::string> Queries_From(std::span<const Story> stories) {
  std::vector<std::string> texts{"DATE=(19960305-19960320)", "SUBJ=(TYP=01)", "SUBJ=(NC=010)",
                                 "SUBJ=(NL=001)", R"(KEY=("of the" said - "in the"))"};
  for (const Story& story : stories) {
    const Word_List words = Split_At_Blanks(story.body);
    std::string any;
    for (size_t i = 0; i < words.size() && i < 40; ++i) any += std::string(words[i]) + " ";
    // A story gives two word queries, its first 40 words at most and its headline as a phrase, and
    // one for each ticker and subject: with 2 tickers and 3 subjects, 7 texts.
    texts.insert(texts.end(), {"KEY=(" + any + ")", "KEY=(\"" + story.headline + "\")"});
    for (const auto ticker : Split_At_Blanks(story.tickers)) {
      texts.push_back("SYM=(" + std::string(ticker) + ")");
    }
    for (const auto subject : Split_At_Blanks(story.subjects)) {
      texts.push_back("SUBJ=(" + std::string(subject) + ")");
    }
  }
  return texts;
}

void Search(const std::string& text, bool stored) {
  QUERY query{};
  PACK_BMS packs{};
  packs.fill(0xFF);
  // A stored query is paged through by its slot first. The same text is then compiled afresh and
  // evaluated pack by pack, so storing adds a path and replaces none.
  if (int slot = 0; stored && Parse_Query(text, 0, READABLE_STORIES, query, packs, slot) > 0) {
    Page_Through(QUERY_IDS.Id_Of(slot));
  }
  if (Compile_Query(text, 0, query) != DB_OK) return;
  for (u16 pack = 0; pack < npacks; ++pack) {
    STORY_BMS stories{};
    stories.fill(0xFF);
    Eval_Query(pack, query, stories);
  }
}

void Read_Everything(std::span<const Story> stories) {
  for (u16 pack = 0; pack < npacks; ++pack) Read_Stories(pack);
  Look_Up_Times();
  size_t number = 0;
  // The texts numbered 0, 4, 8 and so on are stored as well.
  for (const std::string& text : Queries_From(stories)) Search(text, number++ % 4 == 0);

  View_Members members{};
  members.fill(NONE);
  members[0] = 1;
  members[1] = 2;
  if (const int slot = Create_Combined_View(0, members, {3, 0, 0, 0}); slot >= 0) {
    Page_Through(COMBINED_VIEW_IDS.Id_Of(slot));
  }
  if (const int slot = Create_Source_View(0, 7); slot >= 0) {
    Page_Through(SOURCE_VIEW_IDS.Id_Of(slot));
  }
  for (const Object_Id id : {READABLE_STORIES, ALL_ALERTS, ALL_FOLDERS, PROFILE_IDS.Id_Of(1)}) {
    Page_Through(id);
  }
  Get_User_Pack_Bitmap(1);
  Get_Alert_Bitmap(1, NONE);
  // Comes last, before the caller goes on to store stories or roll over.
  Wait_For_Workers();
}

void Finish_Closed_Links() {
  // Ends only when no closed link is found, whatever the two steps inside return. Damage could
  // keep it going, and then the alarm that the test sets around the whole day stops it.
  while (Find_Closed_Link(Last_Story_Minute)) {
    Merged_Link merged;
    std::ignore = Merge_Link_Takes(merged);
    std::ignore = Make_Link_Story();
  }
}

}  // namespace

bool Serve_A_Day(std::span<const Story> more) {
  if (Db_Open(/*no_server=*/false) != DB_OK) return false;
  Read_Everything(more);
  for (const Story& story : more) {
    Story_Input input = Input_For(story);
    // A story that is turned away does not end the day; the next one is offered all the same.
    std::ignore = Offer_Story(story, input);
    Finish_Closed_Links();
  }
  // The pack is saved before the rollover, which is not tried if the save fails.
  if (Save_Pack() != DB_OK || Rollover_Pack() != DB_OK) return false;
  Finish_Closed_Links();
  Read_Everything(more);
  return true;
}

}  // namespace karvelon::test
