/*
 * Matches each argument against a table of one-letter switches, or against the "/N" form that
 * carries a number, and writes straight into the global settings. Reading stops at the first
 * unusable value, with the earlier arguments already applied.
 */
#include "cleanup/switches.h"

#include <array>

#include "ingest/process_story.h"
#include "platform/host/ascii.h"
#include "platform/host/console.h"
#include "rollover/statistics.h"
#include "storage/settings.h"
#include "storage/text_job.h"

namespace karvelon {
namespace {

struct Switch {
  char letter;
  bool& setting;
};

constexpr std::array<Switch, 5> SWITCHES{{{'L', Keep_Link_Stories},
                                          {'N', Index_Numbers_On},
                                          {'H', Delete_More_Stories},
                                          {'S', Stats_Detail_On},
                                          {'V', Verbose_On}}};

bool Read_Switch(std::string_view arg) {
  if (arg.size() < 2) return true;
  if (arg[0] == '+' || arg[0] == '-') {
    // Only the sign and the first letter count: "-verbose" clears Verbose_On just as "-V" does,
    // and an unlisted letter changes nothing.
    for (const auto& [letter, setting] : SWITCHES) {
      if (letter == To_Upper(arg[1])) setting = arg[0] == '+';
    }
  } else if (Starts_With_Nocase(arg, "/N")) {
    CMIN_BYTES = Leading_Number(arg.substr(2));
    if (CMIN_BYTES == 0) {
      Print("ERROR: Invalid CMIN_BYTES(%u)!\n", CMIN_BYTES);
      return false;
    }
  }
  return true;
}

}  // namespace

bool Read_Switches(std::span<const char* const> args) {
  return std::ranges::all_of(args, Read_Switch);
}

}  // namespace karvelon
