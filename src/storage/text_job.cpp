#include "storage/text_job.h"

#include <atomic>
#include <memory>
#include <tuple>

#include "format/lzw.h"
#include "storage/tables/memory.h"
#include "storage/write_job.h"

namespace karvelon {
namespace {

// Whichever thread clears `Waiting` compresses the text, and owns the rest meanwhile. So the
// storing thread never waits for a job that has not been given a processor.
std::atomic<bool> Waiting = false;
std::string_view Text;
Bytes Block;
std::unique_ptr<Lzw_Tables> Compressor_Tables;

void Compress() { Lzw_Compress(Text, Block, CMIN_BYTES, *Compressor_Tables); }

// A text that is merely copied is not worth handing over.
bool Is_For_The_Job() { return Text.size() > CMIN_BYTES; }

}  // namespace

int Alloc_Lzw_Tables() {
  return Allocating([] { Compressor_Tables = std::make_unique<Lzw_Tables>(); });
}

void Start_Compression(std::string_view text, Bytes block) {
  Text = text;
  Block = block;
  if (!Is_For_The_Job()) return;
  Waiting = true;
  // A run that came too late for an earlier text may be due still, and will find this one.
  if (Is_Idle(JOB_STORY_TEXT)) Start_Job(JOB_STORY_TEXT, Save_Kind::Shared);
}

void Finish_Compression() {
  if (!Is_For_The_Job() || Waiting.exchange(false)) {
    Compress();
  } else {
    std::ignore = Await_Job(JOB_STORY_TEXT);
  }
}

int Compress_Waiting_Text() {
  if (Waiting.exchange(false)) Compress();
  return DB_OK;
}

}  // namespace karvelon
