/*
 * Reads one key from standard input and gives its character, scan code and shift state.
 * Kbd_Read_Char makes the terminal raw for the length of the call, gathers bytes until
 * Is_Whole_Key is content or a pause comes, and has Decode_Key look the result up in the tables.
 */
#include "platform/host/keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/host/ascii.h"
#include "platform/host/host_code.h"
#include "platform/host/system_call.h"

namespace karvelon {
namespace {

constexpr char ESCAPE = '\x1B';
// The bytes of one key come together; a longer pause behind an escape means the Escape key.
constexpr int SEQUENCE_PAUSE_MS = 100;
// Ends a sequence that never reaches a letter or a tilde.
constexpr size_t LONGEST_SEQUENCE = 16;

// What the terminals in use send for F1 alone.
constexpr std::array<std::string_view, 4> F1_SEQUENCES{"\033OP", "\033[11~", "\033[[A", "\033[P"};

// One run of neighbouring keys. A character's column in either string, added to the first scan
// code, gives the key's scan code.
struct Key_Row {
  u8 first_scan_code;
  std::string_view plain;
  std::string_view shifted;
};

// The escape also opens the first shifted string, to keep its columns in line: '1' and '!' are
// both in column 1 and give scan code 2.
constexpr std::array<Key_Row, 5> KEY_ROWS{{
    {1, "\0331234567890-=\177\t", "\033!@#$%^&*()_+"},
    {16, "qwertyuiop[]\n", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {57, " ", ""},
}};

// Has a terminal pass on each key as it is pressed. Does nothing to a pipe or a file.
class Raw_Terminal {
 public:
  Raw_Terminal() : is_terminal_(::tcgetattr(STDIN_FILENO, &former_) == 0) {
    if (!is_terminal_) return;
    termios raw = former_;
    // Without ICANON a key arrives before Enter is pressed, and without ISIG Ctrl+C arrives as a
    // byte instead of a signal.
    raw.c_lflag &= ~(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  // A copy would restore the terminal a second time, perhaps while another reader needs it raw.
  Raw_Terminal(const Raw_Terminal&) = delete;
  Raw_Terminal& operator=(const Raw_Terminal&) = delete;
  ~Raw_Terminal() {
    if (is_terminal_) ::tcsetattr(STDIN_FILENO, TCSANOW, &former_);
  }

 private:
  termios former_{};
  bool is_terminal_;
};

bool Read_Byte(std::string& bytes, int timeout_ms) {
  pollfd input{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  char byte = 0;
  // Gives false alike for a timeout, the end of input and an error. A negative timeout waits
  // without limit.
  if (Uninterrupted([&] { return ::poll(&input, 1, timeout_ms); }) != 1 ||
      Uninterrupted([&] { return ::read(STDIN_FILENO, &byte, 1); }) != 1) {
    return false;
  }
  bytes += byte;
  return true;
}

bool Is_Whole_Key(std::string_view bytes) {
  if (bytes.front() != ESCAPE || bytes.size() == LONGEST_SEQUENCE) return true;
  // Two bytes are not enough: "ESC O" ends in a letter but is only the start of F1's "ESC O P".
  return bytes.size() > 2 && (Is_Letter(bytes.back()) || bytes.back() == '~');
}

KEY_RECORD Decode_Key(std::string_view bytes) {
  KEY_RECORD key{};
  if (std::ranges::count(F1_SEQUENCES, bytes) > 0) key.scan_code = SCAN_F1;
  // A sequence other than F1's comes back with every field zero, so the caller sees a key it can
  // ignore.
  if (bytes.size() > 1) return key;
  key.character = bytes.front();
  for (const Key_Row& row : KEY_ROWS) {
    const size_t plain = row.plain.find(bytes);
    // For 'A' the plain search finds nothing, which is the largest size_t, so the minimum is the
    // shifted column 0: scan code 30 with SHIFT_HELD. Escape is found in both strings at column 0
    // and counts as unshifted.
    const size_t column = std::min(plain, row.shifted.find(bytes));
    if (column == std::string_view::npos) continue;
    key.scan_code = row.first_scan_code + column;
    key.shift_state = column == plain ? 0 : SHIFT_HELD;
  }
  return key;
}

}  // namespace

int Kbd_Read_Char(KEY_RECORD& key) {
  constexpr int NO_TIMEOUT = -1;
  const Raw_Terminal terminal;
  std::string bytes;
  // Only a failure on the first byte is reported, and `key` is then untouched. Later on it merely
  // ends the sequence.
  if (!Read_Byte(bytes, NO_TIMEOUT)) return HOST_END_OF_INPUT;
  while (!Is_Whole_Key(bytes) && Read_Byte(bytes, SEQUENCE_PAUSE_MS)) continue;
  key = Decode_Key(bytes);
  return 0;
}

}  // namespace karvelon
