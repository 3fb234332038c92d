// A stored story is laid out for storing again inside the buffer it is given, whatever an EM/LNM
// block in front of it leaves of that buffer.
#include <gmock/gmock.h>

#include "ingest/reading/story_layout.h"
#include "storage/status.h"

namespace karvelon::test {
namespace {

constexpr u8 GUARD = 0xA5;
constexpr size_t BEYOND = 4096;

// Words on lines, `size` bytes in all, ending in an open subject line: it takes all that laying
// out adds.
std::string Text_Of_Size(size_t size) {
  const std::string head = "ZORBAX COCOA\r\n\r\n";
  const std::string tail = "\r\n:SUBJECT: OIL";
  std::string text = head;
  while (text.size() + tail.size() < size) text += text.size() % 60 == 59 ? '\n' : 'z';
  return text + tail;
}

struct Fit {
  size_t head_off;  // behind the table, and the EM/LNM parts carried in front of the text
  size_t room;      // left for the text and what laying out adds to it
};

TEST(Story_Layout, ATextIsLaidOutOnlyWhereItFitsTheBuffer) {
  constexpr size_t TABLE = sizeof(STORY_PARTS);
  for (const Fit fit :
       {Fit{TABLE, STYBUF_SIZE - TABLE}, Fit{TABLE + 20000, STYBUF_SIZE - TABLE - 20000}}) {
    for (const bool fits : {true, false}) {
      // The longest text that fits, and one that would run past the end.
      const size_t length = fits ? fit.room - LAYOUT_GROWTH - 1 : fit.room - 1;
      SCOPED_TRACE(testing::Message() << "from " << fit.head_off << ", " << length << " bytes");
      std::vector<u8> memory(STYBUF_SIZE + BEYOND, GUARD);
      const Bytes stybuf = std::span(memory).first(STYBUF_SIZE);
      STORY_PARTS parts{};
      parts.head_off = static_cast<u16>(fit.head_off);
      Store(stybuf, 0, parts);

      const std::string text = Text_Of_Size(length);
      const int rc = Lay_Out_Stored_Story(Blank_Story_Record(), text, false, stybuf);
      EXPECT_EQ(rc, fits ? DB_OK : DB_FAILED);
      EXPECT_TRUE(std::ranges::all_of(std::span(memory).subspan(STYBUF_SIZE), [](u8 byte) {
        return byte == GUARD;
      })) << "written past the buffer";
    }
  }
}

}  // namespace
}  // namespace karvelon::test
