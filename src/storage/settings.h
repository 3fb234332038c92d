// What a program tells the library about itself, before its first call.
#pragma once

#include "platform/host/bytes.h"

namespace karvelon {

// Not the id under which a program registers.
enum Application : u16 {
  APP_SERVER = 0,  // synchronises the user data when it opens the database
  APP_CLEANUP = 1,
  APP_WITHOUT_BACKUP = 2,
  APP_QUIET = 4,  // is not told of missing files
  APP_COPY = 5,
};

inline Application App_Id = APP_SERVER;
inline bool Verbose_On = false;

}  // namespace karvelon
