#include "platform/host/process.h"

#include <unistd.h>

namespace karvelon {

void End_Process(int exit_code) { ::_exit(exit_code); }

}  // namespace karvelon
