#include "platform/host/console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/host/system_call.h"

namespace karvelon {
namespace {

[[gnu::format(printf, 1, 0)]] std::string Format_List(const char* format, va_list arguments) {
  va_list measured;
  va_copy(measured, arguments);
  std::string text(std::max(std::vsnprintf(nullptr, 0, format, measured), 0), '\0');
  va_end(measured);
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

}  // namespace

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = Format_List(format, arguments);
  va_end(arguments);
  return text;
}

void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = Format_List(format, arguments);
  va_end(arguments);
  Write_Fully(STDOUT_FILENO, Bytes_Of(text));
}

void Wait_For_Input() {
  char ignored = 0;
  Uninterrupted([&] { return ::read(STDIN_FILENO, &ignored, 1); });
}

}  // namespace karvelon
