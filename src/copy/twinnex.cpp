#include "copy/twinnex.h"

#include <algorithm>
#include <vector>

#include "copy/dest_file.h"
#include "copy/directories.h"
#include "copy/failure.h"
#include "copy/space.h"
#include "platform/host/ascii.h"
#include "platform/registration.h"
#include "storage/files/cleanup_status.h"
#include "storage/files/config.h"
#include "storage/settings.h"
#include "storage/tables/cur_area.h"

namespace karvelon {
namespace {

constexpr u16 DEFAULT_BUFFERS = 4;
constexpr u16 MOST_BUFFERS = 128;
constexpr u32 MARGIN_SECTORS = (5 << 20) / SECTOR_SIZE;

// The large files come first, while every drive still has the most room.
// clang-format off
constexpr std::array<Db_File, DB_FILES> COPY_ORDER{
  NP0, NP1, NP2, NP3, CURPERM_NP, LGDICT_NP, CDICT_NP, LINKHDR_NP, GLOB0_DIC, GLOB1_DIC,
  ALERT0_NP, ALERT1_NP, SRC0_IDX, SRC1_IDX,
  USER0_BMS, USER1_BMS, UALERT0_BMS, UALERT1_BMS, UFOLD0_BMS, UFOLD1_BMS,
  HEADER_NP, TIME_IDX, NAME_IDX, DATE_IDX, SUBJ_IDX, SRCBMS_KNT, PRFBMS_KNT, FLDBMS_KNT, PRFINFO_DAT,
};
// clang-format on

struct Options {
  u16 nFileBuf = DEFAULT_BUFFERS;
  u32 margin = MARGIN_SECTORS;
};

// The number of arguments decides which option is read, so the two never combine.
Options Options_From(std::span<const std::string_view> arguments) {
  Options options;
  if (arguments.size() == 3) {
    const auto count = static_cast<u16>(Leading_Number(arguments[2]));
    if (count != 0) options.nFileBuf = std::min(count, MOST_BUFFERS);
  }
  if (arguments.size() >= 5 && Starts_With_Nocase(arguments[3], "D")) options.margin = 0;
  return options;
}

std::vector<u8> Alloc_Buffers(u16 count) {
  try {
    return std::vector<u8>(count * COPY_CHUNK);
  } catch (const std::bad_alloc&) {
    Abort_Copy("Insufficient Memory to Allocate FileBuf");
  }
}

[[noreturn]] void Abort_For_Room(u32 required, u32 available) {
  constexpr u32 SECTORS_PER_KB = 1024 / SECTOR_SIZE;
  Print("ERROR: Insufficient Diskspace: (required=%u Kbytes, avail=%u Kbytes)!\n",
        required / SECTORS_PER_KB, available / SECTORS_PER_KB);
  End_Process(COPY_FAILED);
}

// The old copy goes only when the new one fits in the room that it leaves.
void Check_Room_For_Copy(u32 margin) {
  const u32 required = Db_Sectors() + margin;
  const u32 available = Get_Free_Sectors(DESTINATION_DB, Room_Freed_By_Emptying());
  if (available >= required) return;
  Print("nothing removed from %s: the copy would not fit even without its files\n",
        Db_Dirs[DESTINATION_DB].front().c_str());
  Abort_For_Room(required, available);
}

// A file that is still open somewhere gives its room back only when it is closed.
void Check_Space(u32 margin) {
  const u32 required = Get_Db_Sectors() + margin;
  const u32 available = Get_Free_Sectors(DESTINATION_DB);
  if (available < required) Abort_For_Room(required, available);
}

// A clean-up that has begun has left one of the two databases half rebuilt or half copied, and only
// its status file, in Main's directory, tells which. Which of them trimmox takes for Main the
// command line does not say, and emptying the destination would remove the file with the rest.
void Refuse_Cleanup_Under_Way() {
  for (const Database db : {SOURCE_DB, DESTINATION_DB}) {
    if (!Read_Cleanup_Status(db).Is_Under_Way()) continue;
    db_errno = DB_INCONSISTENT;
    Abort_Copy("TWINNEX Failed",
               Cleanup_Status_Path(db) + " says that a clean-up is under way, run trimmox first");
  }
}

// A file's length without its end byte. Only a file of odd length is taken to have one.
u64 Data_Size(const File& source, Db_File file) {
  const auto size = source.Size();
  if (!size) {
    Abort_Copy("TWINNEX Failed", "cannot tell the length of " + Db_File_Path(file, SOURCE_DB));
  }
  if (*size % 2 == 0) return *size;
  u8 last = 0;
  if (!Fread(source, Bytes_Of(last), *size - 1)) Abort_Copy("Failed in reading file");
  return last == END_BYTE ? *size - 1 : *size;
}

std::array<File, DB_FILES> Open_Source_Files() {
  std::array<File, DB_FILES> sources;
  for (const Db_File file : ALL_DB_FILES) {
    sources[file] = Db_Fopen(file, Open_Mode::Read, SOURCE_DB);
    if (sources[file]) continue;
    db_errno = DB_OPEN_FAILED;
    Abort_Copy("TWINNEX Failed", "cannot open " + Db_File_Path(file, SOURCE_DB));
  }
  return sources;
}

Dest_File Copy_File(Db_File file, const File& source, Bytes buffers) {
  Dest_File dest = Create_Dest_File(DESTINATION_DB, file, Data_Size(source, file));
  Copy_File_Data(source, dest, buffers);
  End_Dest_File(dest);
  return dest;
}

// Waiting for the disk after each file would leave it idle during the next. Only the last file
// waits for the others, so that a power cut cannot leave a full set of files with data missing.
void Copy_Files(std::span<const File> sources, Bytes buffers) {
  std::vector<Dest_File> copied;
  for (const Db_File file : COPY_ORDER) {
    if (file == COPY_ORDER.back()) std::ranges::for_each(copied, Close_Dest_File);
    copied.push_back(Copy_File(file, sources[file], buffers));
  }
  Close_Dest_File(copied.back());
}

}  // namespace

int Run_Twinnex(std::span<const std::string_view> arguments) {
  App_Id = APP_COPY;
  Raise_File_Limit(MOST_OPEN_FILES);
  Register_Program(MAINTENANCE_APP, COPY_FAILED);  // an interrupted copy has failed
  if (arguments.size() < 2) {
    Print("  Usage: TWINNEX <Source> <Destination>!\n");
    return COPY_FAILED;
  }
  const Options options = Options_From(arguments);
  Print("TWINNEX Program Started\n");
  Check_Db_Parent();
  Clear_Config_Rec();
  if (Read_Config_Np() != DB_OK) Abort_Copy("Cannot read configuration file");
  dbInitVar();

  // The destination may be the only good copy, so whatever can be refused is refused first.
  Get_Npdir(arguments[0], arguments[1]);
  Refuse_Cleanup_Under_Way();
  LoadHdr();
  const auto sources = Open_Source_Files();
  std::vector<u8> buffers = Alloc_Buffers(options.nFileBuf);
  Check_Room_For_Copy(options.margin);

  Empty_Destination();
  Check_Space(options.margin);
  Copy_Files(sources, buffers);
  Sync_Destination_Dirs();
  return 0;
}

}  // namespace karvelon
