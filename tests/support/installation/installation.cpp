/*
 * Builds a home directory whose parts agree: one pack count goes to the databases, the
 * configuration and the server files, and the INI text names the databases just made. Keep and
 * Put_Back use the same pair of directory names, so a Put_Back needs an earlier Keep under that
 * name.
 */
#include "support/installation/installation.h"

#include <cstdlib>

#include "format/bitmap.h"
#include "format/records/query.h"
#include "support/installation/database.h"
#include "support/installation/dictionaries.h"

namespace karvelon::test {
namespace {

GLOB_HDR Glob_Header_For(const Installation_Options& options) {
  GLOB_HDR hdr = Init_Ghdr(options.packs);
  if (options.max_gwords != 0) hdr.max_gwords = options.max_gwords;
  if (options.max_syms != 0) hdr.max_syms = options.max_syms;
  if (options.gsect_size != 0) hdr.gsect_size = options.gsect_size;
  return hdr;
}

void Make_Server_Files(const fs::path& dir, size_t packs) {
  const auto make = [&](const char* name, size_t size) {
    Put_File(dir / name, "");
    // Growing the empty file fills it with zeros without writing them.
    fs::resize_file(dir / name, size);
  };
  // Rounds the packs up to an even number: 3 and 4 packs both give 4 * MAX_VIEWS bitmaps.
  const size_t view_bitmaps = (packs + 1) / 2 * 2 * MAX_VIEWS;
  // Multiplies before halving, so that an odd pack still counts: 3 packs give one and a half times
  // MAX_QUERIES per file.
  const size_t query_bitmaps = packs * MAX_QUERIES / 2;
  for (const char* name : {"cview0.bms", "cview1.bms"}) {
    make(name, view_bitmaps * sizeof(STORY_BMS));
  }
  for (const char* name : {"query0.bms", "query1.bms"}) {
    make(name, query_bitmaps * sizeof(STORY_BMS));
  }
  make("query.dat", MAX_QUERIES * sizeof(QUERY));
}

}  // namespace

// The path is made absolute because it goes into the INI file, which must hold after a change of
// the current directory.
Installation::Installation(const fs::path& home, const Installation_Options& options)
    : home_(fs::absolute(home)) {
  std::string ini = "[DB]\r\nNPDIR=" + Main().string() + "\r\n";
  // This also creates the home directory above the database, so it has to come before the files
  // put there below.
  Make_Empty_Database(Main(), options.packs, Glob_Header_For(options));
  if (options.backup) {
    ini += "BACKUP=" + Backup().string() + "\r\n";
    Make_Empty_Database(Backup(), options.packs, Glob_Header_For(options));
  }
  if (options.comp_options) ini += "COMPOPTIONS=" + *options.comp_options + "\r\n";
  Put_File(home_ / "KARVELON.INI", ini);

  Put_File(home_ / "core.dic", Sample_Core_Dic());
  Put_File(home_ / "SUBJX000.LST", Sample_Subject_File());
  Make_Config_File(home_, options.packs);
  Make_Map_Files(home_, options.maps);
  Make_Server_Files(home_, options.packs);
}

void Installation::Enter() const {
  fs::current_path(home_);
  ::setenv("KARVELON", home_.c_str(), 1);
}

void Installation::Keep(const fs::path& box, const std::string& name) const {
  Copy_Directory(Main(), box / (name + "-main"));
  Copy_Directory(Backup(), box / (name + "-backup"));
}

void Installation::Put_Back(const fs::path& box, const std::string& name) const {
  Copy_Directory(box / (name + "-main"), Main());
  Copy_Directory(box / (name + "-backup"), Backup());
  // Removing a log that does not exist is no error.
  fs::remove(home_ / "DB.LOG");
}

}  // namespace karvelon::test
