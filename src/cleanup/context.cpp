/*
 * Allocates the clean-up's context, with one old pack header for each of npacks, which must be set
 * before.
 */
#include "cleanup/context.h"

#include "storage/tables/memory.h"

namespace karvelon {

std::unique_ptr<CLEANUP_CTX> Alloc_Cleanup_Memory() {
  std::unique_ptr<CLEANUP_CTX> ctx;
  const int rc = Allocating([&] {
    ctx = std::make_unique<CLEANUP_CTX>();
    ctx->old.pack_hdrs.resize(npacks);
  });
  if (rc != DB_OK || Alloc_Link_Buffers(ctx->old.links) != DB_OK) return nullptr;
  return ctx;
}

}  // namespace karvelon
