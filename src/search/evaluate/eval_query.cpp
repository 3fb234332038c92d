/*
 * Answers a query for one pack by narrowing a bitmap of stories. Eval_Query takes the Gate_Pass,
 * keeps the live stories among those allowed, and intersects them with the result of each clause
 * present, which Stories_Of_Clause obtains from memory or from the pack's files. The clauses are
 * therefore joined by AND, and their order changes the cost but not the answer.
 */
#include "search/evaluate/eval_query.h"

#include "bitmaps/summaries.h"
#include "ingest/lookup/time_lookup.h"
#include "platform/shared_segments.h"
#include "search/evaluate/references.h"
#include "search/evaluate/words/keyword_search.h"
#include "search/evaluate/words/word_statistics.h"
#include "storage/files/transfer.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/perm_area.h"
#include "storage/tables/users.h"

namespace karvelon {
namespace {

// The searches by word cost most, so the others have the first chance to leave nothing.
constexpr std::array CLAUSE_ORDER{CLAUSE_DATE, CLAUSE_SYM, CLAUSE_SUBJ, CLAUSE_KEY,
                                  CLAUSE_SRC,  CLAUSE_TYP, CLAUSE_NPK,  CLAUSE_NC_NL};

// The field subj_lo serves several clauses: it is a subject code, a feed, a type or a pack number,
// depending on the clause that reads it.
STORY_BMS Stories_Of_Clause(Query_Clause clause, u16 pack, const QUERY& query) {
  switch (clause) {
    case CLAUSE_DATE: return Stories_In_Date_Range(pack, query.date_from, query.date_to);
    case CLAUSE_SYM: return Stories_With_Symbol(pack, query.symbol);
    case CLAUSE_SUBJ:
      return Bms_Test(Old_Fmt_Packs, pack)
                 ? Stories_With_Subject(pack, query.bsubj_lo, query.bsubj_hi)
                 : Stories_With_Subject(pack, query.subj_lo, query.subj_hi);
    case CLAUSE_KEY: return Eval_Keywords_In_Pack(pack, query);
    case CLAUSE_SRC: return Stories_With_Source(pack, query.subj_lo);
    case CLAUSE_TYP: return Stories_Of_Type(pack, query.subj_lo);
    // It is Select_Packs that keeps such a query away from the other packs.
    case CLAUSE_NPK: return query.subj_lo < npacks ? Pack_Hdrs[query.subj_lo].livebms : STORY_BMS{};
    case CLAUSE_NC_NL: return Search_Dict(pack, query);
  }
  return {};
}

std::string_view Feed_Family(u16 feed) {
  constexpr size_t FAMILY_LETTERS = 2;
  return std::string_view(Feed_Code_Names[feed]).substr(0, FAMILY_LETTERS);
}

STORY_BMS Stories_Of_Feed_Slot(u16 pack, u8 slot) {
  if (pack == CURPACK.cur_packid) return CURPACK.src_bms[slot];
  // A count of zero spares the read of a bitmap that would be empty.
  if (Read_Count(Feed_Knt[slot][pack]) == 0) return {};
  STORY_BMS stories;
  // The bitmap starts uninitialised, so it may be used only after a read that gave DB_OK.
  return Read_Region(FEED_SETS.Bitmap(pack, slot), stories) == DB_OK ? stories : STORY_BMS{};
}

}  // namespace

u16 Eval_Query(u16 pack, const QUERY& query, STORY_BMS& stories) {
  const Gate_Pass pass;
  // A query without clauses matches nothing rather than everything. The pack number is checked
  // here, before it indexes Pack_Hdrs.
  if (query.clauses == 0 || pack >= npacks) {
    stories = {};
    return 0;
  }
  Bms_And(stories, Pack_Hdrs[pack].livebms);
  for (const Query_Clause clause : CLAUSE_ORDER) {
    if ((query.clauses & clause) == 0 || Bms_Is_Empty(stories)) continue;
    Bms_And(stories, Stories_Of_Clause(clause, pack, query));
  }
  return Bms_Count(stories);
}

STORY_BMS Stories_In_Date_Range(u16 pack, u32 from, u32 to) {
  const PACK_HDR& hdr = Pack_Hdrs[pack];
  if (from > to || hdr.dt == 0 || hdr.daytab[0].date > to) return {};
  const auto [first, last] = Run_Of_Days(hdr, from, to);
  // The bound on last keeps a damaged day table from setting bits beyond the bitmap.
  return first <= last && last < MAX_STORIES ? Bms_Range(first, last) : STORY_BMS{};
}

STORY_BMS Stories_With_Source(u16 pack, u16 feed) {
  STORY_BMS stories{};
  // The range check must precede the lookup of the name. An empty family is refused because it
  // would equal that of every other unnamed code.
  if (feed >= FEED_CODES || Feed_Family(feed).empty()) return stories;
  for (u16 code = feed; code < FEED_CODES; ++code) {
    if (!Has_Feed_Slot(code) || Feed_Family(code) != Feed_Family(feed)) continue;
    Bms_Or(stories, Stories_Of_Feed_Slot(pack, Feed_Slot_Map[code]));
  }
  return stories;
}

STORY_BMS Stories_Of_Type(u16 pack, u16 type) {
  return type == TYPE_TEMPORARY ? Pack_Hdrs[pack].tempbms : STORY_BMS{};
}

}  // namespace karvelon
