/*
 * Turns command-line arguments into a RunOptions, drives one world frame by frame without a screen
 * and prints what happened. Main parses the arguments first, answers help, version and bad input
 * by itself, and otherwise hands over to Run. Run sets the data folders and the console echo,
 * builds the world, boots the game and the SDK in a fixed order, then loops until a frame count, a
 * game time or a quit ends it. The parse helpers report bad values by throwing, and ParseArguments
 * turns that into a returned message. The small memory and object-count helpers feed both the
 * periodic stats lines and the final summary.
 */
#include "app/HeadlessRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/AdsDemo.h"
#include "app/CameraDemo.h"
#include "app/Content.h"
#include "app/RepeatLimit.h"
#include "app/SdkBoot.h"
#include "engine/Application.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace brio::app {
namespace {

constexpr double kMaxSeconds = 1e6;  // of game time
constexpr double kMaxStep = 60.0;    // seconds of real time per frame

// The default run: long enough for the player's whole route with its errands
// and the first interstitial.
constexpr long kDefaultFrames = 1500;
constexpr long kEarlyFrame = 600;  // the memory's "early" reading

// The process's resident memory now, in MiB (0 where /proc cannot tell).
double ResidentMiB() {
  // The second number in statm is the resident set, counted in pages; the first is read only to
  // get past it.
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    // A partial read may already have stored something, so the result goes back to 0, the "cannot
    // tell" value.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // Pages times page size gives bytes: 25600 pages of 4096 bytes come out as 100.0 MiB.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakMiB() {
  // Linux gives ru_maxrss in KiB, so a single division by 1024 yields MiB. On failure the result
  // is 0, which Run covers by taking the larger of this and its own end reading.
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<double>(usage.ru_maxrss) / 1024.0 : 0.0;
}

// Throws a CLI11 parse error, which ParseArguments catches and returns as text. Being noreturn, it
// lets the callers use their value after the check without an else branch.
[[noreturn]] void Refuse(const std::string& option, const std::string& why) { throw CLI::ValidationError(option, why); }

// A whole decimal number in [min, max]: no fraction, exponent, sign of an
// unsigned, or base prefix.
template <class T>
T ParseWhole(const std::string& option, const std::string& text, T min, T max, const char* what) {
  T v{};
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // from_chars stops at the first character it cannot use, so p != end catches trailing text:
  // "12x" stops at the x and "1.5" at the point. An unsigned T rejects "-5" outright as an invalid
  // argument.
  if (text.empty() || ec == std::errc::invalid_argument || p != end)
    Refuse(option, "needs " + std::string(what) + ", not \"" + text + "\"");
  // A number too big for T still has all its digits consumed, so it passes the check above and is
  // refused here with the allowed range in the message. In that case v was left at 0, so the error
  // code must be tested as well as the limits.
  if (ec == std::errc::result_out_of_range || v < min || v > max)
    Refuse(option, std::string(what) + " from " + std::to_string(min) + " to " + std::to_string(max) + ", not " + text);
  return v;
}

// A finite decimal number in [min, max] (above min when `aboveMin`).
double ParseReal(const std::string& option, const std::string& text, double min, double max, bool aboveMin,
                 const char* what) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec == std::errc::invalid_argument || p != end)
    Refuse(option, "needs " + std::string(what) + ", not \"" + text + "\"");
  // Built ahead of the check, as a stream prints limits such as 1e+06 more briefly than
  // std::to_string would.
  std::ostringstream range;
  range << what << (aboveMin ? " above " : " from ") << min << " to " << max << ", not " << text;
  // from_chars also accepts "inf" and "nan". The isfinite test is what stops nan, because each
  // comparison with it is false and it would pass both limits.
  if (ec == std::errc::result_out_of_range || !std::isfinite(v) || v < min || (aboveMin && v == min) || v > max)
    Refuse(option, range.str());
  return v;
}

std::string NonEmpty(const std::string& option, const std::string& text, const char* what) {
  if (text.empty()) Refuse(option, "needs " + std::string(what));
  return text;
}

// One definition of the options, for parsing and for the help text.
void DefineOptions(CLI::App& app, RunOptions& o) {
  // The callbacks below keep a reference to o and run during the parse, so o must live at least
  // until app.parse has returned.
  app.set_help_flag("-h,--help", "this text");
  app.set_version_flag("--version", VersionText(), "the program's version");
  app.add_option_function<std::string>(
         "--frames",
         [&o](const std::string& v) {
           // The lower limit of 0 matters beyond plain sense: Run uses -1 as its mark for "no
           // frame limit".
           o.frames = ParseWhole<long>("--frames", v, 0, kMaxFrames, "a whole number of frames");
         },
         "run N frames (default: 1500)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--seconds",
         [&o](const std::string& v) {
           o.seconds = ParseReal("--seconds", v, 0, kMaxSeconds, false, "a number of seconds");
         },
         "run until S seconds of game time have passed")
      ->type_name("S");
  app.add_option_function<std::string>(
         "--step",
         [&o](const std::string& v) { o.step = ParseReal("--step", v, 0, kMaxStep, true, "a number of seconds"); },
         "fixed frame step in seconds (default 1/60)")
      ->type_name("DT");
  app.add_option_function<std::string>(
         "--data", [&o](const std::string& v) { o.dataFolder = NonEmpty("--data", v, "a folder"); },
         "folder for saved data; a second run continues from it (default ./brio-data)")
      ->type_name("DIR");
  app.add_option_function<std::string>(
         "--readonly", [&o](const std::string& v) { o.readOnlyFolder = NonEmpty("--readonly", v, "a folder"); },
         "read-only data folder (default: content/readonly beside the program)")
      ->type_name("DIR");
  app.add_option_function<std::string>(
         "--log-level",
         [&o](const std::string& v) {
           if (v == "log") {
             o.logLevel = engine::LogType::Log;
           } else if (v == "warning") {
             o.logLevel = engine::LogType::Warning;
           } else if (v == "error") {
             o.logLevel = engine::LogType::Error;
           } else if (v == "none") {
             // logLevel keeps its earlier value here; Run switches the echo off by logNone alone.
             o.logNone = true;
           } else {
             Refuse("--log-level", "needs log, warning, error or none, not \"" + v + "\"");
           }
         },
         "log, warning, error or none (default log)")
      ->type_name("L");
  app.add_option_function<std::string>(
         "--seed",
         [&o](const std::string& v) {
           o.seed =
               ParseWhole<std::uint64_t>("--seed", v, 0, std::numeric_limits<std::uint64_t>::max(), "a whole number");
           // Kept apart from the value, since giving the default seed explicitly must also fix the
           // ids, which a run without --seed leaves fresh.
           o.seedGiven = true;
         },
         "seed of the random generators (default 12345) and of the ids (default: fresh ones)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--travel",
         [&o](const std::string& v) {
           o.travel = ParseWhole<int>("--travel", v, -1'000'000'000, 1'000'000'000, "a level index");
         },
         "once the level is ready, travel to level N (the next run starts there)")
      ->type_name("N");
  app.add_option_function<std::string>(
         "--liveops",
         [&o](const std::string& v) {
           // The address is stored only when the check returns no message, so a refused one never
           // reaches the options.
           if (auto error = CheckLiveOpsHost(v)) throw CLI::ValidationError(*error);
           o.liveops = v;
         },
         "fetch the SDK's experiments from this live-ops server (default: offline)")
      ->type_name("URL");
  app.add_option_function<std::string>(
         "--stats-every",
         [&o](const std::string& v) {
           o.statsEvery = ParseReal("--stats-every", v, 0, kMaxSeconds, true, "a number of seconds");
         },
         "every S seconds of game time, print the live objects, the most numerous of them and the resident memory")
      ->type_name("S");
  app.add_flag_callback(
      "--dummy-ads", [&o] { o.dummyAds = true; },
      "force the dummy ad providers on the device and show an interstitial and a rewarded video on their test "
      "screens (default: the mediation providers over the mediation SDK's scripted stand-in)");
}

}  // namespace

std::vector<std::pair<std::string, std::size_t>> MostNumerousObjects(std::size_t most) {
  std::unordered_map<std::string, std::size_t> counts;
  // Objects are grouped by name alone, so different objects sharing a name add up to one entry.
  for (engine::Object* o : engine::World::Get().AllObjects(true)) ++counts[o->Name()];
  std::vector<std::pair<std::string, std::size_t>> sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    // Highest count first, then by name. The map's order is unspecified, so without the second key
    // equal counts could change places between lines: Cup 9, Coin 5, Chair 5 is always listed as
    // Cup, Chair, Coin.
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (sorted.size() > most) sorted.resize(most);
  return sorted;
}

std::string StatsLine(const RunStats& stats, const std::vector<std::pair<std::string, std::size_t>>& topNames) {
  std::ostringstream s;
  // With one counted name the line reads like "stats: game time 10.0 s, frame 600, live objects
  // 42, resident 100.0 MiB; most: Coin 5". The counters and the names are left out when empty.
  s << std::fixed << std::setprecision(1) << "stats: game time " << stats.gameSeconds << " s, frame " << stats.frame
    << ", live objects " << stats.liveObjects << ", resident " << stats.residentMiB << " MiB";
  if (!stats.counters.empty()) s << ", " << stats.counters;
  if (!topNames.empty()) {
    s << "; most:";
    for (const auto& [name, count] : topNames) s << " " << name << " " << count;
  }
  s << "\n";
  return s.str();
}

std::string VersionText() { return "brio " + engine::Application::Version() + " (headless)"; }

std::string Usage() {
  // Only gives the callbacks something to bind to; nothing is parsed here.
  RunOptions ignored;
  CLI::App app(
      "The game's headless main job: boots the engine with the game's content, runs frames at a fixed step "
      "and reports what happened.",
      "brio");
  DefineOptions(app, ignored);
  return app.help();
}

std::optional<std::string> ParseArguments(const std::vector<std::string>& args, RunOptions& out) {
  CLI::App app("", "brio");
  DefineOptions(app, out);
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // Help and version requests arrive as exceptions too, and both derive from CLI::ParseError.
    // Their handlers must stay ahead of the general one, or --help would be reported as an error.
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out.help = true;
    return std::nullopt;
  } catch (const CLI::CallForVersion&) {
    out.version = true;
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    return std::string(e.what());
  }
  // Checked after the whole parse, because the two options may come in either order.
  if (out.frames && out.seconds) return std::string("--frames and --seconds exclude each other");
  // A run in seconds takes at least seconds / step frames (more while the game runs slower).
  if (out.seconds && *out.seconds / out.step > static_cast<double>(kMaxFrames)) {
    std::ostringstream s;
    s << "--seconds " << *out.seconds << " at --step " << out.step << " needs more than " << kMaxFrames << " frames";
    return s.str();
  }
  return std::nullopt;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  RunOptions options;
  // Exit codes: 2 for bad arguments, 0 for help and version, otherwise what Run returns, which is
  // 1 when a data folder cannot be created.
  if (auto error = ParseArguments(args, options)) {
    err << "brio: " << *error << "\nRun with --help for the options.\n";
    return 2;
  }
  if (options.help) {
    out << Usage();
    return 0;
  }
  if (options.version) {
    out << VersionText() << "\n";
    return 0;
  }
  return Run(options, out, err);
}

int Run(const RunOptions& options, std::ostream& out) { return Run(options, out, std::cerr); }

int Run(const RunOptions& options, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  auto& facts = engine::Application::MutableFacts();
  std::error_code ec;
  // The error_code form does not throw, and a folder that already exists is no error, so a second
  // run can continue in the same one.
  fs::create_directories(options.dataFolder, ec);
  if (ec) {
    err << "brio: cannot create the data folder " << options.dataFolder << ": " << ec.message() << "\n";
    return 1;
  }
  const fs::path data = fs::absolute(options.dataFolder);
  facts.dataFolder = data / "data";
  facts.persistentDataFolder = data / "persistent";
  facts.cacheFolder = data / "cache";
  // Unlike the three folders below, this one is only named and not created.
  facts.readOnlyDataFolder =
      options.readOnlyFolder.empty() ? ProgramFolder() / "content" / "readonly" : fs::absolute(options.readOnlyFolder);
  for (auto* p : {&facts.dataFolder, &facts.persistentDataFolder, &facts.cacheFolder}) {
    fs::create_directories(*p, ec);
    if (ec) {
      err << "brio: cannot create the data folder " << *p << ": " << ec.message() << "\n";
      return 1;
    }
  }

  engine::Console::SetEcho(!options.logNone, options.logLevel);
  engine::WorldOptions wo;
  wo.seed = options.seed;
  // Without --seed the generators still start from the default seed, but idSeed stays unset so
  // that ids are fresh in each run.
  if (options.seedGiven) wo.idSeed = options.seed;
  // Before the world, so that whatever the world prints while it goes still has its stream.
  RepeatLimit limit(out);
  std::ostream report_out(&limit);
  engine::World world(wo);

  RunReport report;
  report.travelTo = options.travel;
  // An explicit frame count wins, then -1 for a run in seconds, whose last frame is not known
  // beforehand, then the default. The loop's maxFrames follows the same rule and must stay in step
  // with it.
  report.lastFrame = options.frames ? *options.frames : (options.seconds ? -1 : kDefaultFrames);
  out << "brio: headless run, data in " << data.string() << "\n";
  ResetCameraDemo();
  ConfigureAdsDemo(options.dummyAds);  // the dummy providers and their patch, before the SDK's classes
  PrepareSdk();  // the SDK's classes, before the game's boot starts its configuration
  Boot(world, report, report_out);
  StartSdk(world, options.liveops, report_out);  // the SDK's two start-up phases

  const long maxFrames = options.frames ? *options.frames : (options.seconds ? -1 : kDefaultFrames);
  long frames = 0;
  // Memory over the run: after the boot, early on and at the end, so that a long run shows whether it stays flat.
  const double bootMiB = ResidentMiB();
  double earlyMiB = -1;
  std::size_t peakObjects = world.ObjectCount();
  // -1 means no stats lines; the loop tests for it.
  double nextStats = options.statsEvery ? *options.statsEvery : -1;
  constexpr std::size_t kStatsNames = 5;
  // A run in seconds stops at the cap too: a paused game never reaches its time.
  while (!world.HasQuit() && frames < kMaxFrames) {
    if (maxFrames >= 0 && frames >= maxFrames) break;
    // maxFrames is negative only when --seconds was given, which makes the dereference valid. Game
    // time is compared rather than frames times step, as the two part when the game runs slower or
    // pauses.
    if (maxFrames < 0 && engine::Time::GameTimeAsDouble() >= *options.seconds) break;
    world.Frame(options.step);
    ++frames;
    Observe(world, report, report_out);
    // Hit at most once; a shorter run keeps -1 and its summary leaves the early reading out.
    if (frames == kEarlyFrame) earlyMiB = ResidentMiB();
    peakObjects = std::max(peakObjects, world.ObjectCount());
    // After a long frame the due time skips ahead: with S = 10 and a frame ending at 35 s, one
    // line is printed and the next is due at 40 s.
    if (nextStats >= 0 && engine::Time::GameTimeAsDouble() >= nextStats) {
      const RunStats now{engine::Time::GameTimeAsDouble(), frames, world.ObjectCount(), ResidentMiB(), VenueCounters()};
      // Past the report's repeat limit: a day of game time prints hundreds of them.
      report_out.flush();
      out << StatsLine(now, MostNumerousObjects(kStatsNames));
      // One line per interval however long the frame was.
      while (nextStats <= now.gameSeconds) nextStats += *options.statsEvery;
    }
  }
  // Read before the summary is made and the world quits, so neither changes the end figures.
  const double endMiB = ResidentMiB();
  const std::size_t endObjects = world.ObjectCount();

  const auto& clock = world.GetClock();
  // Collected in a string while the world is still running, but printed after Quit, so that
  // anything reported during shutdown comes before it.
  std::ostringstream summary;
  summary << std::fixed << std::setprecision(3);
  summary << "frames: " << clock.frame << ", game time: " << clock.game << " s, real time: " << clock.real
          << " s, time scale: " << clock.timeScale << "\n";
  Summarise(world, report, summary);
  SummariseSdk(summary);
  summary << std::setprecision(1) << "memory: resident " << bootMiB << " MiB after the boot, ";
  if (earlyMiB >= 0) summary << earlyMiB << " MiB at frame " << kEarlyFrame << ", ";
  summary << endMiB << " MiB at the end (peak " << std::max(PeakMiB(), endMiB) << " MiB)\n";
  summary << "live objects: " << endObjects << " at the end (peak " << peakObjects << ")\n";
  world.Quit();
  report_out.flush();
  out << summary.str();
  // Counted after Quit, so messages logged during shutdown are included; exceptions count as
  // errors. The exit code below stays 0 whatever these numbers are.
  out << "warnings: " << engine::Console::Count(engine::LogType::Warning) << ", errors: "
      << engine::Console::Count(engine::LogType::Error) + engine::Console::Count(engine::LogType::Exception) << "\n";
  return 0;
}

}  // namespace brio::app
