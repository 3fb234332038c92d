/*
 * Parses the operator's list files into entries and tests headlines and mnemonics against them.
 * Load_List fills one list from one file, and Parse_List turns the wildcards in front of a line
 * into a count of words. The two headline matchers then use that count to step through a headline
 * word by word, while the mnemonic matcher ignores it.
 */
#include "ingest/skip_lists.h"

#include "format/records/story.h"
#include "platform/host/ascii.h"
#include "platform/host/file.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

constexpr size_t MAX_SKIP_HEADLINES = 160;
constexpr size_t MAX_SKIP_SUBJECTS = 96;

struct List_File {
  const char* name;
  std::string_view wildcard;
  size_t max_entries;
};

// Only a line that ends in a CR counts. The byte behind that is taken for its LF.
SKIPTAB Parse_List(std::string_view text, const List_File& file) {
  SKIPTAB list;
  for (size_t end = text.find('\r'); end != text.npos && list.size() < file.max_entries;
       end = text.find('\r')) {
    const size_t lead = text.find_first_not_of(file.wildcard);
    list.push_back({lead, std::string(text.substr(lead, end - lead))});
    // The CR may be the last byte, and then there is no second one to remove.
    text.remove_prefix(std::min(end + 2, text.size()));
  }
  return list;
}

int Load_List(SKIPTAB& list, const List_File& source) {
  list.clear();
  const File file(source.name, Open_Mode::Read);
  if (!file) return DB_OK;

  std::optional<std::string> text;
  const int rc = Allocating([&] {
    text = file.Read_All();
    if (text) list = Parse_List(Up_To_Nul(*text), source);
  });
  if (rc != DB_OK) return rc;
  if (!text) return Fail(DB_READ_FAILED);
  if (!text->empty()) Db_Mem_Bytes += std::ssize(*text) + 1;
  return DB_OK;
}

// Drops a headline's first word and the blank behind it; false when there is no blank.
bool Skip_Word(std::string_view& headline) {
  // Two blanks in a row enclose an empty word, which uses up a wildcard like any other.
  const size_t blank = headline.find(' ');
  if (blank == headline.npos) return false;
  headline.remove_prefix(blank + 1);
  return true;
}

}  // namespace

int Load_Skip_Headline() {
  if (const int rc = Load_List(Skip_Num_Hdl, {"skipnum.hdl", "?", MAX_SKIP_HEADLINES})) return rc;
  if (const int rc = Load_List(Skip_Text_Hdl, {"skiptext.hdl", "*", MAX_SKIP_HEADLINES})) return rc;
  return Load_List(Skip_Txtc_Hdl, {"skiptxtc.hdl", "*", MAX_SKIP_HEADLINES});
}

int Load_Skip_Subj() { return Load_List(Skip_Num_Sbj, {"skipnum.sbj", "", MAX_SKIP_SUBJECTS}); }

// The text need only begin there, in the same case: "**AB" fits "X Y ABC" but neither "X ABC" nor
// "X Y abc".
bool Matches_At_Word(const SKIPTAB& list, std::string_view headline) {
  return std::ranges::any_of(list, [headline](const Skip_Entry& entry) {
    std::string_view rest = headline;
    for (size_t skipped = 0; skipped < entry.lead; ++skipped) {
      if (!Skip_Word(rest)) return false;
    }
    return rest.starts_with(entry.text);
  });
}

bool Matches_Up_To_Word(const SKIPTAB& list, std::string_view headline) {
  return std::ranges::any_of(list, [headline](const Skip_Entry& entry) {
    std::string_view rest = headline;
    for (size_t skipped = 0; !Starts_With_Nocase(rest, entry.text); ++skipped) {
      // An entry with lead 2 is tried in front of the first, second and third words; a headline
      // that runs out of blanks ends the search sooner.
      if (skipped == entry.lead || !Skip_Word(rest)) return false;
    }
    return true;
  });
}

bool Matches_Whole(const SKIPTAB& list, std::string_view mnemonic) {
  return std::ranges::find(list, mnemonic, &Skip_Entry::text) != list.end();
}

}  // namespace karvelon
