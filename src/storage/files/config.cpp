/*
 * Moves DB_CONFIG to and from the disk as raw bytes, and turns COMPOPTIONS into the clean-up
 * flags. A read fills DB_CONFIG before checking it, so after a refusal the record still holds the
 * refused values.
 */
#include "storage/files/config.h"

#include "platform/host/file.h"
#include "platform/ini.h"
#include "storage/damage.h"
#include "storage/files/file_set.h"
#include "storage/status.h"

namespace karvelon {
namespace {

constexpr const char* CONFIG_FILE = "config.np";

// The value of COMPOPTIONS begins with a number, which nothing reads.
constexpr size_t FIRST_OPTION_LETTER = 5;

}  // namespace

void Clear_Config_Rec() { DB_CONFIG = {}; }

int Read_Config_Np() {
  const File file(CONFIG_FILE, Open_Mode::Update);
  if (!file) return Fail(DB_OPEN_FAILED);
  if (!Fread(file, Bytes_Of(DB_CONFIG), 0)) return Fail(DB_READ_FAILED);
  if (DB_CONFIG.version != CONFIG_VERSION) return Fail(DB_WRONG_VERSION);
  // The ring arithmetic takes remainders by the pack count, so zero must not pass.
  if (DB_CONFIG.npacks < 1 || DB_CONFIG.npacks > MAX_PACKS) {
    return Refuse_Damaged(CONFIG_FILE, Format("a ring cannot have %u packs", DB_CONFIG.npacks),
                          DB_OUT_OF_RANGE);
  }
  return DB_OK;
}

int Write_Config_Np() {
  File file(CONFIG_FILE, Open_Mode::Create);
  if (!file) return Fail(DB_OPEN_FAILED);
  return Fwrite(file, Bytes_Of(DB_CONFIG), 0) && file.Close() ? DB_OK : Fail(DB_WRITE_FAILED);
}

void Read_Comp_Options() {
  Set_Ini_Section(INI_DB_SECTION);
  const auto value = Get_Env("COMPOPTIONS");
  if (!value) return;
  Comp_Enabled = true;
  // The search starts at index 5: in "12345P" the P counts, and in "P" it does not.
  Comp_Option_P = value->find('P', FIRST_OPTION_LETTER) != std::string::npos;
  Comp_Option_T = value->find('T', FIRST_OPTION_LETTER) != std::string::npos;
}

}  // namespace karvelon
