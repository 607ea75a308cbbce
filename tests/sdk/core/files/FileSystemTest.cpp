/*
 * Checks that text written through the file system lands in the right folder, comes back as
 * expected, and that failures arrive as typed errors. A file is mostly named by a relative path
 * and a target directory; the tests turn the same pair into a real path to look at the disk
 * themselves. The fixture refreshes the application facts after the engine is set up, because
 * reading depends on the platform they name, and a test that changes the platform has to refresh
 * them again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/Application.h"
#include "engine/Console.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/files/FileSystem.h"
#include "sdk/core/foundation/Logger.h"
#include "tests/sdk/core/TestSupport.h"
#include "tests/support/EngineTest.h"

using namespace Zephyr::Sdk::Foundation;
namespace fs = std::filesystem;

namespace {

class FileSystemTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ApplicationInfo::Refresh();
  }
  // Reads the bytes without the class under test, in binary mode so that line ends stay as they
  // are. A missing file gives an empty string.
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  template <class T>
  T Await(const engine::Task<T>& task) {
    return brio::testing::Await(World(), task);
  }
  DefaultFileSystem files_{Zephyr::Sdk::Logging::LoggerFactory::Create("Zephyr.Sdk.Foundation.DefaultFileSystem")};
};

// Persistent and Cache put a folder of their own below the engine's, StreamingAssets uses the
// engine's folder directly, and None returns the path unchanged.
TEST_F(FileSystemTest, TargetRoots) {
  const auto& facts = engine::Application::Facts();
  EXPECT_EQ(TargetDirectory::Persistent.ToPath("a/b.json"), facts.persistentDataFolder / "Zephyr" / "a/b.json");
  EXPECT_EQ(TargetDirectory::Cache.ToPath({"x", "y.txt"}), facts.cacheFolder / "Zephyr" / "x" / "y.txt");
  EXPECT_EQ(TargetDirectory::StreamingAssets.ToPath("Zephyr/Configuration/Catalog.json"),
            facts.readOnlyDataFolder / "Zephyr/Configuration/Catalog.json");
  EXPECT_EQ(TargetDirectory::None.ToPath("/abs/file"), fs::path("/abs/file"));
}

// Nothing here makes the forkline folder, so the write has to. The second write must replace the
// text, not append to it, in both modes.
TEST_F(FileSystemTest, TwoStepSaveReplacesTheFileAndLeavesNoTemporary) {
  for (bool twoStep : {true, false}) {
    files_.WriteTextFile("forkline/cache.json", TargetDirectory::Persistent, "old", twoStep);
    files_.WriteTextFile("forkline/cache.json", TargetDirectory::Persistent, "new", twoStep);
    fs::path path = TargetDirectory::Persistent.ToPath("forkline/cache.json");
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    EXPECT_EQ(files_.ReadTextFile("forkline/cache.json", TargetDirectory::Persistent), "new");
  }
}

TEST_F(FileSystemTest, FailedTwoStepSaveKeepsTheOldFile) {
  files_.WriteTextFile("state.json", TargetDirectory::Persistent, "kept", true);
  fs::path path = TargetDirectory::Persistent.ToPath("state.json");
  // A folder that is not empty takes the temporary file's name, so the first step fails while the
  // target is still untouched.
  fs::create_directories(path.string() + ".tmp/blocker");  // the temporary file cannot be written
  try {
    files_.WriteTextFile("state.json", TargetDirectory::Persistent, "lost", true);
    // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
    FAIL() << "no failure";
  } catch (const FileOperationException& e) {
    EXPECT_EQ(e.FilePath(), path.string());
    // rfind from position 0 tests for a prefix. The reason that follows is left open.
    EXPECT_EQ(std::string(e.what()).rfind("File operation at " + path.string() + " failed. Error: Other. Reason: ", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(Slurp(path), "kept");
}

TEST_F(FileSystemTest, WriteFailuresAreClassified) {
  files_.WriteTextFile("plain", TargetDirectory::Persistent, "x", false);
  try {
    // The path needs a folder where a file already stands, and this counts as FileNotFound.
    files_.WriteTextFile("plain/child.txt", TargetDirectory::Persistent, "y", false);  // a file is in the way
    FAIL() << "no failure";
  } catch (const FileOperationException& e) {
    EXPECT_EQ(e.Error(), FileOperationError::FileNotFound);
  }
  // Writing to the read-only target is a wrong call and not a failed file operation, hence the
  // other exception type.
  try {
    files_.WriteTextFile("x.json", TargetDirectory::StreamingAssets, "y", true);
    FAIL() << "no failure";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "Cannot write to StreamingAssets directory outside of Editor!");
  }
}

// The fixture's platform is Android, where this folder is read line by line: \r\n becomes \n and
// the last line gains one too. The line list gets no empty extra entry from that. On the Linux
// player the same file comes back byte for byte.
TEST_F(FileSystemTest, ReadOnlyFolderTextEndsEveryLineOnAndroid) {
  fs::path file = engine::Application::Facts().readOnlyDataFolder / "data.txt";
  { std::ofstream(file) << "one\r\ntwo"; }
  EXPECT_EQ(files_.ReadTextFile("data.txt", TargetDirectory::StreamingAssets), "one\ntwo\n");
  EXPECT_EQ(files_.ReadTextFileLines("data.txt", TargetDirectory::StreamingAssets),
            (std::vector<std::string>{"one", "two"}));
  engine::Application::MutableFacts().platform = engine::RuntimePlatform::LinuxPlayer;
  ApplicationInfo::Refresh();
  EXPECT_EQ(files_.ReadTextFile("data.txt", TargetDirectory::StreamingAssets), "one\r\ntwo");
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Log, "Reading text file from " + file.string() + "."));
}

TEST_F(FileSystemTest, AsyncReadsAndWrites) {
  // The Try variant answers a missing file with an empty optional instead of an exception.
  EXPECT_EQ(Await(files_.TryReadTextFileAsync("missing.json", TargetDirectory::Persistent)), std::nullopt);
  auto write = files_.WriteTextFileAsync("a/async.json", TargetDirectory::Cache, "{}", true);
  Await(write);
  EXPECT_EQ(Await(files_.TryReadTextFileAsync("a/async.json", TargetDirectory::Cache)), std::optional<std::string>("{}"));
  EXPECT_TRUE(files_.FileExists(TargetDirectory::Cache.ToPath("a/async.json")));
  files_.DeleteFile("a/async.json", TargetDirectory::Cache);
  EXPECT_FALSE(files_.FileExists("a/async.json", TargetDirectory::Cache));
}

TEST_F(FileSystemTest, EnumeratesByPattern) {
  for (const char* p : {"e/a.json", "e/b.txt", "e/sub/c.json"}) files_.WriteTextFile(p, TargetDirectory::Cache, "x", false);
  // Sorted because the order in which a folder is listed is not fixed; cut to the file name
  // because the full path differs by run.
  auto names = [](std::vector<std::string> v) {
    std::vector<std::string> out;
    for (auto& s : v) out.push_back(fs::path(s).filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(names(files_.EnumerateFiles("e", TargetDirectory::Cache, {"*.json", false})), std::vector<std::string>{"a.json"});
  EXPECT_EQ(names(files_.EnumerateFiles("e", TargetDirectory::Cache, {"*.json", true})),
            (std::vector<std::string>{"a.json", "c.json"}));
  EXPECT_EQ(names(files_.EnumerateFiles("e", TargetDirectory::Cache, {"?.*", false})),
            (std::vector<std::string>{"a.json", "b.txt"}));
}

}  // namespace
