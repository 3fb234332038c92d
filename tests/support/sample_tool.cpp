// Makes and checks sample installations, for the demo and the benchmarks. It is not installed.
#include <algorithm>
#include <iostream>
#include <map>

#include "support/checker/check.h"
#include "support/checker/raw_database.h"
#include "support/stories/generator.h"
#include "support/stories/writer.h"

namespace karvelon::test {
namespace {

constexpr const char* USAGE = R"(usage:
  sample make HOME [--packs N] [--stories N] [--per-pack N] [--seed N] [--file STORY_FILE]
      Makes an installation in a new or empty directory, with the databases HOME/main and
      HOME/backup. The stories are generated, or are the first ones of a file.
  sample request DATABASE [CUTOFF_DATE]
      Requests a clean-up of all packs.
  sample check DATABASE
      Prints the number of stories, and ends with 0 only if the database is sound.
)";

using Arguments = std::span<char* const>;

int Make(const fs::path& home, Arguments args) {
  // The defaults also serve as the list of known options; given twice, an option keeps its last
  // value.
  std::map<std::string, std::string> given{
      {"--packs", "4"}, {"--stories", ""}, {"--per-pack", "0"}, {"--seed", "1"}, {"--file", ""}};
  // Stops at an unknown option or one without a value, and what is left over is then reported as a
  // bad option.
  for (; args.size() >= 2 && given.contains(args[0]); args = args.subspan(2)) {
    given[args[0]] = args[1];
  }
  // Text that is no number throws invalid_argument, which main answers with the usage. An empty
  // value would too, so "--stories" is read only when it was given.
  const auto number = [&](const char* name) { return static_cast<u32>(std::stoul(given[name])); };
  if (!args.empty() || number("--packs") < 1 || number("--packs") > MAX_PACKS) {
    throw std::invalid_argument("bad option");
  }
  if (fs::exists(home) && !fs::is_empty(home)) {
    throw std::runtime_error(home.string() + " is not empty");
  }

  // Without "--stories", a file is taken whole and the generator makes 5000.
  const bool counted = !given["--stories"].empty();
  std::vector<Story> stories =
      given["--file"].empty()
          ? Generate_Stories(counted ? number("--stories") : 5000, {.seed = number("--seed")})
          : Read_Story_File(given["--file"]);
  // The minimum keeps resize from padding a short file with blank stories.
  if (counted) stories.resize(std::min<size_t>(stories.size(), number("--stories")));
  const size_t per_pack = number("--per-pack");
  // With 100 per pack, stories 100, 200 and so on start packs. The default 0 fails the test at
  // once, where it would otherwise loop without end. Marking here covers stories from a file as
  // well as generated ones.
  for (size_t i = per_pack; i > 0 && i < stories.size(); i += per_pack) {
    stories[i].starts_pack = true;
  }

  // Nothing is written until here, so a bad number leaves no half-made installation. The temporary
  // lives until Fill returns.
  Fill(Installation(home, {.packs = static_cast<u16>(number("--packs"))}), stories);
  return 0;
}

int Request(const fs::path& database, Arguments args) {
  Put_Status(database, Whole_Ring_Request(database, args.empty() ? 0 : std::stoul(args[0])));
  return 0;
}

int Check_And_Count(const fs::path& database) {
  const std::vector<std::string> findings = Check(database);
  // Findings go to standard error, so standard output carries nothing but the count of a sound
  // database.
  for (const std::string& finding : findings) std::cerr << finding << '\n';
  if (!findings.empty()) return 1;

  const Raw_Database db(database);
  size_t stories = 0;
  for (u16 pack = 0; pack < db.Packs(); ++pack) stories += db.Header(pack).stor;
  std::cout << stories << '\n';
  return 0;
}

int Run_Command(Arguments args) {
  // Each command needs a path after its name. Anything shorter becomes the empty command and is
  // refused, which keeps args[1] and subspan(2) in range.
  const std::string_view command = args.size() < 2 ? "" : args[0];
  if (command == "make") return Make(args[1], args.subspan(2));
  if (command == "request") return Request(args[1], args.subspan(2));
  if (command == "check") return Check_And_Count(args[1]);
  throw std::invalid_argument("bad command");
}

}  // namespace
}  // namespace karvelon::test

// The span leaves out the program's name. The handler for invalid_argument must come first, since
// the general one would catch it too.
int main(int argc, char** argv) {
  try {
    return karvelon::test::Run_Command({argv + 1, argv + argc});
  } catch (const std::invalid_argument&) {
    std::cerr << karvelon::test::USAGE;
  } catch (const std::exception& failure) {
    std::cerr << "sample: " << failure.what() << '\n';
  }
  // Either handler ends here, and 2 stays apart from the 1 of an unsound database.
  return 2;
}
