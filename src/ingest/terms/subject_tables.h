// The two subject tables, and the categories that the story being stored has named.
//
// The tables do not change after the open, so any thread may look a subject up. The categories'
// counters belong to the thread that stores stories.
#pragma once

#include "ingest/terms/builtin_subjects.h"

namespace karvelon {

enum class Subject_Table {
  Builtin,  // codes the packs of the old format
  Loaded,   // codes all others; it comes from "SUBJX000.LST"
};

// A range of codes. It is indexed for a story that names it and nothing inside it.
struct Category {
  const Subject* subject;
  i16 counter;  // up for each time the story names it, down for each subject inside it
};

// Loads the subject file and indexes the categories of both tables. Gives DB_OK; DB_BAD_SETUP with
// a message when the file cannot be loaded; or DB_FAILED with db_errno set.
[[nodiscard]] int Load_Subjects();
[[nodiscard]] int Index_Builtin_Categories();
// Whether the loaded file has a version, and not the one that is known to be wrong.
[[nodiscard]] bool Check_Subject_Version();

// The entry of a mnemonic written in any case, or null.
const Subject* Find_Subject(std::string_view mnemonic, Subject_Table table);
const Subject* Find_Builtin_Subject(std::string_view mnemonic);

// Begins a story, in both tables.
void Clear_Category_Counters();

// Each counts a mnemonic of the story, and gives its entry; but null for a category, whose fate is
// not known yet, and for a mnemonic that the table lacks.
const Subject* Mark_Subject(std::string_view mnemonic, Subject_Table table);
const Subject* Mark_Builtin_Subject(std::string_view mnemonic);
const Subject* Mark_Loaded_Subject(std::string_view mnemonic);

// In the order of their keys.
std::span<const Category> Categories_Of(Subject_Table table);

}  // namespace karvelon
