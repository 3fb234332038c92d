// Save jobs that run side by side and are awaited together.
#pragma once

#include <tuple>
#include <vector>

#include "storage/status.h"
#include "storage/write_job.h"

namespace karvelon {

// However its scope is left, none of the group's jobs is still running afterwards.
class Job_Group {
 public:
  struct Result {
    int rc = DB_OK;
    Job failed = JOB_COUNT;
  };

  Job_Group() = default;
  Job_Group(const Job_Group&) = delete;
  Job_Group& operator=(const Job_Group&) = delete;
  ~Job_Group() { std::ignore = Await(); }

  void Start(std::span<const Job> jobs, Save_Kind kind) {
    for (const Job job : jobs) {
      running_.push_back(job);
      Start_Job(job, kind);
    }
  }

  // Awaits them all, and gives the failure of the one that was started first: of those that failed
  // on Main, if any did.
  [[nodiscard]] Result Await() {
    Result result;
    for (const Job job : running_) {
      const int rc = Await_Job(job);
      const bool first =
          result.rc == DB_OK || (Is_Backup_Failure(result.rc) && !Is_Backup_Failure(rc));
      if (rc != DB_OK && first) result = {rc, job};
    }
    running_.clear();
    return result;
  }

 private:
  std::vector<Job> running_;
};

}  // namespace karvelon
