/*
 * Loads the subject translation tables and looks words up in them. A load reads the whole file
 * into a string that the table owns, takes the settings from its header, and then builds records
 * that are views into that string. Table 0 has to be loaded first, because the codes of the other
 * tables are found through its records. Those others wait until Xlat_Lookup first needs them, and
 * one that fails to load is not tried again.
 */
#include "ingest/terms/translation.h"

#include <cerrno>
#include <functional>

#include "format/limits.h"
#include "platform/host/console.h"
#include "platform/host/file.h"
#include "platform/ini.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

constexpr size_t MAX_FILE_SIZE = 0xFFFF;
constexpr std::string_view COUNT_KEY = "!number_elements=";
constexpr size_t COUNT_KEY_REACH = 259;

std::string_view Up_To(std::string_view text, auto is_end) {
  return {text.begin(), std::ranges::find_if(text, is_end)};
}

std::string_view From(std::string_view text, auto is_start) {
  return {std::ranges::find_if(text, is_start), text.end()};
}

std::string_view Skip_Spaces(std::string_view text) { return From(text, std::not_fn(Is_Space)); }
std::string_view Skip_Digits(std::string_view text) { return From(text, std::not_fn(Is_Digit)); }
std::string_view Skip_To_Digit(std::string_view text) { return From(text, Is_Digit); }

size_t Span_Non_Space(std::string_view text) {
  return Up_To(text, [](char c) { return Is_Space(c) || c == '\0'; }).size();
}

std::string_view Cut_At_Space(std::string_view text) {
  return text.substr(0, Span_Non_Space(text));
}

// The value behind the first occurrence of a key, even when it stands on a later line.
std::string_view Find_Xlat_Key(std::string_view text, std::string_view key) {
  const size_t at = text.find(key);
  // The value runs to the next control character and may contain blanks, which lets "!link=" carry
  // several numbers.
  return at == text.npos ? "" : Up_To(Skip_Spaces(text.substr(at + key.size())), Is_Control);
}

u16 Get_Xlat_Key_U16(std::string_view text, std::string_view key) {
  return static_cast<u16>(Leading_Number(Find_Xlat_Key(text, key)));
}

// Passes over the number the text begins with and stops at the next: "12, 7" becomes ", 7" and
// then "7". Empty when no other number follows.
std::string_view Next_Number(std::string_view text) {
  return Skip_To_Digit(Skip_Digits(Skip_To_Digit(text)));
}

// Takes the next line that is not blank off a text.
std::string_view Cut_Line(std::string_view& text) {
  // This also takes off the end of the previous line, which the last call left in place. The line
  // therefore starts with its first visible character, on which Is_Record_Line relies.
  text = Skip_Spaces(text);
  const std::string_view line = Up_To(text, [](char c) { return c == '\r' || c == '\n'; });
  text.remove_prefix(line.size());
  return line;
}

bool Is_Record_Line(std::string_view line, size_t key_size) {
  // The size is tested first because the other tests index into the line. With a key size of 5,
  // "16604=ALGE" passes since its '=' stands at index 5.
  return line.size() > key_size && line[key_size] == '=' && line[0] != ';' && line[0] != '!';
}

// The code of a record in table n, or 0 when it has none that an index could hold.
u16 Code_Of(std::string_view key, std::span<const XLAT_TABLE> tables, u16 n) {
  // Table 0 has numeric keys, which give the code themselves. The key of a further table is a
  // mnemonic of table 0, whose code it takes over.
  if (n == 0) return Subject_Code(key) < SUBJECT_CODES ? Subject_Code(key) : 0;
  const Subject* subject = Find_Xlat_Record(tables[0], key);
  return subject == nullptr ? 0 : subject->code;
}

int Read_Xlat_Table(const File& file, std::span<XLAT_TABLE> tables, u16 n) {
  if (file.Size() > MAX_FILE_SIZE) return XLAT_TOO_LARGE;
  std::optional<std::string> contents = file.Read_All();
  if (!contents) return EIO;
  // The last byte is a line end or an end-of-file mark, unless an editor left both out.
  if (!contents->empty() && Is_Control(contents->back())) contents->pop_back();

  XLAT_TABLE& table = tables[n];
  // The string gets a fixed home on the heap before any view is taken. Held by value, a short
  // string would move its characters along with the table and leave the views dangling.
  table.data = std::make_unique<const std::string>(std::move(*contents));
  if (!Parse_Xlat_Header(*table.data, table)) return XLAT_NO_COUNT;
  Build_Xlat_Records(*table.data, tables, n);
  return XLAT_LOADED;
}

}  // namespace

int Load_Subject_File() { return Load_Xlat_Tables(Xlat_Tables); }

int Load_Xlat_Tables(std::span<XLAT_TABLE> tables) {
  if (const int rc = Load_Xlat_Table(tables, 0)) return rc;
  for (XLAT_TABLE& table : tables.subspan(1)) table.state = XLAT_TABLE::Load_On_Demand;
  return XLAT_LOADED;
}

int Load_Xlat_Table(std::span<XLAT_TABLE> tables, u16 n) {
  // The reset also sets the state to Ready, so a load that succeeds needs no further step. After a
  // failure the caller must mark the table, as Xlat_Lookup does.
  tables[n] = {};
  const File file(Get_Home_Dir().value_or("") + Format(".\\SUBJX%3.3u.LST", n), Open_Mode::Update);
  // errno has to be read at once, before another call can change it.
  if (!file) return errno;

  int rc = XLAT_LOADED;
  // The lambda passes its result out through rc, because Allocating reports on memory alone.
  // Running out of memory counts as a file that is too large.
  if (Allocating([&] { rc = Read_Xlat_Table(file, tables, n); }) != DB_OK) return XLAT_TOO_LARGE;
  if (rc == XLAT_LOADED) Print("Loading Subject Translation Table %3.3u Complete!\n", n);
  return rc;
}

bool Parse_Xlat_Header(std::string_view text, XLAT_TABLE& table) {
  // The whole key of 17 characters must lie within the first 259, so it may begin at offset 242 at
  // the latest. The other settings are sought in the entire text.
  if (text.substr(0, COUNT_KEY_REACH).find(COUNT_KEY) == text.npos) return false;
  table.number_elements = Get_Xlat_Key_U16(text, COUNT_KEY);
  table.fixed_size = Get_Xlat_Key_U16(text, "!fixed_size=");
  table.max_var_size = Get_Xlat_Key_U16(text, "!max_var_size=");
  table.version = Find_Xlat_Key(text, "!version=");

  std::string_view links = Find_Xlat_Key(text, "!link=");
  for (u8& link : table.link) {
    link = static_cast<u8>(Leading_Number(links));
    links = Next_Number(links);
  }
  return true;
}

void Build_Xlat_Records(std::string_view text, std::span<XLAT_TABLE> tables, u16 n) {
  XLAT_TABLE& table = tables[n];
  // While reading, number_elements is the announced limit; below it becomes the number kept. Lines
  // behind the last announced record are not looked at.
  while (!text.empty() && table.records.size() < table.number_elements) {
    const std::string_view line = Cut_Line(text);
    if (!Is_Record_Line(line, table.fixed_size)) continue;

    // A key shorter than the fixed size is padded with blanks, which are cut off here.
    const std::string_view key = Cut_At_Space(line.substr(0, table.fixed_size));
    const std::string_view value = Cut_At_Space(line.substr(table.fixed_size + 1));
    table.max_var_size = std::max(table.max_var_size, static_cast<u16>(value.size()));
    // A record without a usable code is dropped and does not count, so it can cause the message
    // below.
    if (const u16 code = Code_Of(key, tables, n)) table.records.push_back({value, key, code});
  }

  const auto found = static_cast<u16>(table.records.size());
  if (found != table.number_elements) {
    Print("For %u founded %u should be %u\n", n, found, table.number_elements);
  }
  table.number_elements = found;
  // Table 0 keeps the order of its file. In the others the sort is stable, so equal mnemonics stay
  // in file order.
  if (n != 0) std::ranges::stable_sort(table.records, Mnemonic_Less, &Subject::mnemonic);
}

const Subject* Find_Xlat_Record(const XLAT_TABLE& table, std::string_view word) {
  return Find_Mnemonic(table.records, word);
}

const Subject* Xlat_Lookup(std::string_view word, std::span<XLAT_TABLE> tables, u16 n) {
  XLAT_TABLE& table = tables[n];
  // Load_Failed keeps a missing or faulty file from being opened again at each look-up.
  if (table.state == XLAT_TABLE::Load_On_Demand && Load_Xlat_Table(tables, n) != XLAT_LOADED) {
    table.state = XLAT_TABLE::Load_Failed;
  }
  return table.state == XLAT_TABLE::Ready ? Find_Xlat_Record(table, word) : nullptr;
}

const Subject* Translate_Subject(int feed, std::string_view word) {
  return feed == NO_XLAT_FEED ? Xlat_Lookup(word, Xlat_Tables, 0) : nullptr;
}

}  // namespace karvelon
