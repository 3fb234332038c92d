// The disk as a power cut leaves it, rebuilt from a journaled trace. Of each file the disk keeps
// what was written before its last sync; of the writes since, none, all, or the first few in
// order, and the last of those may be cut at a sector's end. A kill shows none of that: the kernel
// keeps every write.
//
//   const Interception disk({}, Journal::Writes);
//   ... run ...
//   const Power_Cuts cuts(disk.Trace(), {{main, main_before}, {backup, backup_before}});
//   for (const Power_Cut& cut : cuts.Sample(200)) { cuts.Rebuild(cut); ... }
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/faults/faults.h"
#include "support/files.h"

namespace karvelon::test {

constexpr u64 SECTOR = 512;

// What one file keeps: its first `writes` writes of the trace, and of the next one the bytes
// before `torn_end`, a sector's end within it, unless that is 0.
struct File_Cut {
  size_t writes = 0;
  u64 torn_end = 0;
  auto operator<=>(const File_Cut&) const = default;
};

struct Power_Cut {
  size_t before;                          // the call of the trace that the power did not see
  std::map<std::string, File_Cut> files;  // by path; a file not named keeps no write
  bool whole = false;                     // every file keeps all of its unsynced writes, or none
  std::string Describe(const Call_Trace& trace) const;
  bool operator==(const Power_Cut& other) const { return files == other.files; }
};

// A directory that the trace wrote in, and a copy of it as it was when the trace began.
struct Watched_Dir {
  fs::path dir;
  fs::path before;
};

class Power_Cuts {
 public:
  Power_Cuts(Call_Trace trace, std::vector<Watched_Dir> dirs);

  // Every state that a cut before one of the calls from `first` on can leave, each once: before
  // each sync, all files as they were synced, or with all they were given; and each file in turn
  // with any part of its writes since its last sync, the others either way.
  std::vector<Power_Cut> All(size_t first = 0) const;
  // As many of them as `count`, spread evenly; and always those where every file keeps all or
  // none of its unsynced writes, and those that `always` names.
  std::vector<Power_Cut> Sample(size_t count,
                                const std::function<bool(const Power_Cut&)>& always = {}) const;

  // The disk as the trace left it, every write kept.
  Power_Cut Everything() const { return Synced_At(trace_.size(), true); }

  // Puts the watched directories back as they were, and then what the cut kept.
  void Rebuild(const Power_Cut& cut) const;

  const Call_Trace& Trace() const { return trace_; }

 private:
  struct File_Writes {
    std::vector<size_t> writes;  // indexes in the trace
    std::vector<size_t> syncs;
  };
  Power_Cut Synced_At(size_t before, bool all_unsynced) const;
  void Add_Variants(size_t before, std::vector<Power_Cut>& cuts) const;

  Call_Trace trace_;
  std::vector<Watched_Dir> dirs_;
  std::map<std::string, File_Writes> files_;
};

}  // namespace karvelon::test
