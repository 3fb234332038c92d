/*
 * Enters the story being stored in the pack's subject tree, under the code of each subject that it
 * names. Add_Story_Subject handles the tokens one by one and only counts the categories;
 * Finish_Story_Subjects must follow the last token, since only then do the counters tell which
 * categories to index. Both go through Add_Subj_Idx, which appends to subj_refs, subj_links and
 * Subj_Chain under one shared index.
 */
#include "ingest/terms/subject_index.h"

#include <limits>

#include "ingest/skip_lists.h"
#include "ingest/story_state.h"
#include "ingest/terms/subject_tables.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

constexpr size_t MAX_MNEMONIC_LENGTH = 5;
constexpr int CODES_PER_GROUP = 100;

Subject_Table Table_Of_Pack() {
  return CURPACK.cur_hdr->format == OLD_PACK_FORMAT ? Subject_Table::Builtin
                                                    : Subject_Table::Loaded;
}

std::string_view In_Coding_Of_Pack(std::string_view mnemonic) {
  if (Table_Of_Pack() == Subject_Table::Builtin) {
    return New_Subject_Coding ? Rename_New_To_Old(mnemonic) : mnemonic;
  }
  return New_Subject_Coding ? mnemonic : Rename_Old_To_New(mnemonic);
}

Tree Subj_Ref_Tree() { return Pack_Tree(CURPACK.subj_links, CURPACK.cur_hdr->subj); }

auto Compared_With(SUBJ_REF ref) {
  return [ref](u16 i) { return ref <=> CURPACK.subj_refs[i]; };
}

auto Compared_With_Code(u16 code) {
  return [code](u16 i) { return code <=> CURPACK.subj_refs[i].code; };
}

}  // namespace

int Add_Story_Subject(std::string_view token) {
  if (token.size() > MAX_MNEMONIC_LENGTH) return DB_OK;
  // The two filters are set before the table is asked, so a token that the table lacks still has
  // its effect on them.
  if (Matches_Whole(Skip_Num_Sbj, token)) Number_Filter_Mode = Number_Filter::All;
  if (token.starts_with("STPA") || token.starts_with("STVA")) Stpa_Flag = true;

  const Subject* subject = Mark_Subject(In_Coding_Of_Pack(token), Table_Of_Pack());
  if (subject == nullptr) return DB_OK;
  const int rc = Add_Subj_Idx(subject->code);
  if (rc == DB_OK) List_Term(Subject_Text, subject->mnemonic);
  // A subject named twice gives ALREADY_INDEXED, which is positive: its mnemonic is not listed
  // again, but its group is still returned. Code 16604 gives 166.
  return rc < 0 ? rc : subject->code / CODES_PER_GROUP;
}

int Finish_Story_Subjects() {
  for (const auto& [subject, counter] : Categories_Of(Table_Of_Pack())) {
    if (counter <= 0) continue;
    if (const int rc = Add_Subj_Idx(subject->code)) return rc;
    // The category whose mnemonic no longer fits has been indexed by now; those behind it are not.
    if (!List_Term(Subject_Text, subject->mnemonic)) break;
  }
  return DB_OK;
}

// Stories arrive in ascending order, so the references of one code hang below its first in a line,
// and a new one belongs below the newest. Subj_Chain leads from the first straight to that one.
int Add_Subj_Idx(u16 code) {
  u16& count = CURPACK.cur_hdr->subj;
  if (count >= MAX_SUBJ_REFS) return DB_PACK_FULL;

  const SUBJ_REF ref{code, CURPACK.cur_hdr->stor};
  const Tree tree = Subj_Ref_Tree();
  Tree::Place place = tree.Seek(Compared_With_Code(code));
  if (const std::optional<u16> first = place.found) {
    // Zero stands for no newer reference. Index 0 can serve for that because the very first
    // reference is never newer than another. When references 3, 8 and 12 share a code,
    // Subj_Chain[3] is 12 and the other two hold 0.
    u16& newest = Subj_Chain[*first];
    place = tree.Seek_From(newest != 0 ? newest : *first, Compared_With(ref));
    if (place.found) return ALREADY_INDEXED;
    newest = count;
  }
  CURPACK.subj_refs[count] = ref;
  CURPACK.subj_links[count] = {};
  Subj_Chain[count] = 0;
  place.Attach(count++);
  return DB_OK;
}

void Forget_Subj_Refs(u16 count) {
  const auto lead_back = [](u16 node, std::optional<u16> before) {
    Subj_Chain[node] = 0;
    const u16 code = CURPACK.subj_refs[node].code;
    // Without an older reference of its code before it, the node was the code's first.
    if (!before || CURPACK.subj_refs[*before].code != code) return;
    const u16 first = *Subj_Ref_Tree().Find(Compared_With_Code(code));
    // If 3, 8 and 12 share a code, taking out 12 leads entry 3 back to 8, and taking out 8 then
    // sets it to 0.
    Subj_Chain[first] = *before == first ? 0 : *before;
  };
  Unhang_Newest(CURPACK.subj_refs, CURPACK.subj_links, CURPACK.cur_hdr->subj, count, lead_back);
}

int Link_Subj_Chain() {
  constexpr size_t CODES = std::numeric_limits<u16>::max() + 1;
  std::vector<u16> newest_of_code;
  if (const int rc = Allocating([&] { newest_of_code.resize(CODES); })) return rc;
  // Going from the newest down, the first sound reference met for a code is its newest, and each
  // older one is pointed at it. Only the entry of a code's first reference is followed later, so
  // the values in between do no harm.
  for (u16 i = CURPACK.cur_hdr->subj; i-- > 0;) {
    const SUBJ_REF ref = CURPACK.subj_refs[i];
    u16& newest = newest_of_code[ref.code];
    Subj_Chain[i] = newest;
    // Damage can cut a reference off from the root, and then nobody has checked its links.
    if (newest == 0 && Subj_Ref_Tree().Find(Compared_With(ref)) == i) newest = i;
  }
  return DB_OK;
}

}  // namespace karvelon
