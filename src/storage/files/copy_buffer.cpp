/*
 * Copies a byte range between two files in blocks cut from one lent buffer, which Set_Copy_Buffer
 * must supply first. The buffer and its item shape are shared by every copy and have no lock.
 */
#include "storage/files/copy_buffer.h"

#include <algorithm>

#include "storage/status.h"

namespace karvelon {
namespace {

Bytes Copy_Buf;
u16 Copy_Buf_Items = 0;
u16 Copy_Buf_Item_Size = 0;

}  // namespace

void Set_Copy_Buffer(Bytes buffer, u16 items, u16 item_size) {
  Copy_Buf = buffer.first(size_t{items} * item_size);
  Copy_Buf_Items = items;
  Copy_Buf_Item_Size = item_size;
}

std::optional<Copy_Failure> Copy_Through_Buffer(const File& from, u64 from_offset, const File& to,
                                                u64 to_offset, u64 size) {
  assert(!Copy_Buf.empty());
  for (u64 done = 0; done < size;) {
    // With a buffer of 4 items of 512 bytes, 2600 bytes go as 4 x 512, then 1 x 512, then 1 x 40.
    const auto item_size = static_cast<u16>(std::min<u64>(size - done, Copy_Buf_Item_Size));
    const auto items = static_cast<u16>(std::min<u64>((size - done) / item_size, Copy_Buf_Items));
    const Bytes block = Copy_Buf.first(size_t{items} * item_size);
    if (!Fread(from, block, from_offset + done)) {
      return Copy_Failure{DB_READ_FAILED, item_size, items, from_offset + done};
    }
    if (!Fwrite(to, block, to_offset + done)) {
      return Copy_Failure{DB_WRITE_FAILED, item_size, items, to_offset + done};
    }
    done += block.size();
  }
  return std::nullopt;
}

}  // namespace karvelon
