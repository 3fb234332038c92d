/*
 * Looks mnemonics up in the built-in or the loaded subject table, and keeps count of which
 * categories a story has named. Each table has a Category_Index whose entries point into the
 * table, so the tables must stay in place once indexed. For each story the counters are cleared,
 * every mnemonic is passed to a Mark function, and Categories_Of then shows the balance: a counter
 * above zero marks a category to be indexed.
 */
#include "ingest/terms/subject_tables.h"

#include <vector>

#include "ingest/terms/translation.h"
#include "platform/host/console.h"
#include "storage/tables/memory.h"

namespace karvelon {
namespace {

constexpr std::string_view REFUSED_VERSION = "2.00.1";

// The categories of one table in the order of their keys. A wildcard sorts behind the digits, so a
// category follows all that it contains, and those whose keys begin alike form one bucket.
class Category_Index {
 public:
  void Build(std::span<const Subject> table) {
    categories_.clear();
    for (const Subject& subject : table) {
      if (subject.Is_Category()) categories_.push_back({&subject, 0});
    }
    std::ranges::stable_sort(categories_, {}, [](const Category& c) { return c.subject->key; });
  }

  std::span<Category> All() { return categories_; }

  // Counts a subject for its own category, if it is one, and against every category around it.
  void Mark(const Subject& subject) {
    const std::string_view key = subject.key;
    if (!Has_Bucket(key)) return;

    std::span<Category> around = Bucket(key[0], key[1]);
    if (subject.Is_Category()) {
      // The search is by address and its result is used unchecked, so the subject must come from
      // the very table that this index was built on.
      const auto own = std::ranges::find(around, &subject, &Category::subject);
      ++own->counter;
      // Wider categories sort behind this one, so starting there keeps it from being counted
      // against itself.
      around = {own + 1, around.end()};
    }
    Count_Against(around, key);
    if (key[1] != SUBJECT_WILDCARD) Count_Against(Bucket(key[0], SUBJECT_WILDCARD), key);
  }

 private:
  // A subject file may hold any key.
  static bool Has_Bucket(std::string_view key) {
    // The size test also guards the reads of key[0] and key[1]. A category that fails here is
    // never counted up, and so is never indexed as a category.
    return key.size() >= 2 && Is_Digit(key[0]) && (Is_Digit(key[1]) || key[1] == SUBJECT_WILDCARD);
  }

  std::span<Category> Bucket(char first, char second) {
    const std::array start{first, second};
    const std::string_view wanted(start.data(), start.size());
    const auto start_of = [](const Category& c) { return c.subject->key.substr(0, 2); };
    return {std::ranges::lower_bound(categories_, wanted, {}, start_of),
            std::ranges::upper_bound(categories_, wanted, {}, start_of)};
  }

  static void Count_Against(std::span<Category> categories, std::string_view key) {
    for (auto& [subject, counter] : categories) {
      const std::string_view prefix = subject->key.substr(0, subject->key.find(SUBJECT_WILDCARD));
      if (key.starts_with(prefix)) --counter;
    }
  }

  std::vector<Category> categories_;
};

Category_Index Builtin_Categories;
Category_Index Loaded_Categories;

// In the built-in table the USA has a range of its own, which counts as inside North America.
constexpr std::string_view USA_KEY_PREFIX = "163";
// Points into the vector of Builtin_Categories, so it has to be set anew after each Build.
Category* North_America = nullptr;

const Subject* Mark(const Subject* subject, Category_Index& categories) {
  if (subject == nullptr) return nullptr;
  categories.Mark(*subject);
  return subject->Is_Category() ? nullptr : subject;
}

}  // namespace

int Load_Subjects() {
  if (Load_Subject_File() != XLAT_LOADED) {
    Print("-- ERROR -- Problem Loading Subject File!\n");
    return DB_BAD_SETUP;
  }
  if (const int rc = Allocating([] { Loaded_Categories.Build(Xlat_Tables[0].records); })) return rc;
  // The reset has to come before the second index is built, or it would wipe the error that a
  // failure there leaves.
  db_errno = DB_OK;
  return Index_Builtin_Categories();
}

int Index_Builtin_Categories() {
  return Allocating([] {
    Builtin_Categories.Build(BUILTIN_SUBJECTS);
    // The result is dereferenced unchecked: the built-in table must hold NOAM as a category.
    North_America = &*std::ranges::find(Builtin_Categories.All(), Find_Builtin_Subject("NOAM"),
                                        &Category::subject);
  });
}

bool Check_Subject_Version() {
  const std::string_view version = Xlat_Tables[0].version;
  return !version.empty() && version != REFUSED_VERSION;
}

const Subject* Find_Subject(std::string_view mnemonic, Subject_Table table) {
  return table == Subject_Table::Builtin ? Find_Builtin_Subject(mnemonic)
                                         : Translate_Subject(NO_XLAT_FEED, mnemonic);
}

const Subject* Find_Builtin_Subject(std::string_view mnemonic) {
  return Find_Mnemonic(BUILTIN_SUBJECTS, mnemonic);
}

void Clear_Category_Counters() {
  for (Category& category : Builtin_Categories.All()) category.counter = 0;
  for (Category& category : Loaded_Categories.All()) category.counter = 0;
}

const Subject* Mark_Subject(std::string_view mnemonic, Subject_Table table) {
  return table == Subject_Table::Builtin ? Mark_Builtin_Subject(mnemonic)
                                         : Mark_Loaded_Subject(mnemonic);
}

const Subject* Mark_Builtin_Subject(std::string_view mnemonic) {
  const Subject* subject = Find_Builtin_Subject(mnemonic);
  // "163" does not begin with North America's own prefix as far as Count_Against can tell, so the
  // count is taken down by hand, for a category in that range too.
  if (subject != nullptr && subject->key.starts_with(USA_KEY_PREFIX)) --North_America->counter;
  return Mark(subject, Builtin_Categories);
}

const Subject* Mark_Loaded_Subject(std::string_view mnemonic) {
  // The record is taken from the same table that Loaded_Categories was built on, as the search by
  // address in Mark requires.
  return Mark(Find_Xlat_Record(Xlat_Tables[0], mnemonic), Loaded_Categories);
}

std::span<const Category> Categories_Of(Subject_Table table) {
  return (table == Subject_Table::Builtin ? Builtin_Categories : Loaded_Categories).All();
}

}  // namespace karvelon
