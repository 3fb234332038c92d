/*
 * Works out where each database's files lie, and opens them by number. Init_Db_Dirs fills Db_Dirs
 * from the INI file and each base directory's "data.dir"; Locate_Db_Files then searches those
 * directories and notes in Db_File_Dir where each file was found. Db_File_Path joins the two
 * tables, so it gives an empty path until the search has run, and a new base directory voids the
 * earlier search.
 */
#include "storage/files/file_set.h"

#include "platform/host/console.h"
#include "platform/host/path.h"
#include "platform/ini.h"
#include "storage/files/config.h"
#include "storage/settings.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr std::array DB_NAMES{"Main", "Backup"};
constexpr std::string_view LINE_END = "\r\n";
constexpr size_t LONGEST_SKIPPED_LINE = 4;  // of "data.dir", with its line end

void Add_Dir(Database db, std::string_view directory) {
  Db_Dirs[db].push_back(std::string(directory) + Separator_For(directory));
}

int Set_Dirs(Database db, std::string_view base) {
  if (base.size() > MAX_DIR_LENGTH) return Fail(DB_BAD_SETUP);
  Set_Base_Dir(db, base);
  return Read_Data_Dir(db) == DB_OK ? DB_OK : Fail(DB_BAD_SETUP);
}

}  // namespace

int Init_Db_Dirs() {
  Db_Dirs = {};
  Set_Ini_Section(INI_DB_SECTION);
  const auto main_dir = Get_Env("NPDIR");
  if (!main_dir) return Fail(DB_BAD_SETUP);
  if (const int rc = Set_Dirs(MAIN_DB, *main_dir)) return rc;
  if (App_Id == APP_WITHOUT_BACKUP) return DB_OK;

  const auto backup_dir = Get_Env("BACKUP");
  if (!backup_dir) return DB_OK;
  if (const int rc = Set_Dirs(BACKUP_DB, *backup_dir)) return rc;
  // Set last, once the Backup's directories have been accepted. A missing BACKUP key is no error
  // and leaves the flag as it was.
  Backup_On = true;
  return DB_OK;
}

void Set_Base_Dir(Database db, std::string_view directory) {
  Db_Dirs[db].clear();
  Db_File_Dir[db] = {};
  Add_Dir(db, directory);
}

int Read_Data_Dir(Database db) {
  const std::string path = Db_Dirs[db].front() + DATA_DIR_FILE;
  // The list is optional: without it the base directory stands alone.
  if (!Path_Exists(path)) return DB_OK;
  const auto text = File(path, Open_Mode::Read).Read_All();
  if (!text) {
    Print("-- ERROR -- %s cannot be read!\n", path.c_str());
    return DB_FAILED;
  }
  for (std::string_view rest = *text; !rest.empty();) {
    // A last line without '\n' is taken to the end of the text; if it is longer than four bytes,
    // the line-end check below refuses it.
    std::string_view line = rest.substr(0, std::min(rest.find('\n'), rest.size()) + 1);
    rest.remove_prefix(line.size());
    // The line end counts here: "C:" with "\r\n" makes four bytes and is skipped, while "C:\"
    // makes five and is added.
    if (line.size() <= LONGEST_SKIPPED_LINE) continue;
    if (!line.ends_with(LINE_END)) return DB_FAILED;
    line.remove_suffix(LINE_END.size());
    // The base directory is already in the list, so with a limit of 8 the file can add seven.
    if (line.size() > MAX_DIR_LENGTH || Db_Dirs[db].size() == MAX_DB_DIRS) return DB_FAILED;
    Add_Dir(db, line);
  }
  return DB_OK;
}

int Locate_Db_Files(Database db) {
  auto& located = Db_File_Dir[db];
  located = {};
  for (size_t dir = 0; dir < Db_Dirs[db].size(); ++dir) {
    for (const Db_File file : ALL_DB_FILES) {
      // The search goes on after a find, since a second copy in a later directory has to be
      // noticed.
      if (!Path_Exists(Db_Dirs[db][dir] + Db_File_Names[file])) continue;
      if (located[file]) {
        Print("-- ERROR -- duplicate %s file in %s Database!\n", Db_File_Names[file], DB_NAMES[db]);
        return Fail(DB_DUPLICATE_FILE);
      }
      located[file] = dir;
    }
  }
  for (const Db_File file : ALL_DB_FILES) {
    if (located[file]) continue;
    if (App_Id != APP_QUIET) {
      Print("-- ERROR -- Missing %s file in %s Database!\n", Db_File_Names[file], DB_NAMES[db]);
    }
    return Fail(DB_FILE_MISSING);
  }
  return DB_OK;
}

std::optional<u64> Short_Length(const File& file, Db_File number, const GLOB_HDR& hdr) {
  // A size that cannot be read counts as zero, and so as short.
  const u64 size = file.Size().value_or(0);
  return size < Whole_File(number, hdr, npacks).size ? std::optional(size) : std::nullopt;
}

std::string Db_File_Path(Db_File file, Database db) {
  const auto dir = Db_File_Dir[db][file];
  return dir && *dir < Db_Dirs[db].size() ? Db_Dirs[db][*dir] + Db_File_Names[file] : "";
}

File Db_Fopen(Db_File file, Open_Mode mode, Database db) { return {Db_File_Path(file, db), mode}; }

}  // namespace karvelon
