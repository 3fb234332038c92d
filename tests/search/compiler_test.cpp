/*
 * Checks how query text becomes a QUERY record, or is refused. Compile_Query is tested on whole
 * clauses, Compile_Keywords on keyword lists alone, and Shape_Of turns the groups and phrases of a
 * record into a short string that the tables can compare. One test pins down the record byte by
 * byte, and the last one feeds in randomly edited text and checks every keyword record that is
 * accepted.
 */
#include "platform/host/ascii.h"
#include "search/query/keywords.h"
#include "search/query/query_record.h"
#include "search/search_site.h"
#include "storage/tables/users.h"
#include "support/installation/dictionaries.h"
#include "support/stories/prose.h"

namespace karvelon::test {
namespace {

// A refusal has two parts: the return value, and a record whose clauses are 0, so that no
// half-compiled clause stays behind.
bool Is_Refused(const std::string& text, u16 user = 0) {
  QUERY query;
  return Compile_Query(text, user, query) == DB_FAILED && query.clauses == 0;
}

std::string Repeated(const std::string& text, size_t times) {
  std::string all;
  while (times-- > 0) all += text;
  return all;
}

// The groups, with each term as c (core), f (function word) or l (literal), and each phrase with a
// "_" for every word that it skips.
std::string Shape_Of(const QUERY& query) {
  const auto kind = [&](size_t index) {
    // Literals have negative numbers: -1 is the first literal of the record, -2 the second.
    if (query.term[index] < 0) return 'l';
    return query.term[index] < CORE_WORDS ? 'c' : 'f';
  };
  std::string shape;
  for (size_t group = 0; group < query.groups; ++group) {
    if (group != 0) shape += query.negated[group] != 0 ? '-' : '+';
    const auto [first_term, terms] = query.group_terms[group];
    for (size_t i = 0; i < terms; ++i) shape += kind(first_term + i);
    const auto [first_phrase, phrases] = query.group_phrases[group];
    for (int p = first_phrase; p < first_phrase + phrases; ++p) {
      // Starts with every place of the phrase skipped and then fills in those that have a term.
      // For "prices of the blip" the span is 4 and the terms are at 0, 1 and 3, which gives
      // [cf_l].
      std::string words(query.phrase_span[p], '_');
      for (size_t i = 0; i < query.phrase[p].words; ++i) {
        // The terms of a phrase run downwards from first_term, the first word having the highest
        // index.
        const size_t index = query.phrase[p].first_term - i;
        // at() throws if a term's position lies outside the span, so a bad record cannot write
        // past the string.
        words.at(query.term_pos[index]) = kind(index);
      }
      shape += "[" + words + "]";
    }
  }
  return shape;
}

TEST(QueryCompiler, LaysTheRecordOutAsTheFileHasIt) {
  Search_Site().Open([] {
    const std::string zork = Coded_Word("zork");
    const std::string blip = Coded_Word("blip");
    // All bytes start at zero and the whole record is compared, so unused fields have to be zero
    // too.
    std::vector<u8> record(sizeof(QUERY));
    const auto put = [&](size_t offset, const auto& value) { Store(record, offset, value); };
    using U8s = std::array<u8, 4>;
    put(0x000, std::to_array<u8>({0x0F, 0, 1, 0, 0}));
    put(0x005, std::to_array<u16>({2, static_cast<u16>(zork.size() + blip.size()), 2, 5, 3, 1}));
    put(0x011, std::to_array<u16>({Sample_Core_Number("gold").value(), 0xFFFF}));
    // Plain terms fill the array of 80 from the front, phrase terms from the back. The phrase thus
    // has indexes 79, 78 and 77 for price, the function word and blip, with positions 0, 1 and 3.
    put(0x011 + 77 * 2, std::to_array<u16>({0xFFFE, 8701, Sample_Core_Number("price").value()}));
    put(0x0B1, u8{4});
    put(0x0D9 + 77, std::to_array<u8>({3, 1, 0}));
    put(0x129, U8s{79, 3});
    put(0x179, U8s{0, 0, 0, 1});
    put(0x181, U8s{0, 2, 2, 0});
    // Each literal is given by where its text ends, so the second entry is the sum of both
    // lengths.
    put(0x18B, static_cast<u16>(zork.size()));
    put(0x18D, static_cast<u16>(zork.size() + blip.size()));
    std::ranges::copy(zork + blip, record.begin() + 0x203);
    put(0x2F4, std::to_array<u32>({19960301, 19960305, 33 << 20}));
    put(0x300, std::to_array<u16>({50001, 50001, 16528, 16528}));

    const QUERY query = Compiled(
        R"( DATE=(19960301-19960305)KEY=(gold Zorks - "prices of the blip") SYM=(a)  SUBJ=(germ) )");
    EXPECT_EQ(std::vector(Bytes_Of(query).begin(), Bytes_Of(query).end()), record);
  });
}

TEST(QueryCompiler, ReadsClauses) {
  struct Case {
    const char* text;
    int clauses;
    // The source, type, pack, NC and NL clauses share these fields with subject ranges: NC=010
    // with NL=7xx leaves 10 and 7 in the first two, and NC=005 after OIL replaces only the low end
    // of the loaded range.
    std::array<u16, 4> fields = {};  // loaded lo and hi, built-in lo and hi
    bool aliases = false;
  };
  static const Case CASES[] = {
      {"", 0},
      {"   ", 0},
      {"SYM=(ibm)KEY=(GOLD)", CLAUSE_SYM},
      {"DATE=(      +7-8xxxxxxx)", CLAUSE_DATE},
      {"SUBJ=(src=aB)", CLAUSE_SRC, {2}},
      {"SUBJ=(SRC=EF)", CLAUSE_SRC, {101}},
      {"SUBJ=(TYP=01)", CLAUSE_TYP, {1}},
      {"SUBJ=(NPK=02)", CLAUSE_NPK, {2}},
      {"SUBJ=(NC=010) SUBJ=(NL=7xx)", CLAUSE_NC_NL, {10, 7}},
      {"SUBJ=(EURO)", CLAUSE_SUBJ, {50000, 50099, NONE, NONE}},
      {"SUBJ=(NOAM)", CLAUSE_SUBJ, {NONE, NONE, 16200, 16399}},
      {"SUBJ=(NEW) SUBJ=(OIL)", CLAUSE_SUBJ, {14057, 14057, 13464, 13464}},
      {"SUBJ=(OIL) SUBJ=(NC=005)", CLAUSE_SUBJ | CLAUSE_NC_NL, {5, 14057, 13464, 13464}},
      {"SUBJ=(EURO)", CLAUSE_SUBJ, {50000, 50099, 16500, 16599}, true},
      {"SUBJ=(EURP)", CLAUSE_SUBJ, {50000, 50099, 16500, 16599}, true},
      {"SUBJ=(G7) SUBJ=(NEW)", CLAUSE_SUBJ, {55555, 55555, NONE, NONE}, true},
  };
  Search_Site().Open([] {
    // User 9 has subject aliases and user 8 has not, so the same EURO gives one range or two.
    Bms_Set(Subject_Alias_Users, 9);
    for (const Case& c : CASES) {
      const QUERY q = Compiled(c.text, c.aliases ? 9 : 8);
      EXPECT_EQ(q.clauses, c.clauses) << c.text;
      EXPECT_EQ((std::array<u16, 4>{q.subj_lo, q.subj_hi, q.bsubj_lo, q.bsubj_hi}), c.fields)
          << c.text;
    }
    // The table has NOAM accepted for user 8, so it is the alias setting that refuses it here.
    EXPECT_TRUE(Is_Refused("SUBJ=(NOAM)", 9));
  });
}

// Several texts are one step from an accepted one. A date takes exactly eight characters, so seven
// or nine digits fail, while six blanks and "+7" pass in the table of ReadsClauses. The last three
// texts each join two SUBJ clauses that may not stand together.
TEST(QueryCompiler, RefusesBadClauses) {
  Search_Site().Open([] {
    // clang-format off
    for (const char* text : {
        "GOLD", "key=(GOLD)", "KEY=(GOLD", "\tKEY=(GOLD)", "KEY=(GOLD) x", "KEY=(GOLD) KEY=(OIL)",
        "DATE=(19960305-19960301)", "DATE=(00000000-19960301)", "DATE=(19960301-1996030)",
        "DATE=(19960301-199603055)", "DATE=(19960301 19960305)", "SYM=()", "SYM=(IBM.N)",
        "SUBJ=()", "SUBJ=(QQQQ)", "SUBJ=(HUGE)", "SUBJ=(ABCDEF)", "SUBJ=(NPK=001)", "SUBJ=(NPK=1)",
        "SUBJ=(NPK=03)", "SUBJ=(NPK=-1)", "SUBJ=(TYP=02)", "SUBJ=(NC=000)", "SUBJ=(NL=000)",
        "SUBJ=(NC=010", "SUBJ=(SRC=ZZ)", "SUBJ=(SRC=  )",
        "SUBJ=(NPK=01) SUBJ=(NC=003)", "SUBJ=(SRC=AB) SUBJ=(NC=256)", "SUBJ=(SRC=AB) SUBJ=(OIL)"}) {
      EXPECT_TRUE(Is_Refused(text)) << text;
    }
    // clang-format on
  });
}

TEST(QueryCompiler, ReadsKeywordLists) {
  const std::string refused = "refused";
  const std::string long_word(120, 'Z');
  // "refused" has letters that no shape contains, so the two cannot be confused. The limits are 4
  // groups, 728 characters, 80 terms with those of phrases included, 40 phrases, 60 literals, 240
  // letters of literal text and a span of 255 words. The span counts skipped words: 1 + 253 + 1 =
  // 255 fits.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"gold + silver zork - copper", "c+cl-c"},
      {"the gold  of -WORD", "cfl"},
      {R"("gold" "" "oil price" + " zork " - oil)", "c[cc]+[l]-c"},
      {R"("the gold, and+the price is")", "[_c__c_]"},
      {R"(gold " the " + " ")", "c[_]+[]"},
      {R"("banks don't trade")", "[c__c]"},
      {R"("zork 'n' blip")", "[lll]"},
      {"1995 95 B2B", "ll"},
      {"", refused},
      {"the and", refused},
      {"- gold", refused},
      {"gold + - oil", refused},
      {"gold + the", refused},
      {"gold, oil", refused},
      {"bank's", refused},
      {R"("the gold")", refused},
      {R"("gold price)", refused},
      {R"(gold" price")", refused},
      {R"("gold "price)", refused},
      {R"("gold "price" oil")", refused},
      {R"(go"l"d)", refused},
      // Each limit: the last list that fits, and the first that does not.
      {"oil + oil + oil - oil", "c+c+c-c"},
      {"oil + oil + oil - oil + oil", refused},
      {"oil" + Repeated(" ", 725), "c"},
      {"oil" + Repeated(" ", 726), refused},
      {Repeated("oil ", 78) + R"("oil oil")", Repeated("c", 78) + "[cc]"},
      {Repeated("oil ", 79) + R"("oil oil")", refused},
      {Repeated(R"("oil " )", 40), Repeated("[c]", 40)},
      {Repeated(R"("oil " )", 41), refused},
      {Repeated("zq ", 60), Repeated("l", 60)},
      {Repeated("zq ", 61), refused},
      {long_word + " " + long_word, "ll"},
      {long_word + " " + long_word + " Z", refused},
      {long_word + "Z", refused},
      {"\"oil " + Repeated("a ", 253) + "oil\"", "[c" + Repeated("_", 253) + "c]"},
      {"\"oil " + Repeated("a ", 254) + "oil\"", refused},
  };
  Search_Site().Open([&] {
    for (const auto& [list, shape] : cases) {
      QUERY query{};
      EXPECT_EQ(Compile_Keywords(list, query) == DB_OK ? Shape_Of(query) : refused, shape) << list;
    }
    // With numbers off, 1995 gives no term but still takes up a place in the phrase, so oil and
    // price stay two words apart.
    Index_Numbers_On = false;
    EXPECT_EQ(Shape_Of(Compiled(R"(KEY=(1995 b2b B2B "oil 1995 price"))")), "l[c_c]");
  });
}

TEST(QueryCompiler, GivesASoundRecordOrNoneForAnyText) {
  // The quote is listed twice to be drawn more often, as unbalanced quotes upset the most rules.
  static constexpr std::array PIECES{"\"", "\"", " ",     " + ",  " - ",   "'",    "(",
                                     ")",  "=",  "KEY=(", " oil", " zork", " the", "9"};
  Search_Site().Open([] {
    // The fixed seed gives the same texts in every run, so a failure can be repeated.
    Dice dice(1);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
      std::string text =
          R"(KEY=(gold "price of zork" + don - "it's 3M oil") SUBJ=(NC=010) SYM=(IBM))";
      for (u32 edits = 1 + dice.Below(6); edits > 0; --edits) {
        // One edit in five puts in any byte at all. Of the others a few repeat their piece 70
        // times, to run into the limits on terms, phrases and literals.
        const std::string piece = dice.Percent(20)
                                      ? std::string(1, static_cast<char>(dice.Below(256)))
                                      : Repeated(dice.Any(PIECES), dice.Percent(5) ? 70 : 1);
        text.replace(dice.Below(text.size()), dice.Below(4), piece);
      }
      QUERY query;
      if (Compile_Query(text, 0, query) != DB_OK) {
        ASSERT_EQ(query.clauses, 0) << text;
      } else if ((query.clauses & CLAUSE_KEY) != 0) {
        ASSERT_TRUE(Has_Sound_Keywords(query)) << text;
        // Each term must show up exactly once. One that belongs to no group, or shares its place
        // in a phrase with another, makes the counts differ. The unary plus passes a plain value
        // instead of a reference into the record.
        ASSERT_EQ(std::ranges::count_if(Shape_Of(query), Is_Lower), +query.terms) << text;
        ++accepted;
      }
    }
    // Without this the test would also pass if nearly every text were refused.
    EXPECT_GT(accepted, 1000);
  });
}

}  // namespace
}  // namespace karvelon::test
