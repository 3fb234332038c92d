// Building the text to be stored in Story_Text_Buf. It always ends in a NUL, which Story_Text_Len
// counts. The caller sees to it that what is appended fits.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view BLANK_LINE = "\r\n\r\n";

// Set while a story is stored again from the text that storing once wrote, as a clean-up does. The
// feed's rules edited that text when it first came, and do not again; and the sections behind its
// body stay as they were written.
inline bool Storing_Again = false;

void Clear_Story_Text();
// Stops at a NUL.
void Append_Story_Text(std::string_view text);
std::string_view Story_Text();

// These leave out what the story's feed puts there for machines, unless Storing_Again. The first
// begins the text anew, and needs the story's subjects to have been indexed.
void Copy_Story_Headline(std::string_view head);
void Append_Story_Body(std::string_view body);

// Whether what is appended behind the text begins a line.
bool Ends_Line(std::string_view text);

// Puts the EM/LNM block of a story buffer behind the finished text, with the extra part if that
// fits too. Tells the operator when it cannot. Gives whether there was room for the block's head.
bool Append_Emlnm_Block(Const_Bytes stybuf);

}  // namespace karvelon
