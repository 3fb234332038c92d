/*
 * Keeps this process's table from handles to mapped memory. Private blocks and named objects get
 * low handles that mean something only here, while a shared block's handle is also the number in a
 * file name, which other processes can find. Find_Block uses this to map a shared block on first
 * use, trying a gift to this process before the claim itself. The public functions that touch the
 * table hold Blocks_Sem, and the helpers count on that.
 */
#include "platform/host/ipc/blocks.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <tuple>
#include <utility>

#include "platform/host/console.h"
#include "platform/host/file.h"
#include "platform/host/host_code.h"
#include "platform/host/process.h"
#include "platform/host/sync.h"

namespace karvelon {
namespace {

// Handles below this are the process's own. Those from it on are claimed machine-wide, by creating
// the file of that number.
constexpr u32 FIRST_SHARED = 0x8000;
// One past the largest 16-bit handle. The loop counts in u32, because a u16 would wrap to 0 before
// it got here.
constexpr u32 HANDLE_COUNT = 0x10000;

struct Block {
  Bytes bytes;
  // Set only by Alloc_Shared, so a process that merely mapped the block cannot give it on.
  bool giveable = false;
  // Empty for private blocks, named objects and blocks mapped through another process's claim;
  // freeing those only unmaps them.
  std::string claim;  // the file that goes when the block is freed
};

Mutex Blocks_Sem;
std::map<Block_Handle, Block> Blocks;  // under Blocks_Sem

std::string Claim_Path(u32 handle) { return Shared_Object_Path(Format("KVSEG.%u", handle)); }

// Handle 32768 given to process 1234 has the claim KVSEG.32768 and the gift KVSEG.32768.1234.
std::string Gift_Path(u32 handle, u32 pid) { return Claim_Path(handle) + Format(".%u", pid); }

// Maps a file, or fresh private memory when there is none.
int Map(Block_Handle handle, const File& file, size_t size) {
  const int flags = file ? MAP_SHARED : MAP_PRIVATE | MAP_ANONYMOUS;
  void* start = nullptr;
  // mmap refuses a length of 0, so an empty object gets an entry without memory.
  if (size > 0) start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, file.Descriptor(), 0);
  if (start == MAP_FAILED) return Last_Host_Code();
  // The entry is made only once the mapping has succeeded, so a failure leaves none behind.
  Blocks[handle].bytes = {static_cast<u8*>(start), size};
  return 0;
}

int Map_File(Block_Handle handle, const std::string& path) {
  // The descriptor closes on return, but the mapping outlives it.
  const File file(path, Open_Mode::Update);
  const auto size = file ? file.Size() : std::nullopt;
  return size ? Map(handle, file, *size) : Last_Host_Code();
}

Block_Handle Unused_Handle() {
  for (u32 handle = 1; handle < FIRST_SHARED; ++handle) {
    if (!Blocks.contains(handle)) return handle;
  }
  return NO_BLOCK;
}

int Alloc_Shared(u16 size, Block_Handle& block, bool giveable) {
  for (u32 handle = FIRST_SHARED; handle < HANDLE_COUNT; ++handle) {
    if (Blocks.contains(handle)) continue;
    const std::string path = Claim_Path(handle);
    // O_EXCL lets just one process create the file and so own the number; the others get EEXIST
    // and try the next.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Last_Host_Code();
    // Reserving the room now reports a full file system here, instead of by a SIGBUS at a later
    // write to the memory. posix_fallocate returns its error and does not set errno, hence the
    // fixed code.
    const int rc = ::posix_fallocate(fd, 0, size) == 0 ? Map_File(handle, path) : HOST_NO_MEMORY;
    ::close(fd);
    if (rc != 0) {
      // A file left behind would keep the number taken for every process.
      std::ignore = Remove_File(path);
      return rc;
    }
    Blocks[handle].giveable = giveable;
    Blocks[handle].claim = path;
    block = handle;
    return 0;
  }
  return HOST_NO_MEMORY;
}

// Another process's shared block is mapped the first time its handle is used.
Block* Find_Block(Block_Handle handle) {
  if (handle >= FIRST_SHARED && !Blocks.contains(handle)) {
    // The gift is a second link to the block's file, so it still works after the giver has freed
    // the block and removed its claim.
    const std::string gift = Gift_Path(handle, Get_Pid_Info().process);
    if (Map_File(handle, gift) == 0) {
      // Free_Seg will then remove the gift alone and leave the giver's claim in place.
      Blocks[handle].claim = gift;
    } else if (Map_File(handle, Claim_Path(handle)) != 0) {
      return nullptr;
    }
  }
  const auto found = Blocks.find(handle);
  return found == Blocks.end() ? nullptr : &found->second;
}

}  // namespace

std::string Shared_Object_Path(std::string_view name) {
  const std::string directory = Environment_Value("KARVELON_SHAREMEM").value_or("");
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so the whole name stays.
  // Of "\\A\\B" only "B" stays.
  name.remove_prefix(name.find_last_of("/\\") + 1);
  return (directory.empty() ? "/dev/shm" : directory) + '/' + std::string(name);
}

int Alloc_Seg(u16 size, Block_Handle& block, Seg_Kind kind) {
  if (kind > Seg_Kind::Private || size == 0) return HOST_INVALID;
  const Lock lock(Blocks_Sem);
  if (kind != Seg_Kind::Private) return Alloc_Shared(size, block, kind == Seg_Kind::Giveable);
  const Block_Handle handle = Unused_Handle();
  if (handle == NO_BLOCK) return HOST_NO_MEMORY;
  if (const int rc = Map(handle, File(), size)) return rc;
  block = handle;
  return 0;
}

int Get_Named_Seg(std::string_view name, Block_Handle& block) {
  const Lock lock(Blocks_Sem);
  block = NO_BLOCK;
  const Block_Handle handle = Unused_Handle();
  if (handle == NO_BLOCK) return HOST_NO_MEMORY;
  if (const int rc = Map_File(handle, Shared_Object_Path(name))) return rc;
  block = handle;
  return 0;
}

int Give_Seg(Block_Handle block, u32 pid, Block_Handle& given) {
  const Lock lock(Blocks_Sem);
  given = block;
  const Block* found = Find_Block(block);
  if (found == nullptr) return HOST_BAD_ADDRESS;
  if (!found->giveable) return HOST_ACCESS_DENIED;
  const auto receiver = static_cast<pid_t>(pid);
  // Signal 0 delivers nothing and only tests for the process; a failure other than ESRCH means
  // that it exists. Numbers from 0 down would address process groups.
  if (receiver <= 0 || (::kill(receiver, 0) != 0 && errno == ESRCH)) return HOST_NO_PROCESS;
  // While an earlier gift of the block to that process is unfreed, the link exists already and
  // this gives HOST_NAME_TAKEN.
  return ::link(found->claim.c_str(), Gift_Path(block, pid).c_str()) == 0 ? 0 : Last_Host_Code();
}

int Free_Seg(Block_Handle block) {
  const Lock lock(Blocks_Sem);
  // The lookup also maps a shared block not yet used here, so a receiver can free a gift it never
  // touched.
  if (Find_Block(block) == nullptr) return HOST_BAD_ADDRESS;
  const Block freed = std::move(Blocks.extract(block).mapped());
  if (!freed.bytes.empty()) ::munmap(freed.bytes.data(), freed.bytes.size());
  return freed.claim.empty() || Remove_File(freed.claim) ? 0 : Last_Host_Code();
}

int Check_Seg(Block_Handle block, u32& size) {
  // An empty object has size 0 and is therefore reported like a missing block.
  size = Block_Bytes(block).size();
  return size > 0 ? 0 : HOST_BAD_ADDRESS;
}

Bytes Block_Bytes(Block_Handle block) {
  const Lock lock(Blocks_Sem);
  const Block* found = Find_Block(block);
  return found == nullptr ? Bytes() : found->bytes;
}

Block_Handle Block_At(const void* address) {
  const Lock lock(Blocks_Sem);
  for (const auto& [handle, block] : Blocks) {
    // Only the exact start matches. Null is excluded because blocks without memory have a null
    // start.
    if (address != nullptr && block.bytes.data() == address) return handle;
  }
  return NO_BLOCK;
}

}  // namespace karvelon
