// The subject coding of packs in the old format, and the mnemonics that have changed since.
#pragma once

#include "ingest/terms/subject.h"

namespace karvelon {

// In the order of Mnemonic_Less.
extern const std::span<const Subject> BUILTIN_SUBJECTS;

// Each gives the mnemonic's name in the other coding, or else the mnemonic itself. Case counts.
std::string_view Rename_Old_To_New(std::string_view mnemonic);
std::string_view Rename_New_To_Old(std::string_view mnemonic);

}  // namespace karvelon
