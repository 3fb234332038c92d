#include "ingest/words/core_dict.h"

#include <bitset>

#include "platform/host/file.h"
#include "storage/damage.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

constexpr const char* CORE_DICT_FILE = "core.dic";

// Most of the different words in the news are names and figures. This tells nearly all of them from
// the core words without a search.
std::bitset<1 << 17> Core_Hashes;

size_t Hash_Of(std::string_view coded) {
  return std::hash<std::string_view>()(coded) % Core_Hashes.size();
}

template <class T>
int Load_Table(const File& file, u64 offset, std::vector<T>& table, size_t count) {
  if (const int rc = Allocating([&] { Alloc_Table(table, count); })) return rc;
  return Fread(file, Bytes_Of(table), offset) ? DB_OK : Fail(DB_READ_FAILED);
}

}  // namespace

int Load_Core_Dict() {
  const File file(CORE_DICT_FILE, Open_Mode::Read);
  if (!file) return Fail(DB_OPEN_FAILED);

  // The length is read only behind a version that is known to have one.
  CORE_DICT_HDR hdr{};
  if (!Fread(file, Bytes_Of(hdr).first(offsetof(CORE_DICT_HDR, text_length)), 0)) {
    return Fail(DB_READ_FAILED);
  }
  if (hdr.version != CORE_DICT_VERSION || hdr.count != CORE_WORDS) return Fail(DB_WRONG_VERSION);
  if (!Fread(file, Bytes_Of(hdr), 0)) return Fail(DB_READ_FAILED);

  if (const int rc = Load_Table(file, sizeof hdr, Core_Dict_Offsets, CORE_WORDS + 1)) return rc;
  const u64 text_offset = sizeof hdr + Bytes_Of(Core_Dict_Offsets).size();
  if (const int rc = Load_Table(file, text_offset, Core_Dict_Text, hdr.text_length)) return rc;

  if (!Core_Dict().Is_Sound()) {
    return Refuse_Damaged(CORE_DICT_FILE, "impossible offsets or front coding", DB_WRONG_VERSION);
  }
  return Allocating([] {
    for (u16 word = 0; word < CORE_WORDS; ++word) {
      Core_Hashes.set(Hash_Of(Core_Dict().Whole_Word(word)));
    }
  });
}

std::optional<u16> Find_Core_Word(std::string_view coded) {
  if (!Core_Hashes[Hash_Of(coded)]) return std::nullopt;
  return Find_Word_In_Block(coded, Core_Dict());
}

}  // namespace karvelon
