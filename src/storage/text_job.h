// Compressing the text of the story being stored. That takes nearly as long as indexing its words,
// so the text job does it meanwhile. For the thread that stores stories only.
#pragma once

#include <string_view>

#include "platform/host/bytes.h"

namespace karvelon {

// Texts of at most this many characters are stored uncompressed.
inline u32 CMIN_BYTES = 800;

// Gives DB_FAILED with db_errno set.
[[nodiscard]] int Alloc_Lzw_Tables();

// Begins to write the text's block. Neither may be touched until Finish_Compression, but the text
// may be read. The block has room as Lzw_Compress needs it.
void Start_Compression(std::string_view text, Bytes block);
void Finish_Compression();

// The text job. It cannot fail.
int Compress_Waiting_Text();

}  // namespace karvelon
