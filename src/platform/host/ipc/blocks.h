// Memory blocks, private or shared with other processes, named by 16-bit handles. Results are host
// codes. Any thread may call these; what lies in a shared block is guarded by nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

using Block_Handle = u16;
constexpr Block_Handle NO_BLOCK = 0;

enum class Seg_Kind : u16 { Gettable = 0, Giveable = 1, Private = 2 };

// Where a shared object lies: under the last component of its name, in the directory that
// KARVELON_SHAREMEM names, or else in /dev/shm.
std::string Shared_Object_Path(std::string_view name);

// Makes a block of zeros. A shared block has the same handle in every process, and lies beside the
// named objects until it is freed. A failure leaves `block` alone.
[[nodiscard]] int Alloc_Seg(u16 size, Block_Handle& block, Seg_Kind kind);
// Maps all of an object that another process has made. A failure leaves NO_BLOCK.
[[nodiscard]] int Get_Named_Seg(std::string_view name, Block_Handle& block);
// Keeps a giveable block within reach of another process until that process frees it.
[[nodiscard]] int Give_Seg(Block_Handle block, u32 pid, Block_Handle& given);
// Gives up this process's access.
int Free_Seg(Block_Handle block);
[[nodiscard]] int Check_Seg(Block_Handle block, u32& size);

// The memory behind a handle, valid until Free_Seg; empty when there is no such block.
Bytes Block_Bytes(Block_Handle block);
// The block that starts at an address, or NO_BLOCK.
Block_Handle Block_At(const void* address);

// A block, or a suitably aligned part of one, as a table of as many records as fit.
template <Storable T, class Byte>
std::span<T> Table_In(std::span<Byte> bytes) {
  return {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
}

}  // namespace karvelon
