// The indexes alone, without a database: an empty current pack and dictionaries in memory.
#pragma once

#include <gtest/gtest.h>

#include "ingest/terms/subject_tables.h"
#include "ingest/words/core_dict.h"
#include "storage/tables/cur_area.h"
#include "storage/tables/glob_dict.h"
#include "storage/tables/perm_area.h"
#include "support/files.h"
#include "support/installation/dictionaries.h"
#include "support/sandbox.h"

namespace karvelon::test {

inline PACK_HDR& Hdr() { return *CURPACK.cur_hdr; }

// Only the counters are reset: the indexes must not mind what an earlier pack left in the tables.
inline void Begin_Pack() { Init_Pack_Hdr(Hdr()); }

// Runs a test in a process of its own, with pack 0 of a ring of two as the current pack.
inline void In_Empty_Pack(const std::function<void()>& body) {
  const Sandbox sandbox;
  Put_File("core.dic", Sample_Core_Dic());
  Put_File("SUBJX000.LST", Sample_Subject_File());
  In_Own_Process([&] {
    npacks = 2;
    db_ghdr = Init_Ghdr(npacks);
    ASSERT_EQ(Load_Subjects(), 0);
    ASSERT_EQ(Load_Core_Dict(), 0);
    ASSERT_EQ(Alloc_Glob_Mem(), 0);
    ASSERT_EQ(Alloc_Perm_Mem(), 0);
    ASSERT_EQ(Alloc_Cur_Mem(), 0);
    CURPACK.cur_hdr = Pack_Hdrs.data();
    Begin_Pack();
    body();
  });
}

}  // namespace karvelon::test
