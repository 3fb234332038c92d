// "lwords.dat" and "gwords.dat": a listing, for tuning the dictionaries, of the local and the
// global words as each pack first meets them.
#pragma once

#include <string_view>

#include "platform/host/file.h"

namespace karvelon {

inline bool Word_Dump_On = false;
inline File Lwords_File;
inline File Gwords_File;

// Empties both files. Gives DB_FAILED with db_errno set.
[[nodiscard]] int Open_Word_Dump_Files();
void Close_Word_Dump_Files();

// Each adds a line while Word_Dump_On is set; the second adds it to both files.
void Dump_Word(const File& file, std::string_view word);
void Mark_Word_Dumps(std::string_view mark);

}  // namespace karvelon
