#include "platform/log.h"

#include <tuple>

#include "platform/db_time.h"
#include "platform/host/console.h"
#include "platform/host/file.h"

namespace karvelon {
namespace {

constexpr std::string_view LOG_FILE = "DB.LOG";
constexpr std::string_view OLDER_LOG_FILE = "DB.LAG";
constexpr u64 ROTATION_SIZE = 65536;

File Open_Log() { return {LOG_FILE, Open_Mode::Append}; }

// A log that can be neither moved nor removed simply goes on growing.
File Open_Rotated_Log() {
  File log = Open_Log();
  if (log.Size() <= ROTATION_SIZE) return log;
  if (!Rename_File(LOG_FILE, OLDER_LOG_FILE)) std::ignore = Remove_File(LOG_FILE);
  return Open_Log();
}

void Write_Line(const File& log, const std::string& text, const char* level) {
  const DB_TIME now = Local_Time_Now();
  if (log) {
    std::ignore =
        log.Append(Format("%u/%2.2u/%u %u:%2.2u:%2.2u --%s--  %s\r\n", now.month, now.day, now.year,
                          now.hour, now.minute, now.second, level, text.c_str()));
  }
  Print("--%s--  %s\n", level, text.c_str());
}

}  // namespace

void Log_Msg(const std::string& text, const char* level) {
  const Lock lock(Log_Sem);
  Write_Line(Open_Rotated_Log(), text, level);
}

void Log_Error(const std::string& text) { Log_Msg(text, "ERROR"); }

void Log_Error_Direct(const std::string& text) { Write_Line(Open_Log(), text, "ERROR"); }

}  // namespace karvelon
