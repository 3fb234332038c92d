/*
 * Turns a journaled trace into the disk states a power cut could leave, and writes a chosen one
 * back into the watched directories. The constructor sorts the trace's writes and syncs by file.
 * From these lists Synced_At derives the two extremes at one moment, Add_Variants fills in what
 * lies between, and All gathers the distinct results, which Sample thins out. A cut holds only
 * counts of writes, not bytes, so it must be rebuilt by an object made from the same trace.
 */
#include "support/faults/power_cut.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace karvelon::test {
namespace {

// The sector ends within a write at which a cut may end what it kept: all of them for a write of a
// header or so, and a few spread over a longer one.
std::vector<u64> Torn_Ends(const Traced_Call& write) {
  constexpr size_t MOST = 10;
  const u64 end = write.offset + write.bytes.size();
  std::vector<u64> ends;
  // Starts at the first boundary after the write's offset and leaves out its end, where nothing
  // would be torn. A write of 1000 bytes at 100 gives 512 and 1024.
  for (u64 at = (write.offset / SECTOR + 1) * SECTOR; at < end; at += SECTOR) ends.push_back(at);
  if (ends.size() <= MOST) return ends;
  std::vector<u64> spread;
  // Includes the first and the last end: of 19, it takes those at 0, 2, 4 and so on up to 18.
  for (size_t i = 0; i < MOST; ++i) spread.push_back(ends[i * (ends.size() - 1) / (MOST - 1)]);
  return spread;
}

// `end` is an offset in the file, not a length: a write at 100 torn at 512 puts down 412 bytes.
void Apply(std::fstream& file, const Traced_Call& write, u64 end) {
  file.seekp(static_cast<std::streamoff>(write.offset));
  file.write(write.bytes.data(), static_cast<std::streamsize>(end - write.offset));
}

}  // namespace

std::string Power_Cut::Describe(const Call_Trace& trace) const {
  std::ostringstream out;
  out << "a power cut before call " << before;
  if (before < trace.size()) out << " (" << trace[before] << ")";
  out << ", keeping";
  for (const auto& [path, file] : files) {
    // Gives entries such as " main/np0:3+torn@1024": three whole writes, and the fourth up to
    // offset 1024.
    out << ' ' << fs::path(path).parent_path().filename().string() << '/'
        << fs::path(path).filename().string() << ':' << file.writes;
    if (file.torn_end != 0) out << "+torn@" << file.torn_end;
  }
  return out.str();
}

Power_Cuts::Power_Cuts(Call_Trace trace, std::vector<Watched_Dir> dirs)
    : trace_(std::move(trace)), dirs_(std::move(dirs)) {
  for (size_t index = 0; index < trace_.size(); ++index) {
    const Traced_Call& call = trace_[index];
    // Compares paths as text, so a directory must be given in the absolute form that the trace
    // uses. Files in its subdirectories are not watched.
    const bool watched = std::ranges::any_of(dirs_, [&](const Watched_Dir& dir) {
      return fs::path(call.path).parent_path() == dir.dir;
    });
    if (!watched) continue;
    // Writes without bytes, such as those that failed, changed nothing to rebuild. The indexes go
    // in ascending, as the binary search in Synced_At requires.
    if (call.call == Call::Write && !call.bytes.empty()) files_[call.path].writes.push_back(index);
    if (call.call == Call::Sync) files_[call.path].syncs.push_back(index);
  }
}

Power_Cut Power_Cuts::Synced_At(size_t before, bool all_unsynced) const {
  Power_Cut cut{before, {}, true};
  for (const auto& [path, file] : files_) {
    const auto count_before = [&](const std::vector<size_t>& calls, size_t index) {
      return static_cast<size_t>(std::ranges::lower_bound(calls, index) - calls.begin());
    };
    const size_t syncs = count_before(file.syncs, before);
    const size_t last_sync = syncs == 0 ? 0 : file.syncs[syncs - 1];
    // With writes at 2, 5 and 9, a sync at 6 and a cut before 12, two writes are kept as synced
    // and three with the unsynced ones. Without a sync the bound is 0, and no write comes before
    // that.
    const size_t kept = count_before(file.writes, all_unsynced ? before : last_sync);
    // A file that keeps nothing gets no entry, so that equal states have equal maps and All can
    // recognize them.
    if (kept != 0) cut.files[path] = {kept, 0};
  }
  return cut;
}

void Power_Cuts::Add_Variants(size_t before, std::vector<Power_Cut>& cuts) const {
  const Power_Cut none = Synced_At(before, false);
  const Power_Cut all = Synced_At(before, true);
  for (const Power_Cut* base : {&none, &all}) {
    cuts.push_back(*base);
    for (const auto& [path, file] : files_) {
      const auto find = [&](const Power_Cut& cut) {
        const auto entry = cut.files.find(path);
        return entry == cut.files.end() ? size_t{0} : entry->second.writes;
      };
      const size_t first = find(none);
      const size_t last = find(all);
      // Stops short of `last`, because `all` already covers that state and there is no further
      // write to tear.
      for (size_t kept = first; kept < last; ++kept) {
        Power_Cut cut = *base;
        cut.whole = false;
        if (kept != 0) cut.files[path] = {kept, 0};
        if (kept == 0) cut.files.erase(path);
        cuts.push_back(cut);
        for (const u64 end : Torn_Ends(trace_[file.writes[kept]])) {
          // Brings back an entry erased above: {0, 512} keeps no whole write, only the first one's
          // bytes before 512.
          cut.files[path] = {kept, end};
          cuts.push_back(cut);
        }
      }
    }
  }
}

std::vector<Power_Cut> Power_Cuts::All(size_t first) const {
  std::vector<Power_Cut> found;
  for (size_t index = first; index <= trace_.size(); ++index) {
    // Unsynced writes pile up until a sync, so the moment just before one offers the most to lose.
    if (index == trace_.size() || trace_[index].call == Call::Sync) Add_Variants(index, found);
  }
  std::map<std::map<std::string, File_Cut>, size_t> seen;
  std::vector<Power_Cut> cuts;
  for (Power_Cut& cut : found) {
    const auto [entry, first_seen] = seen.try_emplace(cut.files, cuts.size());
    if (first_seen) {
      cuts.push_back(std::move(cut));
    } else {
      // A repeated state keeps its first `before`, but must take over `whole`, or Sample might
      // drop it.
      cuts[entry->second].whole = cuts[entry->second].whole || cut.whole;
    }
  }
  return cuts;
}

std::vector<Power_Cut> Power_Cuts::Sample(
    size_t count, const std::function<bool(const Power_Cut&)>& always) const {
  const std::vector<Power_Cut> all = All();
  if (all.size() <= count) return all;
  std::vector<Power_Cut> sample;
  std::vector<Power_Cut> parts;
  for (const Power_Cut& cut : all) {
    (cut.whole || (always && always(cut)) ? sample : parts).push_back(cut);
  }
  // The cuts that must be kept may exceed `count` by themselves; the sample is then larger than
  // asked for.
  const size_t more = count > sample.size() ? count - sample.size() : 0;
  for (size_t i = 0; i < more && !parts.empty(); ++i) {
    // With 9 parts and 5 to choose, this takes 0, 2, 4, 6 and 8. A single choice is handled apart,
    // as it would divide by zero.
    sample.push_back(parts[more == 1 ? 0 : i * (parts.size() - 1) / (more - 1)]);
  }
  std::ranges::sort(sample, {}, &Power_Cut::before);
  return sample;
}

void Power_Cuts::Rebuild(const Power_Cut& cut) const {
  // Starting from the copies each time lets cuts be rebuilt in any order, with nothing left from
  // the one before.
  for (const Watched_Dir& dir : dirs_) Copy_Directory(dir.before, dir.dir);
  for (const auto& [path, kept] : cut.files) {
    // A file born during the trace is not in the copy, and opening a stream for both reading and
    // writing does not create it.
    if (!fs::exists(path)) Put_File(path, "");
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) throw std::runtime_error("cannot rebuild " + path);
    const std::vector<size_t>& writes = files_.at(path).writes;
    for (const size_t index : std::span(writes).first(kept.writes)) {
      Apply(file, trace_[index], trace_[index].offset + trace_[index].bytes.size());
    }
    // Counting from 0, index `kept.writes` is the write after the last whole one.
    if (kept.torn_end != 0) Apply(file, trace_[writes.at(kept.writes)], kept.torn_end);
    if (!file.flush()) throw std::runtime_error("cannot rebuild " + path);
  }
}

}  // namespace karvelon::test
