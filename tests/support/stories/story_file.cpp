/*
 * Cuts a file at its form feeds and parses each piece into a Story, numbered from 1 in file order.
 */
#include <sstream>
#include <stdexcept>

#include "support/stories/generator.h"

namespace karvelon::test {
namespace {

// It writes its tickers in angle brackets.
constexpr u8 FILE_FEED = 11;

bool Next_Line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (line.ends_with('\r')) line.pop_back();
  return true;
}

Story Parse_Story(const std::string& text, u16 seq) {
  std::istringstream in(text);
  Story story{.feed = FILE_FEED, .seq = seq};
  u32 clock = 0;
  std::string line;
  in >> story.date >> clock;
  // A date or time that is no number leaves the stream failed, so this check catches it as well.
  // The first call only takes the rest of the date line.
  if (!Next_Line(in, line) || !Next_Line(in, story.headline)) {
    throw std::runtime_error("story " + std::to_string(seq) + " lacks its date or its headline");
  }
  // The clock 093015 is read as 93015: 93015 / 10000 is hour 9, 930 % 100 minute 30, and 93015 %
  // 100 second 15.
  story.time = {static_cast<u8>(clock / 10000),
                static_cast<u8>(clock / 100 % 100),
                static_cast<u8>(clock % 100),
                static_cast<u16>(story.date / 10000),
                static_cast<u8>(story.date / 100 % 100),
                static_cast<u8>(story.date % 100)};

  // Drops the line after the headline, whatever it holds; if there is none, the body stays empty.
  Next_Line(in, line);
  while (Next_Line(in, line)) {
    if (line.starts_with(":TICKER: ")) {
      story.tickers = line.substr(line.find(' ') + 1);
    } else if (line.starts_with(":SUBJECT: ")) {
      story.subjects = line.substr(line.find(' ') + 1);
    } else {
      story.body.append(line).append("\r\n");
    }
  }
  return story;
}

}  // namespace

std::vector<Story> Read_Story_File(const fs::path& file) {
  std::istringstream in(File_Text(file));
  std::vector<Story> stories;
  // A form feed is white space too, so ws skips whatever follows the last story and no empty one
  // is made.
  for (std::string text; std::getline(in >> std::ws, text, '\f');) {
    stories.push_back(Parse_Story(text, stories.size() + 1));
  }
  return stories;
}

}  // namespace karvelon::test
