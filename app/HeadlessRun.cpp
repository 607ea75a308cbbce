#include "app/HeadlessRun.h"

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "app/Content.h"
#include "app/SdkBoot.h"
#include "engine/Application.h"
#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace brio::app {
namespace {

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

}  // namespace

std::string Usage() {
  return "usage: brio [options]\n"
         "  --frames N        run N frames (default: 600)\n"
         "  --seconds S       run until S seconds of game time have passed\n"
         "  --step DT         fixed frame step in seconds (default 1/60)\n"
         "  --data DIR        folder for saved data; a second run continues from it (default ./brio-data)\n"
         "  --readonly DIR    read-only data folder (default: content/readonly beside the program)\n"
         "  --log-level L     log, warning, error or none (default log)\n"
         "  --seed N          seed of the random generators\n"
         "  --travel N        once the level is ready, travel to level N (the next run starts there)\n"
         "  --liveops URL     fetch the SDK's experiments from this live-ops server (default: offline)\n"
         "  --help            this text\n";
}

std::optional<std::string> ParseArguments(const std::vector<std::string>& args, RunOptions& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) -> bool {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    double d = 0;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, d) || d < 0) return "--frames needs a number of frames";
      out.frames = static_cast<long>(d);
    } else if (a == "--seconds") {
      if (!value(v) || !ParseNumber(v, d) || d < 0) return "--seconds needs a number of seconds";
      out.seconds = d;
    } else if (a == "--step") {
      if (!value(v) || !ParseNumber(v, d) || !(d > 0)) return "--step needs a positive number of seconds";
      out.step = d;
    } else if (a == "--data") {
      if (!value(v) || v.empty()) return "--data needs a folder";
      out.dataFolder = v;
    } else if (a == "--readonly") {
      if (!value(v) || v.empty()) return "--readonly needs a folder";
      out.readOnlyFolder = v;
    } else if (a == "--seed") {
      if (!value(v) || !ParseNumber(v, d)) return "--seed needs a number";
      out.seed = static_cast<std::uint64_t>(d);
    } else if (a == "--travel") {
      if (!value(v) || !ParseNumber(v, d) || !(d >= -1e9 && d <= 1e9) || d != std::floor(d))
        return "--travel needs a level index";
      out.travel = static_cast<int>(d);
    } else if (a == "--liveops") {
      if (!value(v)) return "--liveops needs a server address";
      if (auto error = CheckLiveOpsHost(v)) return *error;
      out.liveops = v;
    } else if (a == "--log-level") {
      if (!value(v)) return "--log-level needs log, warning, error or none";
      if (v == "log") out.logLevel = engine::LogType::Log;
      else if (v == "warning") out.logLevel = engine::LogType::Warning;
      else if (v == "error") out.logLevel = engine::LogType::Error;
      else if (v == "none") out.logNone = true;
      else return "unknown log level: " + v;
    } else {
      return "unknown argument: " + a;
    }
  }
  return std::nullopt;
}

int Run(const RunOptions& options, std::ostream& out) {
  namespace fs = std::filesystem;
  auto& facts = engine::Application::MutableFacts();
  std::error_code ec;
  fs::create_directories(options.dataFolder, ec);
  if (ec) {
    out << "cannot create the data folder " << options.dataFolder << ": " << ec.message() << "\n";
    return 1;
  }
  const fs::path data = fs::absolute(options.dataFolder);
  facts.dataFolder = data / "data";
  facts.persistentDataFolder = data / "persistent";
  facts.cacheFolder = data / "cache";
  facts.readOnlyDataFolder = options.readOnlyFolder.empty() ? ProgramFolder() / "content" / "readonly"
                                                            : fs::absolute(options.readOnlyFolder);
  for (auto* p : {&facts.dataFolder, &facts.persistentDataFolder, &facts.cacheFolder})
    fs::create_directories(*p, ec);

  engine::Console::SetEcho(!options.logNone, options.logLevel);
  engine::WorldOptions wo;
  wo.seed = options.seed;
  engine::World world(wo);

  RunReport report;
  report.travelTo = options.travel;
  out << "brio: headless run, data in " << data.string() << "\n";
  PrepareSdk();  // the SDK's classes, before the game's boot starts its configuration
  Boot(world, report, out);
  StartSdk(world, options.liveops, out);  // the SDK's two start-up phases

  const long maxFrames = options.frames ? *options.frames : (options.seconds ? -1 : 600);
  long frames = 0;
  while (!world.HasQuit()) {
    if (maxFrames >= 0 && frames >= maxFrames) break;
    if (maxFrames < 0 && engine::Time::GameTimeAsDouble() >= *options.seconds) break;
    world.Frame(options.step);
    ++frames;
    Observe(world, report, out);
  }

  const auto& clock = world.GetClock();
  std::ostringstream summary;
  summary << std::fixed << std::setprecision(3);
  summary << "frames: " << clock.frame << ", game time: " << clock.game << " s, real time: " << clock.real
          << " s, time scale: " << clock.timeScale << "\n";
  Summarise(world, report, summary);
  world.Quit();
  out << summary.str();
  out << "warnings: " << engine::Console::Count(engine::LogType::Warning)
      << ", errors: " << engine::Console::Count(engine::LogType::Error) +
                             engine::Console::Count(engine::LogType::Exception)
      << "\n";
  return 0;
}

}  // namespace brio::app
