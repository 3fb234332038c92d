#include "rollover/write_threads.h"

#include <system_error>
#include <thread>

#include "bitmaps/count_files.h"
#include "rollover/convert/core_words.h"
#include "rollover/convert/local_words.h"
#include "rollover/convert/subjects.h"
#include "rollover/convert/symbols.h"
#include "storage/status.h"
#include "storage/table_jobs.h"
#include "storage/text_job.h"
#include "storage/write_job.h"

namespace karvelon {
namespace {

// In the order of Job.
// The count files and the text job do the same in every kind of save.
constexpr std::array<int (*)(Save_Kind), JOB_COUNT> JOB_FUNCTIONS{
    Save_Curperm_Arrays,
    Save_Story_Index,
    Save_Src_Idx,
    Save_Alert_Tab,
    Save_Name_Idx,
    Save_Time_Idx,
    Save_Date_Idx,
    Save_Subj_Idx,
    Save_Lgdict,
    Save_Cdict,
    [](Save_Kind) { return Fwrite_Kntsbms(); },
    [](Save_Kind) { return Fwrite_Kntpbms(); },
    [](Save_Kind) { return Compress_Waiting_Text(); },
};
static_assert(JOB_FUNCTIONS.back() != nullptr);  // none left out

[[noreturn]] void Write_Thread(WRITE_JOB& job) {
  for (;;) {
    job.start.Wait();
    job.rc = job.job_fn(job.kind);
    job.start.Reset();  // first, because the next start may follow `done` at once
    job.done.Post();
  }
}

}  // namespace

int Create_Write_Threads() {
  for (size_t job = 0; job < JOB_COUNT; ++job) Write_Jobs[job].job_fn = JOB_FUNCTIONS[job];
  try {
    for (WRITE_JOB& job : Write_Jobs) std::thread(Write_Thread, std::ref(job)).detach();
  } catch (const std::system_error&) {
    return DB_NO_THREAD;
  }
  return DB_OK;
}

}  // namespace karvelon
