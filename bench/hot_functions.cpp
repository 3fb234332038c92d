// The functions in which a clean-up spends its time, one by one. scripts/bench runs it.
//
//   hot_functions [--benchmark_OPTION...] EMPTY_DIRECTORY [STORY_FILE]
#include <benchmark/benchmark.h>

#include <iostream>

#include "format/lzw.h"
#include "ingest/words/body_index.h"
#include "ingest/words/coding.h"
#include "ingest/words/stem.h"
#include "rollover/new_pack.h"
#include "storage/status.h"
#include "storage/tables/cur_area.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::bench {
namespace {

using namespace test;

// Few enough for one pack, and too many for the processor to learn their branches.
constexpr size_t STORIES = 1000;

// Prepare fills the first two once, before any benchmark runs, and Texts[i] is the text expected
// of Stories[i]. The benchmarks that loop over Texts and those that loop over Stories so have the
// same work.
std::vector<Story> Stories;
std::vector<std::string> Texts;
Lzw_Tables Tables;

// An iteration is all the stories. It is reported by the story and by the byte of text.
void Count_Stories(benchmark::State& state) {
  size_t bytes = 0;
  // One pass is added up and then multiplied by the iterations: 1000 stories in 20 iterations are
  // 20,000 items.
  for (const std::string& text : Texts) bytes += text.size();
  state.SetItemsProcessed(state.iterations() * Texts.size());
  state.SetBytesProcessed(state.iterations() * bytes);
}

// Called at the head of an iteration, with the clock stopped, so that making room is not counted
// as indexing or storing.
void Empty_The_Pack(benchmark::State& state) {
  state.PauseTiming();
  Start_New_Pack(CURPACK.cur_packid);
  state.ResumeTiming();
}

void Compress(benchmark::State& state) {
  std::vector<u8> block(NONE);
  for (auto _ : state) {
    for (const std::string& text : Texts) Lzw_Compress(text, block, 0, Tables);
  }
  Count_Stories(state);
}

void Expand(benchmark::State& state) {
  std::vector<u8> block(NONE);
  std::vector<std::vector<u8>> blocks;
  for (const std::string& text : Texts) {
    // Lzw_Compress gives the length that it used, and only that much of the large buffer is kept.
    blocks.emplace_back(block.begin(), block.begin() + Lzw_Compress(text, block, 0, Tables));
  }
  std::vector<char> text(NONE);
  for (auto _ : state) {
    for (const std::vector<u8>& stored : blocks) {
      // The early return leaves the timing loop, as the benchmark library requires after
      // SkipWithError, and no rates are reported.
      if (Lzw_Expand(stored, text) != DB_OK) return state.SkipWithError("a block is damaged");
    }
  }
  Count_Stories(state);
}

void Stem_And_Code(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : Texts) {
      // A word of length 0 marks the end of the text.
      for (Text_Word word = Next_Word(text); word.length != 0; word = Next_Word(word.Rest())) {
        if (word.length > MAX_WORD_LENGTH) continue;
        // Nothing else uses the code, so without DoNotOptimize the compiler could drop the work
        // being timed.
        benchmark::DoNotOptimize(Encode_Word(Stem_Word(Upper_Case(word.Text()))));
      }
    }
  }
  Count_Stories(state);
}

void Index_Words(benchmark::State& state) {
  for (auto _ : state) {
    Empty_The_Pack(state);
    for (const std::string& text : Texts) {
      if (Index_Story_Words(text) != DB_OK) return state.SkipWithError("the pack is full");
    }
  }
  Count_Stories(state);
}

void Store_Whole_Stories(benchmark::State& state) {
  std::vector<Story_Input> inputs;
  // The inputs are made ahead of the loop to keep their making out of the time. inputs[i] belongs
  // to Stories[i].
  for (const Story& story : Stories) inputs.push_back(Input_For(story));
  for (auto _ : state) {
    Empty_The_Pack(state);
    for (size_t i = 0; i < Stories.size(); ++i) {
      if (Offer_Story(Stories[i], inputs[i]) < 0) return state.SkipWithError("a story is refused");
    }
  }
  Count_Stories(state);
}

BENCHMARK(Compress);
BENCHMARK(Expand);
BENCHMARK(Stem_And_Code);
BENCHMARK(Index_Words);
// Goes by the wall clock, since processor time would leave out any wait for the disk.
BENCHMARK(Store_Whole_Stories)->UseRealTime();

void Prepare(const fs::path& dir, const char* story_file) {
  Stories = story_file != nullptr ? Read_Story_File(story_file)
                                  : Generate_Stories(STORIES, {.takes = 0, .links = 0});
  // A story file may hold more or fewer: 2500 stories are cut to 1000, and 400 stay 400.
  Stories.resize(std::min(Stories.size(), STORIES));
  for (const Story& story : Stories) Texts.push_back(Expected_Text(story));
  // Open_Database is given no path, so the installation has to be entered first.
  Installation(dir, {.backup = false}).Enter();
  Open_Database();
}

}  // namespace
}  // namespace karvelon::bench

int main(int argc, char** argv) {
  // Takes the library's own options out of argv, so the count below sees only the directory and
  // the story file.
  benchmark::Initialize(&argc, argv);
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: hot_functions [--benchmark_OPTION...] EMPTY_DIRECTORY [STORY_FILE]\n";
    return 1;
  }
  karvelon::bench::Prepare(argv[1], argc == 3 ? argv[2] : nullptr);
  benchmark::SetDefaultTimeUnit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
}
