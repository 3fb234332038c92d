/*
 * Opens, closes and appends to two global listing files; the second is opened only if the first
 * was.
 */
#include "storage/files/word_dump.h"

#include <string>
#include <tuple>

#include "storage/status.h"

namespace karvelon {

int Open_Word_Dump_Files() {
  Lwords_File = File("lwords.dat", Open_Mode::Create);
  if (Lwords_File) Gwords_File = File("gwords.dat", Open_Mode::Create);
  return Lwords_File && Gwords_File ? DB_OK : Fail(DB_OPEN_FAILED);
}

void Close_Word_Dump_Files() {
  Gwords_File = {};
  Lwords_File = {};
}

void Dump_Word(const File& file, std::string_view word) {
  // A failed append is ignored, so whoever dumps a word does not learn of it.
  if (Word_Dump_On) std::ignore = file.Append(std::string(word) + "\r\n");
}

void Mark_Word_Dumps(std::string_view mark) {
  Dump_Word(Gwords_File, mark);
  Dump_Word(Lwords_File, mark);
}

}  // namespace karvelon
