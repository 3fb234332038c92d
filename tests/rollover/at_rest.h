// What must hold whenever a call of the storing thread has returned, whether it failed or not.
#pragma once

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bitmaps/summaries.h"
#include "ingest/records/link_table.h"
#include "platform/log.h"
#include "storage/files/db_files.h"
#include "storage/files/transfer.h"
#include "storage/query_gate.h"
#include "storage/tables/cur_area.h"
#include "storage/write_job.h"

namespace karvelon::test {

// No save job runs and no lock is held.
inline void Expect_All_At_Rest() {
  // The text job may still be due for a story that did not wait for it, and then does nothing.
  for (u8 job = 0; job < JOB_STORY_TEXT; ++job) EXPECT_TRUE(Is_Idle(Job{job})) << "job " << +job;
  EXPECT_FALSE(Is_Gate_Closed());
  EXPECT_EQ(Cur_Backup_File, nullptr);
  std::thread([] {  // the mutexes are recursive, so only another thread finds them taken
    std::vector<Mutex*> mutexes{&CURPACK.New_Pack_Sem, &Link_Sem,    &CURPACK.Cur_Pack_Sem,
                                &Backup_Sem,           &Summary_Sem, &Log_Sem};
    for (DBFILE* file : {&Query0_File, &Query1_File, &Query_Dat_File, &Cview0_File, &Cview1_File}) {
      mutexes.push_back(&file->mutex);
    }
    for (DBFILE& file : Db_Files) mutexes.push_back(&file.mutex);
    for (size_t i = 0; i < mutexes.size(); ++i) {
      EXPECT_TRUE(std::unique_lock(*mutexes[i], std::try_to_lock)) << "mutex " << i;
    }
  })
      .join();
}

}  // namespace karvelon::test
