// A database as its files have it. This reader shares no offset, limit or code with the library, so
// that a mistake there cannot vouch for itself. What cannot be read, or is stored out of order,
// throws std::runtime_error.
#pragma once

#include <compare>
#include <map>
#include <string>
#include <vector>

#include "format/records/story.h"
#include "support/files.h"

namespace karvelon::test {

// The members of a bitmap, ascending: stories, packs or profiles.
using Members = std::vector<u16>;
Members Members_Of(std::string_view bitmap);

struct Raw_Header {
  u8 state, format;
  u32 hdroff, txtoff;
  u16 stor, stptb, cwrd, cdbuf, lwrd, lbyte, gwrd, lgdbf, wrefs, dt, time, subj, syms, lsym;
  Members live, temporary;
  std::vector<u16> segments;  // the first story of each text segment
  u32 txtsize;
  std::vector<std::pair<u32, u16>> days;   // date of arrival, last story; entry 0 is left out
  std::vector<std::pair<u16, u16>> dates;  // day index, last place in the name index

  // The next open resets a pack for which this is false.
  bool Holds_Stories() const { return state == 0 && stor > 0; }
};

struct Raw_Story {
  STORY_ID id;
  DB_TIME time;
  std::string headline;
  u8 feed;
  u16 seq;
  u32 date;
  Members profiles;
  std::string link_key;  // without the zeros at its end
  LINK_REFS link_refs;
  TAKE_LINKS take_links;
  std::string record;  // all 315 bytes
  std::string text;    // expanded, without the NUL
  std::string tail;    // the EM/LNM block, if any
  bool compressed, live, temporary;
  bool operator==(const Raw_Story&) const = default;
};

struct Raw_Posting {
  u16 story;
  u16 position;
  auto operator<=>(const Raw_Posting&) const = default;
};
using Raw_Postings = std::vector<Raw_Posting>;

// installation/dictionaries.h gives the keys for a word.
struct Raw_Words {
  std::map<u16, Raw_Postings> core;            // by number; the function words are 8680 and up
  std::map<std::string, Raw_Postings> global;  // by coded word
  std::map<std::string, Raw_Postings> local;
  bool operator==(const Raw_Words&) const = default;
};

struct Raw_Name {
  u16 day_index;
  u16 seq;
  u8 feed;
  u16 story;
  auto operator<=>(const Raw_Name&) const = default;
};

enum class Owner { Feed, User, Profile, User_Alerts, Folder };

struct Raw_Count {
  u16 stories;
  Members blocks;  // of 128 stories
  bool operator==(const Raw_Count&) const = default;
};

// The entries of the global dictionary that have a count or a bit, by slot or code.
struct Raw_Dictionary {
  struct Entry {
    u16 count = 0;
    Members packs;
    std::string word;  // coded; of a global word
    u32 symbol = 0;    // the code of a global symbol
    u16 left = 0, right = 0;
    bool operator==(const Entry&) const = default;
  };
  using Table = std::map<u16, Entry>;

  u8 state;
  u16 max_gwords, max_syms, gsect_size, nsyms, sroot, ngword, groot;
  Table symbols, subjects, words, core;
};

// The ring's position and the dictionary are read once, by the constructor; everything else at each
// call. The indexes of the current pack are those of its last full save.
class Raw_Database {
 public:
  explicit Raw_Database(fs::path dir);

  const fs::path& Dir() const { return dir_; }
  u16 Packs() const { return packs_; }
  u16 Current() const { return current_; }
  u16 Oldest() const { return oldest_; }
  // The one that the next open reads.
  const Raw_Dictionary& Dictionary() const { return dictionary_; }

  Raw_Header Header(u16 pack) const;

  // Hidden stories are included; a pack that holds no stories by its header gives none.
  std::vector<Raw_Story> Stories(u16 pack) const;
  // Those of all packs, oldest first.
  std::vector<Raw_Story> Stories() const;

  Raw_Words Words(u16 pack) const;
  std::map<u32, Members> Symbols(u16 pack) const;            // by symbol code
  std::map<u16, Members> Subjects(u16 pack) const;           // by subject code
  std::vector<Raw_Name> Names(u16 pack) const;               // in stored order
  std::vector<std::pair<u16, u16>> Minutes(u16 pack) const;  // minute of the day, first story

  // As stored: neither masked with the live stories nor cleared when the count is 0.
  Members Bitmap(Owner kind, u16 owner, u16 pack) const;
  std::vector<Members> Bitmaps(Owner kind, u16 pack) const;  // of all owners
  Raw_Count Count(Owner kind, u16 owner, u16 pack) const;

 private:
  fs::path dir_;
  u16 packs_;
  u16 current_;
  u16 oldest_;
  Raw_Dictionary dictionary_;
};

}  // namespace karvelon::test
