#pragma once
// The headless main job: boots the engine with the game's content, runs a
// number of frames at a fixed step, and reports what happened.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Console.h"

namespace brio::app {

// Longest run, in frames, whether given as frames or as seconds over the step.
inline constexpr long kMaxFrames = 10'000'000;

struct RunOptions {
  std::optional<long> frames;      // run length in frames
  std::optional<double> seconds;   // or in seconds of game time
  double step = 1.0 / 60.0;        // fixed frame step, seconds of real time
  std::filesystem::path dataFolder = "brio-data";  // persistent, cache and data folders
  std::filesystem::path readOnlyFolder;            // empty: "content/readonly" beside the program
  engine::LogType logLevel = engine::LogType::Log;
  bool logNone = false;
  std::uint64_t seed = 12345;
  bool seedGiven = false;  // ids are seeded only by an explicit --seed
  std::optional<int> travel;  // level to travel to once the first level is ready
  std::optional<std::string> liveops;  // live-ops server of the SDK's experiments
  bool dummyAds = false;  // force the dummy ad providers and show them
  std::optional<double> statsEvery;  // seconds of game time between two "stats:" lines
  bool help = false;
  bool version = false;
};

// The live objects and the process's memory at one moment of a run.
struct RunStats {
  double gameSeconds = 0;
  long frame = 0;
  std::size_t liveObjects = 0;
  double residentMiB = 0;
  std::string counters;  // the venues' counters, appended as they are
};
// The run's "stats:" line: time, live objects, memory, the counters, and the
// most numerous object names with their counts.
std::string StatsLine(const RunStats& stats, const std::vector<std::pair<std::string, std::size_t>>& topNames);
// The `most` most numerous names among the world's live objects, most first
// (ties by name).
std::vector<std::pair<std::string, std::size_t>> MostNumerousObjects(std::size_t most);

// Parses the command line (`--name value` or `--name=value`); returns an error
// text for a bad argument. --help and --version only set their flags.
std::optional<std::string> ParseArguments(const std::vector<std::string>& args, RunOptions& out);
std::string Usage();
std::string VersionText();

// The whole program: exit 0 for a run or --help/--version, 2 for a usage error
// (on `err`, at once), 1 when the run could not be made.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs the job; returns the process exit code. Failures go to `err`.
int Run(const RunOptions& options, std::ostream& out, std::ostream& err);
int Run(const RunOptions& options, std::ostream& out);

}  // namespace brio::app
