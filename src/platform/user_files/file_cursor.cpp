#include "platform/user_files/file_cursor.h"

#include <algorithm>
#include <array>

#include "platform/host/console.h"
#include "platform/host/host_code.h"

namespace karvelon {
namespace {

constexpr u32 PIECE_SIZE = 500;

int Copy_Failure(const char* call) {
  const int rc = Last_Host_Code();
  Print("Error: %d in %s - cmCopyNBytes\n", rc, call);
  return rc;
}

}  // namespace

int File_Cursor::Read(Bytes block) {
  const auto count = file.Read_Up_To(block, position);
  if (!count) return Last_Host_Code();
  position += *count;
  return *count == block.size() ? 0 : HOST_INVALID;
}

int File_Cursor::Skip(size_t count) {
  const auto size = file.Size();
  if (!size) return Last_Host_Code();
  position += count;
  return position <= *size ? 0 : HOST_INVALID;
}

int cmCopyNBytes(File_Cursor& destination, File_Cursor& source, u32 count) {
  std::array<u8, PIECE_SIZE> piece{};
  while (count > 0) {
    const auto read =
        source.file.Read_Up_To(Bytes_Of(piece, std::min(count, PIECE_SIZE)), source.position);
    if (!read) return Copy_Failure("DosRead");
    if (*read == 0) break;
    if (!Fwrite(destination.file, Bytes_Of(piece, *read), destination.position)) {
      return Copy_Failure("DosWrite");
    }
    source.position += *read;
    destination.position += *read;
    count -= *read;
  }
  return 0;
}

}  // namespace karvelon
