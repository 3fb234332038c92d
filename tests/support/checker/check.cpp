#include "support/checker/check.h"

#include <algorithm>
#include <functional>
#include <set>

#include "support/checker/raw_bytes.h"
#include "support/checker/raw_database.h"

namespace karvelon::test {
namespace {

using Table = Raw_Dictionary::Table;

struct Pack {
  const Raw_Database& db;
  u16 number;
  Raw_Header hdr = db.Header(number);
  std::vector<Raw_Story> stories = db.Stories(number);
  bool closed = number != db.Current();

  size_t Live_Among(const Members& members) const {
    return std::ranges::count_if(
        members, [&](u16 story) { return std::ranges::binary_search(hdr.live, story); });
  }

  // The keys of the entries that name this pack. While a pack is current or empty, these are still
  // those of the slot's former occupant.
  template <class Key>
  std::set<Key> Registered(const Table& table, auto key_of) const {
    std::set<Key> keys;
    for (const auto& [slot, entry] : table) {
      if (std::ranges::binary_search(entry.packs, number)) keys.insert(key_of(slot, entry));
    }
    return keys;
  }
};

constexpr auto BY_SLOT = [](u16 slot, const Raw_Dictionary::Entry&) { return slot; };

template <class Key, class Value>
std::set<Key> Keys_Of(const std::map<Key, Value>& index) {
  std::set<Key> keys;
  for (const auto& [key, value] : index) keys.insert(key);
  return keys;
}

void Check_Header(const Pack& pack) {
  const Raw_Header& hdr = pack.hdr;
  Require(hdr.format == 7 || hdr.format == 8, "the format is unknown");
  Require(hdr.hdroff == 16386 && hdr.txtoff == 2596866, "the header misplaces records or texts");
  for (const Members* bits : {&hdr.live, &hdr.temporary}) {
    Require(bits->empty() || bits->back() < hdr.stor, "the header has a bit for no story");
  }
}

void Check_Times(const Pack& pack) {
  std::vector<std::pair<u16, u16>> minutes;
  std::vector<std::pair<u32, u16>> days;
  for (const Raw_Story& story : pack.stories) {
    const u16 minute = story.time.hour * 60 + story.time.minute;
    const u32 day = story.time.year * 10000 + story.time.month * 100 + story.time.day;
    const u16 number = story.id.story;
    if (minutes.empty() || minutes.back().first != minute) minutes.emplace_back(minute, number);
    if (days.empty() || days.back().first < day) days.emplace_back(day, number);
    days.back().second = number;
  }
  Require(pack.db.Minutes(pack.number) == minutes, "the minute table is not that of the stories");
  Require(pack.hdr.days == days, "the day table is not that of the stories");
}

void Check_Names(const Pack& pack) {
  std::vector<Raw_Name> names;
  for (const Raw_Story& story : pack.stories) {
    const u32 months = (story.date / 10000 - 1990) * 12 + story.date / 100 % 100;
    const u16 day_index = months * 31 + story.date % 100;
    names.push_back({day_index, story.seq, story.feed, story.id.story});
  }
  if (pack.closed) std::ranges::sort(names);
  Require(pack.db.Names(pack.number) == names, "the name index is not that of the stories");

  std::map<u16, u16> last_places;
  for (size_t i = 0; i < names.size(); ++i) last_places[names[i].day_index] = i;
  const std::vector<std::pair<u16, u16>> dates(last_places.begin(), last_places.end());
  Require(pack.closed ? pack.hdr.dates == dates : pack.hdr.dates.size() == dates.size(),
          "the date directory is not that of the stories");
}

// A refused story leaves nothing, so no story has a word at the same place twice.
void Check_Words(const Pack& pack) {
  const Raw_Words words = pack.db.Words(pack.number);
  const auto check_lists = [&](const auto& index) {
    for (const auto& [word, list] : index) {
      Require(std::ranges::adjacent_find(list, std::greater_equal{}) == list.end() &&
                  list.back().story < pack.hdr.stor,
              "a word's occurrences are out of order or out of range");
    }
  };
  check_lists(words.core);
  check_lists(words.global);
  check_lists(words.local);
  for (const auto& [word, list] : words.local) {
    Require(!words.global.contains(word), "a word is both global and local");
  }
  if (!pack.closed) return;

  const Raw_Dictionary& dict = pack.db.Dictionary();
  std::set<u16> core = Keys_Of(words.core);
  core.erase(core.lower_bound(8680), core.end());
  Require(pack.Registered<u16>(dict.core, BY_SLOT) == core,
          "the dictionary does not list the pack under exactly its core words");
  const auto by_word = [](u16, const Raw_Dictionary::Entry& entry) { return entry.word; };
  Require(pack.Registered<std::string>(dict.words, by_word) == Keys_Of(words.global),
          "the dictionary does not list the pack under exactly its global words");
}

void Check_Symbols(const Pack& pack) {
  const std::map<u32, Members> symbols = pack.db.Symbols(pack.number);
  for (const auto& [code, stories] : symbols) {
    Require(stories.back() < pack.hdr.stor, "a symbol names no story");
  }
  if (!pack.closed) return;

  const auto by_code = [](u16, const Raw_Dictionary::Entry& entry) { return entry.symbol; };
  const std::set<u32> global = pack.Registered<u32>(pack.db.Dictionary().symbols, by_code);
  Require(std::ranges::includes(Keys_Of(symbols), global) &&
              global.size() + pack.hdr.lsym >= symbols.size(),
          "the dictionary does not list the pack under exactly its global symbols");
}

void Check_Subjects(const Pack& pack) {
  const std::map<u16, Members> subjects = pack.db.Subjects(pack.number);
  for (const auto& [code, stories] : subjects) {
    Require(stories.back() < pack.hdr.stor, "a subject names no story");
  }
  Require(!pack.closed ||
              pack.Registered<u16>(pack.db.Dictionary().subjects, BY_SLOT) == Keys_Of(subjects),
          "the dictionary does not list the pack under exactly its subjects");
}

// A stored feed bitmap may or may not hold hidden stories, and the current pack still counts them.
// A slot that goes to another feed is emptied in the current pack, whose stories of the former feed
// stay live in no slot's bitmap: so the live stories of one feed lie all in one slot's bitmap, or
// all in none.
void Check_Feeds(const Pack& pack) {
  std::vector<u8> slots(pack.stories.size(), 0xFF);
  u16 slot = 0;
  for (const Members& members : pack.db.Bitmaps(Owner::Feed, pack.number)) {
    for (const u16 story : members) {
      Require(story < pack.hdr.stor, "a feed's bitmap has a bit for no story");
      if (!pack.stories[story].live) continue;
      Require(slots[story] == 0xFF, "a live story is in two feeds' bitmaps");
      slots[story] = slot;
    }
    const u16 count = pack.db.Count(Owner::Feed, slot++, pack.number).stories;
    Require(count == pack.Live_Among(members) || (!pack.closed && count == members.size()),
            "a feed's count is not that of its bitmap");
  }
  std::map<u8, u8> slot_of_feed;
  for (const Raw_Story& story : pack.stories) {
    if (!story.live) continue;
    const auto place = slot_of_feed.try_emplace(story.feed, slots[story.id.story]).first;
    Require(place->second == slots[story.id.story],
            "a live story is not in the bitmap that holds its feed's other stories");
  }
}

// A profile that changes hands loses the hits that it has had so far.
void Check_Profiles(const Pack& pack) {
  std::map<u16, Members> hits;
  for (const Raw_Story& story : pack.stories) {
    for (const u16 profile : story.profiles) hits[profile].push_back(story.id.story);
  }
  u16 profile = 0;
  for (const Members& members : pack.db.Bitmaps(Owner::Profile, pack.number)) {
    const Members& all = hits[profile++];
    Require(
        members.size() <= all.size() && std::equal(members.rbegin(), members.rend(), all.rbegin()),
        "a profile's bitmap is not that of its hits");
  }
}

// The users who have user 0's rights are served from its bitmap, so that one is always kept up.
void Check_First_User(const Pack& pack) {
  const u16 count = pack.db.Count(Owner::User, 0, pack.number).stories;
  const size_t live = pack.Live_Among(pack.db.Bitmap(Owner::User, 0, pack.number));
  Require(!pack.closed || count == 0 || count == live, "user 0's count is not that of its bitmap");
}

void Check_Tree(const Table& table, u16 root, size_t count, auto key_of) {
  Require(table.size() == count, "the header does not count the entries in use");
  const std::vector<u16> order = In_Order(root, 0xFFFF, count, [&](u16 slot) {
    Require(table.contains(slot), "a tree holds a free slot");
    return std::pair(table.at(slot).left, table.at(slot).right);
  });
  const auto unordered = [&](u16 a, u16 b) { return key_of(table.at(a)) >= key_of(table.at(b)); };
  Require(std::ranges::adjacent_find(order, unordered) == order.end(), "a tree is out of order");
}

void Check_Dictionary(const Raw_Database& db) {
  const Raw_Dictionary& dict = db.Dictionary();
  Require(dict.state != 1, "it is marked as being written");
  for (const Table* table : {&dict.symbols, &dict.subjects, &dict.words, &dict.core}) {
    for (const auto& [slot, entry] : *table) {
      Require(entry.count == entry.packs.size() && entry.packs.back() < db.Packs(),
              "a count is not that of its packs");
    }
  }
  Check_Tree(dict.symbols, dict.sroot, dict.nsyms, [](const auto& entry) { return entry.symbol; });
  Check_Tree(dict.words, dict.groot, dict.ngword,
             [](const auto& entry) { return Length_First(entry.word); });
}

// A take names as its next take only a story that names it back as its previous one. A previous
// take may name a pack that the ring has reused since, and so is not held to the same.
void Check_Takes(const Raw_Database& db) {
  std::vector<std::vector<Raw_Story>> packs;
  for (u16 pack = 0; pack < db.Packs(); ++pack) packs.push_back(db.Stories(pack));
  for (const std::vector<Raw_Story>& stories : packs) {
    for (const Raw_Story& story : stories) {
      const STORY_ID next = story.take_links.next;
      if (next.Is_None()) continue;
      Require(next.pack < packs.size() && next.story < packs[next.pack].size() &&
                  packs[next.pack][next.story].take_links.prev == story.id,
              "a story's next take does not name it as its previous one");
    }
  }
}

}  // namespace

std::vector<std::string> Check(const fs::path& database) {
  std::vector<std::string> findings;
  const auto attempt = [&](const std::string& subject, auto step) {
    try {
      step();
    } catch (const std::runtime_error& broken) {
      findings.push_back(subject + ": " + broken.what());
    }
  };

  attempt("database", [&] {
    const Raw_Database db(database);
    attempt("global dictionary", [&] { Check_Dictionary(db); });
    for (u16 number = 0; number < db.Packs(); ++number) {
      const std::string name = "pack " + std::to_string(number);
      attempt(name, [&] {
        const Pack pack{db, number};
        Require(pack.hdr.state == 0, "it is marked as being saved");
        if (pack.stories.empty()) return;
        for (const auto rule : {Check_Header, Check_Times, Check_Names, Check_Words, Check_Symbols,
                                Check_Subjects, Check_Feeds, Check_Profiles, Check_First_User}) {
          attempt(name, [&] { rule(pack); });
        }
      });
    }
    attempt("takes", [&] { Check_Takes(db); });
  });
  return findings;
}

}  // namespace karvelon::test
