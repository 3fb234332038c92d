// Turning a stored story back into what Process_Story takes in, so that it can be stored again.
#pragma once

#include <functional>
#include <string_view>

#include "format/limits.h"
#include "format/records/story.h"
#include "format/stored_story.h"

namespace karvelon {

// What laying a text out adds to it, at most: a NUL behind the header and one behind the body, and
// a line end behind the ticker and the subject line that the body ends with.
constexpr size_t LAYOUT_GROWTH = 6;
// Room for a part table, EM/LNM parts and the longest text laid out.
constexpr size_t STYBUF_SIZE = 63616;
static_assert(STYBUF_SIZE >= sizeof(STORY_PARTS) + TEXT_LIMIT + LAYOUT_GROWTH);

// Takes the next line off a text, with the run of line ends behind it. No piece is longer than 120
// characters: a longer line is cut in front of a word where possible. The pieces add up to the
// text.
std::string_view Get_Story_Line(std::string_view& text);

// The header under which Process_Story stores the story again.
NEW_STORY_HDR Stored_Story_Header(const STORY_RECORD& record);

// Whether storing indexed, for the story being laid out, a section of the kind that `label` begins.
using Indexed_Section = std::function<bool(std::string_view label)>;

// Fills the part table at the front of `stybuf` from the record, and lays `text` out in parts from
// the table's `head_off` on, which the caller has set, with any EM/LNM parts in front of it:
//
//   header  NUL  body  NUL  page line  ticker line  subject line  NUL
//
// The header is all up to the first blank line; or, when storing put a line end behind a header
// that had none, the first line without it. The page, ticker and subject lines of the body move
// behind it, the last of each kind; so do the sections that storing wrote behind the body, found
// also where an older text has them glued to its last line. A label behind other text in that line
// may be the body's own, though: `indexed`, where given, says which. Without it the text alone
// decides, and such a label is taken for a section. ":INTCKR:" lines of the body are dropped.
// Stored again so, with Storing_Again, a text comes out as it was, but for the lines that move.
//
// Gives DB_FAILED for a text that does not fit. `text` lies outside `stybuf`.
[[nodiscard]] int Lay_Out_Stored_Story(const STORY_RECORD& record, std::string_view text,
                                       bool temporary, Bytes stybuf,
                                       const Indexed_Section& indexed = {});

// Takes a stored EM/LNM block into the part table `parts` of `stybuf`: its parts go behind the
// table, which is longer than the stored one, and the text's place, `head_off`, behind them.
void Carry_Emlnm(const Emlnm_View& emlnm, STORY_PARTS& parts, Bytes stybuf);

// Whether a stored story is one that Make_Link_Story_Header once made. A feed may send any
// headline, but its stories bear a sequence number and the template's empty fields seldom.
bool Is_Generated_Link_Story(const STORY_RECORD& record, bool temporary);

}  // namespace karvelon
