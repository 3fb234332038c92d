/*
 * Works out which packs could hold a match, so that the others need not be searched. Candidates
 * starts from the allowed packs and intersects them with the set for each date, symbol, subject
 * and keyword clause. Closed packs are judged by the global dictionary and their own local tables,
 * the current one by its own references and local entries. A clause that no pack can meet ends the
 * work at once.
 */
#include "search/evaluate/select_packs.h"

#include "ingest/terms/symbol_index.h"
#include "search/evaluate/words/word_lookup.h"
#include "search/query/query_record.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"

namespace karvelon {
namespace {

PACK_BMS Packs_Where(auto qualifies) {
  PACK_BMS packs{};
  for (u16 pack = 0; pack < npacks; ++pack) Bms_Assign(packs, pack, qualifies(pack));
  return packs;
}

// Whatever their subject coding.
PACK_BMS Packs_With_Subject(u16 lo, u16 hi) {
  PACK_BMS packs{};
  if (lo == NONE || hi == NONE) return packs;
  for (u16 code = lo; code <= hi; ++code) {
    Bms_Or(Bytes_Of(packs, Pack_Row_Size(npacks)), GDICT.gsubj_packs[code]);
  }
  // Overwrites whatever the dictionary's row said of the current pack with the outcome of a search
  // of its own references.
  Bms_Assign(packs, CURPACK.cur_packid, Find_Subject_Range_Cur(lo, hi).has_value());
  return packs;
}

bool Has_Term(u16 pack, const QUERY& query, size_t index) {
  const i16 term = query.term[index];
  if (!Is_Literal(term)) return Core_Word_In_Pack(term, pack);
  const std::string_view text = Literal_Text(query, term);
  return Find_Global_Word_In_Pack(text, pack) || Find_Local_Word(text, pack);
}

bool Group_Can_Match(u16 pack, const QUERY& query, size_t group) {
  const auto [first_term, terms] = query.group_terms[group];
  for (size_t i = 0; i < terms; ++i) {
    if (Has_Term(pack, query, first_term + i)) return true;
  }
  return std::ranges::any_of(Phrases_Of_Group(query, group), [&](QUERY_PHRASE phrase) {
    for (size_t i = 0; i < phrase.words; ++i) {
      // A phrase's terms are stored downwards: with first_term 9 and three words, terms 9, 8 and 7
      // are looked up. Only their presence counts here, not their order in a story.
      if (!Has_Term(pack, query, phrase.first_term - i)) return false;
    }
    return true;
  });
}

// Nothing in memory tells which packs can meet the other clauses.
PACK_BMS Packs_Of_Clause(Query_Clause clause, const QUERY& query) {
  if (clause == CLAUSE_DATE) return Packs_In_Date_Range(query.date_from, query.date_to);
  if (clause == CLAUSE_SYM) return Packs_With_Symbol(query.symbol);
  if (clause == CLAUSE_KEY) return Packs_With_Keywords(query);
  // The two sets cannot overlap, since one leaves out Old_Fmt_Packs and the other keeps nothing
  // else. Each range is thus applied only to packs of its own coding.
  PACK_BMS packs = Packs_With_Subject_Loaded(query.subj_lo, query.subj_hi);
  Bms_Or(packs, Packs_With_Subject_Builtin(query.bsubj_lo, query.bsubj_hi));
  return packs;
}

PACK_BMS Candidates(const QUERY& query, const PACK_BMS& allowed) {
  if (query.clauses == 0) return {};
  PACK_BMS packs = Packs_Where([&](u16 pack) { return Bms_Test(allowed, pack); });
  for (const Query_Clause clause : {CLAUSE_DATE, CLAUSE_SYM, CLAUSE_SUBJ, CLAUSE_KEY}) {
    if ((query.clauses & clause) == 0) continue;
    const PACK_BMS of_clause = Packs_Of_Clause(clause, query);
    if (Bms_Is_Empty(of_clause)) return {};
    Bms_And(packs, of_clause);
  }
  if ((query.clauses & CLAUSE_NPK) == 0) return packs;
  // The narrowing so far is replaced, not intersected: if the date allows only pack 2 and the
  // symbol only pack 3, a query that names pack 5 still gets pack 5. A number of npacks or more
  // gives no pack.
  return Packs_Where([&](u16 pack) { return pack == query.subj_lo; });
}

}  // namespace

u16 Select_Packs(const QUERY& query, PACK_BMS& packs) {
  const Gate_Pass pass;
  packs = Candidates(query, packs);
  return Bms_Count(packs);
}

PACK_BMS Packs_In_Date_Range(u32 from, u32 to) {
  return Packs_Where([=](u16 pack) {
    const PACK_HDR& hdr = Pack_Hdrs[pack];
    return from <= to && hdr.dt != 0 && hdr.daytab[hdr.dt].date >= from && hdr.daytab[0].date <= to;
  });
}

PACK_BMS Packs_With_Symbol(u32 code) {
  const auto global = Find_Global_Symbol(code);
  return Packs_Where([&](u16 pack) {
    if (pack == CURPACK.cur_packid) {
      return (global && Find_Symnum_Cur(static_cast<i16>(*global))) || Find_Local_Symbol_Cur(code);
    }
    // Either form is enough, because a symbol that is global now may still be recorded as local in
    // a pack that closed earlier.
    return (global && Bms_Test(GDICT.gsym_packs[*global], pack)) ||
           Find_Local_Symbol_In_Pack(pack, code);
  });
}

PACK_BMS Packs_With_Keywords(const QUERY& query) {
  if (!Has_Sound_Keywords(query)) return {};
  return Packs_Where([&](u16 pack) {
    for (size_t group = 0; group < query.groups; ++group) {
      // A negated group rules out no pack, since a pack that holds the unwanted word may also hold
      // stories without it.
      if (query.negated[group] == 0 && !Group_Can_Match(pack, query, group)) return false;
    }
    return true;
  });
}

PACK_BMS Packs_With_Subject_Loaded(u16 lo, u16 hi) {
  PACK_BMS packs = Packs_With_Subject(lo, hi);
  Bms_And_Not(packs, Old_Fmt_Packs);
  return packs;
}

PACK_BMS Packs_With_Subject_Builtin(u16 lo, u16 hi) {
  PACK_BMS packs = Packs_With_Subject(lo, hi);
  Bms_And(packs, Old_Fmt_Packs);
  return packs;
}

std::optional<u16> Find_Subject_Range_Cur(u16 lo, u16 hi) {
  return Pack_Tree(CURPACK.subj_links, CURPACK.cur_hdr->subj).Find([=](u16 node) {
    const u16 code = CURPACK.subj_refs[node].code;
    // For the range 20 to 30, code 12 gives 1 and leads to higher codes, 41 gives -1 and leads to
    // lower ones, and 25 ends the search.
    if (code < lo) return 1;
    return code > hi ? -1 : 0;
  });
}

}  // namespace karvelon
