// The save jobs. Each has a thread that runs it once for every start. Only the thread that stores
// stories starts and awaits them, and it starts only an idle one.
#pragma once

#include <array>

#include "platform/host/sync.h"
#include "storage/save_kind.h"

namespace karvelon {

// The numbers appear in the log.
enum Job : u8 {
  JOB_CURPERM,
  JOB_STORY_INDEX,
  JOB_SRC_IDX,
  JOB_ALERT_TAB,
  JOB_NAME_IDX,
  JOB_TIME_IDX,
  JOB_DATE_IDX,
  JOB_SUBJ_IDX,
  JOB_LGDICT,
  JOB_CDICT,
  JOB_SRC_COUNTS,
  JOB_PRF_COUNTS,
  JOB_STORY_TEXT,
  JOB_COUNT,
};

// The events hand `kind` to the job's thread and `rc` back.
struct WRITE_JOB {
  Event done{/*posted=*/true};
  Event start;
  int (*job_fn)(Save_Kind) = nullptr;
  Save_Kind kind = Save_Kind::Shared;
  int rc = 0;
};

inline std::array<WRITE_JOB, JOB_COUNT> Write_Jobs;

inline bool Is_Idle(Job number) { return Write_Jobs[number].done.Is_Posted(); }

inline void Start_Job(Job number, Save_Kind kind) {
  WRITE_JOB& job = Write_Jobs[number];
  job.kind = kind;
  job.done.Reset();
  job.start.Post();
}

// The result of the job's last run.
[[nodiscard]] inline int Await_Job(Job number) {
  const WRITE_JOB& job = Write_Jobs[number];
  job.done.Wait();
  return job.rc;
}

}  // namespace karvelon
