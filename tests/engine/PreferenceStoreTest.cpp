/*
 * Checks a typed key-value store by driving it through its public calls and then looking at what
 * reached the disk and the console. Values are set, saved explicitly or by timed ticks, and
 * usually read back through a second store opened on the same folder. File tests share a fixture
 * that gives each test its own temporary folder, while the log is shared by the process, so tests
 * clear it before they count entries. Autosaves finish in the background, so a test waits for them
 * before it reads the save count or the file. The later tests cover damaged files, killed
 * processes, concurrent callers and the static facade.
 */
#include "engine/PreferenceStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <limits>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Console.h"
#include "engine/Prefs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Type = PreferenceStore::Type;
using RestartMode = PreferenceStore::RestartMode;

// Binary mode keeps the bytes as they are, so results can be compared exactly. A file that can't
// be opened gives an empty string, not an error, so tests that care whether it exists check that
// separately.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. The length comes from the view, so embedded NUL bytes are written too,
// and the stream closes on return, so a store opened next sees the complete text.
void WriteFile(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Gives each test an empty folder and an empty log. Without the clear, entries logged by an
// earlier test in the same process would upset the tests that expect an exact number of them.
class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
    // mkdtemp replaces the X characters inside the buffer it is given, so the string must be
    // writable and folder_ can be set only after the call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    folder_ = templ;
    Console::Clear();
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports failure without throwing, so a cleanup problem doesn't fail
    // a test that passed.
    fs::remove_all(folder_, ec);
  }
  fs::path File() const { return folder_ / PreferenceStore::kFileName; }
  fs::path Backup() const { return fs::path(File().string() + ".bak"); }

  fs::path folder_;
};

// Each default differs from the stored value, so a wrong conversion can't pass unnoticed: reading
// the int -7 as a float must give 9, not -7.
TEST(PreferenceStore, TypedValuesAndWrongTypeGivesDefault) {
  auto s = PreferenceStore::InMemory();
  s->SetInt("i", -7);
  s->SetFloat("f", 2.5f);
  s->SetString("s", "text");

  EXPECT_EQ(s->GetInt("i", 1), -7);
  EXPECT_EQ(s->GetFloat("f", 1.f), 2.5f);
  EXPECT_EQ(s->GetString("s", "d"), "text");
  // Another type, or no key: the caller's default, never a conversion.
  EXPECT_EQ(s->GetFloat("i", 9.f), 9.f);
  EXPECT_EQ(s->GetString("i", "d"), "d");
  EXPECT_EQ(s->GetInt("f", 3), 3);
  EXPECT_EQ(s->GetInt("s", 4), 4);
  EXPECT_EQ(s->GetInt("missing", 5), 5);
  EXPECT_FALSE(s->HasKey("missing"));

  s->SetString("i", "now text");  // a set replaces the type
  EXPECT_EQ(s->TypeOf("i"), Type::String);
  EXPECT_EQ(s->GetInt("i", 6), 6);
  EXPECT_EQ(s->GetString("i"), "now text");

  s->DeleteKey("i");
  EXPECT_FALSE(s->HasKey("i"));
  EXPECT_TRUE(s->HasKey("f"));
  s->DeleteAll();
  EXPECT_TRUE(s->Snapshot().empty());
}

// The dirty flag follows stored content, not calls. Each step saves first to clear the flag, then
// makes one change, so the flag shows the effect of that change alone.
TEST(PreferenceStore, DirtyOnlyOnRealChange) {
  auto s = PreferenceStore::InMemory();
  s->SetInt("a", 1);
  ASSERT_TRUE(s->Save());
  s->SetInt("a", 1);
  s->DeleteKey("nothing");
  EXPECT_FALSE(s->IsDirty());
  s->SetFloat("a", 1.f);  // same number, other type
  EXPECT_TRUE(s->IsDirty());
  ASSERT_TRUE(s->Save());
  s->SetFloat("a", 1.f);
  EXPECT_FALSE(s->IsDirty());
  s->SetFloat("z", 0.f);
  ASSERT_TRUE(s->Save());
  s->SetFloat("z", -0.f);  // equal as numbers, not as stored bits
  EXPECT_TRUE(s->IsDirty());
}

// Values are compared as bit patterns because float comparison can't do it: a NaN is unequal to
// itself, and +0 equals -0.
TEST_F(PrefsFileTest, FloatsSurviveBitExactly) {
  const std::uint32_t bits[] = {
      0x00000000u, 0x80000000u,  // +0, -0
      0x3f8ccccdu,               // 1.1f
      0x00000001u,               // smallest denormal
      0x7f7fffffu, 0xff7fffffu,  // largest finite, both signs
      0x7f800000u, 0xff800000u,  // infinities
      0x7fc00000u, 0xffc00001u, 0x7fc12345u,  // quiet NaNs with sign and payload
  };
  {
    // The inner scope ends the writing store before the second one opens, so the values below can
    // come only from the file.
    PreferenceStore s(folder_);
    for (std::size_t i = 0; i < std::size(bits); ++i) s.SetFloat("f" + std::to_string(i), std::bit_cast<float>(bits[i]));
    ASSERT_TRUE(s.Save());
  }
  PreferenceStore s(folder_);
  for (std::size_t i = 0; i < std::size(bits); ++i) {
    // 42 is not among the stored values, so a key lost on the way shows up as a mismatch.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(s.GetFloat("f" + std::to_string(i), 42.f)), bits[i]) << i;
  }
  EXPECT_EQ(Console::Entries().size(), 0u);
}

TEST_F(PrefsFileTest, AnyUtf8KeysAndStringsSurvive) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL characters inside the strings; a plain literal converted to
  // std::string would stop at the first one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "empty key"},
      {"ключ", "значение"},
      {"🔑 key", "😀 \"quoted\" \\ back\nnew line\ttab"},
      {"nul\0inside"s, "value\0with nul"s},
      {"node_1a2b", ""},
      {"{\"json\": [1]}", "{\"OfferGuids\":[\"a\",\"b\"]}"},
  };
  {
    PreferenceStore s(folder_);
    for (const auto& [k, v] : cases) s.SetString(k, v);
    ASSERT_TRUE(s.Save());
  }
  PreferenceStore s(folder_);
  EXPECT_EQ(s.Snapshot().size(), cases.size());
  // The default tells a stored empty string from a lost key: "node_1a2b" must return an empty
  // string, not "missing".
  for (const auto& [k, v] : cases) EXPECT_EQ(s.GetString(k, "missing"), v) << k;
  EXPECT_EQ(Console::Entries().size(), 0u);
}

TEST(PreferenceStore, InvalidUtf8IsRefusedWithAnError) {
  auto s = PreferenceStore::InMemory();
  Console::Clear();
  // The first two are a byte that can't occur in UTF-8 and a two-byte sequence cut off after its
  // first byte.
  const std::string bad[] = {"\xff", "a\xc3", "\xc0\xaf" /* overlong */, "\xed\xa0\x80" /* surrogate */};
  for (const auto& b : bad) {
    s->SetString("k", b);
    s->SetInt(b, 1);
  }
  EXPECT_TRUE(s->Snapshot().empty());
  // Each bad string is tried once as a value and once as a key, and each try must log its own
  // error, so four strings give eight errors.
  EXPECT_EQ(Console::Count(LogType::Error), 2 * std::size(bad));
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Error, "under \"k\""));
}

// Runs the same steps on both kinds of store, since an in-memory store must also remember what was
// last saved to be able to go back to it.
TEST_F(PrefsFileTest, RestartKeepsSavedAndDropsUnsaved) {
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "in memory" : "file");
    std::unique_ptr<PreferenceStore> s =
        inMemory ? PreferenceStore::InMemory() : std::make_unique<PreferenceStore>(folder_);
    s->DeleteAll();
    s->SetInt("Current", 3);
    s->SetString("name", "saved");
    ASSERT_TRUE(s->Save());
    // From here the live values differ from the saved ones: 4 against 3, and a deleted name
    // against "saved". KeepSaved must undo both the change and the deletion.
    s->SetInt("Current", 4);
    s->DeleteKey("name");

    s = s->Restart(RestartMode::KeepSaved);
    EXPECT_EQ(s->GetInt("Current"), 3);
    EXPECT_EQ(s->GetString("name"), "saved");
    EXPECT_FALSE(s->IsDirty());

    s->SetInt("Current", 5);
    // 5 was never saved explicitly, so it survives only if the restart carries unsaved changes
    // over.
    s = s->Restart(RestartMode::KeepAll);
    EXPECT_EQ(s->GetInt("Current"), 5);
    EXPECT_EQ(s->IsInMemory(), inMemory);
  }
  EXPECT_EQ(Console::Entries().size(), 0u);
}

// Time is whatever the caller passes to Tick, so the test needs no sleeping. The delay counts from
// the first tick that sees a change: seen at 10.0, not yet due at 10.99, due at 11.0.
TEST_F(PrefsFileTest, AutosaveOneSecondAfterTheFirstUnsavedChange) {
  PreferenceStore s(folder_);
  s.Tick(0.0);
  EXPECT_EQ(s.SaveCount(), 0);  // nothing to save

  s.SetInt("a", 1);
  s.Tick(10.0);  // first tick that sees the change
  s.SetInt("a", 2);  // a later change does not push the save back
  s.Tick(10.5);
  s.Tick(10.99);
  EXPECT_EQ(s.SaveCount(), 0);
  EXPECT_FALSE(fs::exists(File()));
  s.Tick(11.0);
  // The tick only starts the save. Without this wait the count and the file could be read before
  // the write has finished.
  s.WaitForAutosave();
  EXPECT_EQ(s.SaveCount(), 1);
  EXPECT_FALSE(s.IsDirty());
  EXPECT_EQ(PreferenceStore(folder_).GetInt("a"), 2);

  s.Tick(20.0);
  EXPECT_EQ(s.SaveCount(), 1);  // clean: no write
  s.SetInt("a", 3);
  s.Tick(20.0);
  s.Tick(20.9);
  EXPECT_EQ(s.SaveCount(), 1);
  s.Tick(21.5);
  // Hardly any wall time has passed since the first autosave, so this one may be held back by the
  // spacing. The wait also pushes a held autosave through, which makes the count certain.
  s.WaitForAutosave();
  EXPECT_EQ(s.SaveCount(), 2);
}

// The real clock of a headless run races ahead of the wall clock: autosaves
// still start at most once a wall second, and the one held back keeps the
// newest changes.
TEST_F(PrefsFileTest, AutosavesAreSpacedOnTheWallClock) {
  struct Case {
    double wallGap;  // wall seconds from the first autosave to the next due tick
    bool handed;     // that tick hands a copy to the writer
  };
  // The gaps sit on both sides of the limit: 0.999 wall seconds still hold the autosave back,
  // exactly 1.0 lets it go.
  for (const Case& c : {Case{0.0, false}, Case{0.5, false}, Case{0.999, false}, Case{1.0, true}, Case{7.0, true}}) {
    SCOPED_TRACE(c.wallGap);
    fs::remove_all(folder_);
    // The store's clock refers to this variable, so it is declared before the store and outlives
    // it.
    double wall = 100.0;
    PreferenceStore s(folder_);
    s.SetWallClock([&wall] { return wall; });
    // This change is seen at 0.0 and saved at 1.0, which fixes the first autosave at wall time
    // 100. The later spacing is measured from there.
    s.SetInt("a", 1);
    s.Tick(0.0);
    s.Tick(1.0);
    s.WaitForAutosave();
    ASSERT_EQ(s.SaveCount(), 1);

    // Many due ticks of the real clock while the wall clock stands still.
    double real = 1.0;
    for (int i = 2; i <= 50; ++i) {
      // With i = 2 the tick at 2.0 only notices the change. With i = 3 the tick at 3.0 finds it
      // due, but the wall clock still reads 100, so the autosave is held and stays held up to i =
      // 50.
      s.SetInt("a", i);
      s.Tick(real += 1.0);
      EXPECT_EQ(s.AutosaveHeld(), i > 2) << i;  // the first tick only sees the change
      EXPECT_EQ(s.SaveCount(), 1) << i;
    }
    wall += c.wallGap;
    s.Tick(real += 1.0);
    EXPECT_EQ(s.AutosaveHeld(), !c.handed);
    if (c.handed) {
      s.WaitForAutosave();
      EXPECT_GE(s.SaveCount(), 2);
      EXPECT_FALSE(s.IsDirty());
      // The file gets 50, the newest value, not the 3 that was current when the autosave was first
      // held.
      EXPECT_EQ(PreferenceStore(folder_).GetInt("a"), 50);
    } else {
      EXPECT_EQ(s.SaveCount(), 1);
      EXPECT_EQ(PreferenceStore(folder_).GetInt("a"), 1);
    }
  }
}

// However a held autosave ends, no change is lost that the store would have
// written without the spacing, and nothing waits for the spacing.
TEST_F(PrefsFileTest, AHeldAutosaveEndsLikeAWaitingOne) {
  enum class End { TickAfterSpacing, WaitForAutosave, DestroyStore, Save, RestartKeepSaved, RestartKeepAll };
  struct Case {
    End end;
    int onDisk;      // value in the file afterwards
    int saveCount;   // saves of the first store (when it lives on)
  };
  // A save count of -1 skips the checks on the first store, for the endings that destroy or
  // replace it. Only KeepSaved leaves 1 in the file, because dropping unsaved changes is what it
  // asks for.
  for (const Case& c : {Case{End::TickAfterSpacing, 3, 2}, Case{End::WaitForAutosave, 3, 2},
                        Case{End::DestroyStore, 3, -1}, Case{End::Save, 3, 2}, Case{End::RestartKeepSaved, 1, -1},
                        Case{End::RestartKeepAll, 3, -1}}) {
    SCOPED_TRACE(static_cast<int>(c.end));
    fs::remove_all(folder_);
    double wall = 5.0;
    auto s = std::make_unique<PreferenceStore>(folder_);
    s->SetWallClock([&wall] { return wall; });
    s->SetInt("a", 1);
    s->Tick(0.0);
    s->Tick(1.0);
    s->WaitForAutosave();
    s->SetInt("a", 2);
    // The change to 2 is seen at 2.0 and due at 3.0, but the wall clock hasn't moved since the
    // first autosave, so it ends up held.
    s->Tick(2.0);
    s->Tick(3.0);
    ASSERT_TRUE(s->AutosaveHeld());
    s->SetInt("a", 3);  // newest wins: the held copy is made only when handed over
    std::unique_ptr<PreferenceStore> next;
    switch (c.end) {
      case End::TickAfterSpacing:
        wall += PreferenceStore::kAutosaveSpacingSeconds;
        // Only 0.1 tick seconds have passed since the due time. Once held, the autosave waits for
        // the wall clock alone and needs no new one-second delay.
        s->Tick(3.1);
        EXPECT_FALSE(s->AutosaveHeld());
        s->WaitForAutosave();
        break;
      case End::WaitForAutosave:
        s->WaitForAutosave();
        EXPECT_FALSE(s->AutosaveHeld());
        break;
      case End::DestroyStore:
        s.reset();
        break;
      case End::Save:
        ASSERT_TRUE(s->Save());
        s->WaitForAutosave();
        wall += 10.0;
        s->Tick(10.0);  // clean: the held autosave is dropped, not written again
        s->WaitForAutosave();
        EXPECT_FALSE(s->AutosaveHeld());
        break;
      case End::RestartKeepSaved:
        next = s->Restart(RestartMode::KeepSaved);
        EXPECT_EQ(next->GetInt("a"), 1);
        break;
      case End::RestartKeepAll:
        next = s->Restart(RestartMode::KeepAll);
        EXPECT_EQ(next->GetInt("a"), 3);
        break;
    }
    if (c.saveCount >= 0) {
      EXPECT_EQ(s->SaveCount(), c.saveCount);
      EXPECT_FALSE(s->IsDirty());
    }
    // Both stores are gone before the file is read, so anything written while they are destroyed
    // counts too. After KeepSaved, the old store must not write the dropped 3 at that point.
    next.reset();
    s.reset();
    EXPECT_EQ(PreferenceStore(folder_).GetInt("a"), c.onDisk);
  }
  EXPECT_EQ(Console::Entries().size(), 0u);
}

// The first save has no earlier file to keep, so the backup appears only with the second one and
// always lags one save behind.
TEST_F(PrefsFileTest, SaveKeepsThePreviousFileAsBackup) {
  PreferenceStore s(folder_);
  s.SetInt("a", 1);
  ASSERT_TRUE(s.Save());
  EXPECT_FALSE(fs::exists(Backup()));
  const std::string first = ReadFile(File());
  s.SetInt("a", 2);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(ReadFile(Backup()), first);
  EXPECT_EQ(PreferenceStore(folder_).GetInt("a"), 2);
  EXPECT_EQ(s.SaveCount(), 2);
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(s.SaveCount(), 2);  // clean: nothing written
}

TEST_F(PrefsFileTest, FailedSaveIsReportedAndKeepsTheChanges) {
  // A regular file sits where the store's folder belongs, so neither the folder nor anything in it
  // can be created until the file is removed.
  const fs::path blocked = folder_ / "blocked";
  WriteFile(blocked, "a file where the folder should be");
  PreferenceStore s(blocked);
  s.SetInt("a", 1);
  EXPECT_FALSE(s.Save());
  s.Tick(0.0);
  s.Tick(1.0);  // autosave fails too, quietly after the first error
  EXPECT_FALSE(s.Save());
  EXPECT_TRUE(s.IsDirty());
  EXPECT_EQ(s.SaveCount(), 0);
  // Two explicit saves and one autosave fail, yet one error is logged, so a lasting problem
  // doesn't flood the console.
  EXPECT_EQ(Console::Count(LogType::Error), 1u);
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Error, blocked.string()));

  fs::remove(blocked);
  // The same store recovers as soon as the obstacle is gone: it creates the folder and writes the
  // change it kept.
  EXPECT_TRUE(s.Save());
  EXPECT_EQ(PreferenceStore(blocked).GetInt("a"), 1);
}

// Each case damages the main file after two saves ("a" = 1, then "a" = 2).
struct DamageCase {
  const char* name;
  void (*damage)(const fs::path& file);
  const char* reason;  // part of the logged error
};

const DamageCase kDamage[] = {
    {"truncated",
     [](const fs::path& f) {
       const std::string t = ReadFile(f);
       WriteFile(f, t.substr(0, t.size() / 2));
     },
     "parse error"},
    {"empty", [](const fs::path& f) { WriteFile(f, ""); }, "parse error"},
    {"garbage", [](const fs::path& f) { WriteFile(f, std::string("\x00\xff\x13garbage{{", 12)); }, "parse error"},
    {"array", [](const fs::path& f) { WriteFile(f, "[1, 2, 3]"); }, "not a preference file"},
    {"other json", [](const fs::path& f) { WriteFile(f, R"({"a": {"type": "int", "value": 2}})"); },
     "not a preference file"},
    {"entries not an object",
     [](const fs::path& f) { WriteFile(f, R"({"format": "brio-prefs", "version": 1, "entries": [1]})"); },
     "no \"entries\" object"},
    {"future version",
     [](const fs::path& f) { WriteFile(f, R"({"format": "brio-prefs", "version": 2, "entries": {}})"); },
     "unsupported version"},
    {"unreadable",
     [](const fs::path& f) {
       fs::remove(f);
       fs::create_directory(f);  // unreadable as a file even for root
     },
     "not a regular file"},
    {"too deep",
     [](const fs::path& f) {
       WriteFile(f, R"({"format": "brio-prefs", "version": 1, "entries": {"a": )" + std::string(100, '[') +
                        std::string(100, ']') + "}}");
     },
     "nested deeper than 64"},
    {"too large",
     [](const fs::path& f) {
       const std::size_t cap = PreferenceStore::DefaultReadLimits().maxBytes;
       // The text is valid and followed only by spaces, so nothing but its size can be the reason
       // for refusing it.
       WriteFile(f, R"({"format": "brio-prefs", "version": 1, "entries": {}})" + std::string(cap, ' '));
     },
     "larger than"},
};

TEST_F(PrefsFileTest, DamagedFileIsKeptAsideAndTheBackupLoaded) {
  for (bool withBackup : {true, false}) {
    for (const auto& c : kDamage) {
      SCOPED_TRACE(std::string(c.name) + (withBackup ? " with backup" : " without backup"));
      fs::remove_all(folder_);
      fs::create_directories(folder_);
      {
        PreferenceStore s(folder_);
        s.SetInt("a", 1);
        s.Save();
        s.SetInt("a", 2);
        s.Save();
      }
      if (!withBackup) fs::remove(Backup());
      c.damage(File());
      const bool isDir = fs::is_directory(File());
      // A directory has no text to compare, so for that case only the existence of the set-aside
      // copy is checked.
      const std::string damaged = isDir ? "" : ReadFile(File());
      Console::Clear();

      PreferenceStore s(folder_);

      // With a backup the value falls back from 2 to 1; without one the store starts empty and the
      // default -1 comes through.
      EXPECT_EQ(s.GetInt("a", -1), withBackup ? 1 : -1);
      const auto errors = Console::Texts(LogType::Error);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("\"" + File().string() + "\""), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
      const fs::path aside = File().string() + ".corrupt";
      EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];
      ASSERT_TRUE(fs::exists(aside));
      if (!isDir) {
        EXPECT_EQ(ReadFile(aside), damaged);
      }
      // The damaged file is moved, not copied, so its name is free and the next save has no
      // damaged file to turn into the backup.
      EXPECT_FALSE(fs::exists(File()));

      // The next save puts a good file back; the backup is not replaced by the damaged one.
      EXPECT_EQ(s.IsDirty(), withBackup);
      // Values restored from the backup aren't in the main file yet, which is why the store starts
      // dirty in that case; an empty store has nothing to write.
      s.SetInt("b", 3);
      ASSERT_TRUE(s.Save());
      Console::Clear();
      PreferenceStore again(folder_);
      EXPECT_EQ(again.GetInt("a", -1), withBackup ? 1 : -1);
      EXPECT_EQ(again.GetInt("b"), 3);
      EXPECT_EQ(Console::Entries().size(), 0u);
    }
  }
}

TEST_F(PrefsFileTest, ReadLimitsAreASetting) {
  {
    PreferenceStore s(folder_);
    s.SetString("a", std::string(300, 'x'));
    ASSERT_TRUE(s.Save());
  }
  JsonLimits small = PreferenceStore::DefaultReadLimits();
  // The value alone is 300 characters, so the file is sure to exceed 200 bytes. With only one save
  // there is no backup either, and the key is simply absent.
  small.maxBytes = 200;
  PreferenceStore s(folder_, small);
  EXPECT_FALSE(s.HasKey("a"));
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Error, "larger than 200 bytes"));
  EXPECT_TRUE(fs::exists(File().string() + ".corrupt"));
}

// Opens `path` for writing and closes it again, which ends a reader blocked in open.
void ReleaseFifoReader(const fs::path& path) {
  // With O_NONBLOCK the open fails at once when nobody is reading, where a plain open for writing
  // would itself block.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
}

TEST_F(PrefsFileTest, FifoAtTheFileNameIsRefusedAtOnceAsDamaged) {
  {
    PreferenceStore s(folder_);
    s.SetInt("a", 1);
    s.Save();
    s.SetInt("a", 2);
    s.Save();
  }
  fs::remove(File());
  ASSERT_EQ(::mkfifo(File().c_str(), 0644), 0);

  // Opening a FIFO for reading normally blocks until a writer appears. Running it on another
  // thread turns such a hang into a reported failure after ten seconds.
  auto opened = std::async(std::launch::async, [this] { return std::make_unique<PreferenceStore>(folder_); });
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the store blocked in opening a FIFO";
    // The future must still be collected, and that would wait forever on a blocked thread, so the
    // reader is let go first.
    ReleaseFifoReader(File());
  }
  auto s = opened.get();
  EXPECT_EQ(s->GetInt("a", -1), 1);  // from the backup
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Error, "not a regular file"));
  EXPECT_FALSE(fs::exists(File()));
  EXPECT_TRUE(fs::is_fifo(File().string() + ".corrupt"));
}

// The temp file beside the real one is a FIFO here, so a write of the file
// blocks until the test opens the other end, and then fails (a FIFO cannot be
// synced): the tick must not wait for it, and the failure keeps the changes.
TEST_F(PrefsFileTest, AutosaveWritesOnTheStoresWriterAndRetriesAfterAFailure) {
  const fs::path temp = File().string() + ".tmp";
  ASSERT_EQ(::mkfifo(temp.c_str(), 0644), 0);
  PreferenceStore s(folder_);
  s.SetInt("a", 1);
  s.Tick(0.0);
  auto ticked = std::async(std::launch::async, [&s] { s.Tick(1.0); });
  const bool returned = ticked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the tick waited for the file write";

  // The writer is in open(); release it with a reader that drains what comes.
  const int reader = ::open(temp.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ticked.get();
  // The reader stays open until the writer is done, since writing to a FIFO with no reader raises
  // SIGPIPE, which would end the test process.
  s.WaitForAutosave();
  ::close(reader);
  EXPECT_TRUE(s.IsDirty());
  EXPECT_EQ(s.SaveCount(), 0);
  EXPECT_EQ(Console::Count(LogType::Error), 1u);
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Error, "the changes are kept in memory"));

  fs::remove(temp);
  // The failed attempt was at 1.0, so a retry is due at 2.0. Until then ticks leave the file
  // alone, even though the obstacle is gone.
  s.Tick(1.5);  // within a second of the failed attempt: no new one
  s.WaitForAutosave();
  EXPECT_TRUE(s.IsDirty());
  s.SetInt("a", 2);
  s.Tick(2.0);
  s.WaitForAutosave();
  EXPECT_FALSE(s.IsDirty());
  EXPECT_EQ(s.SaveCount(), 1);
  EXPECT_EQ(PreferenceStore(folder_).GetInt("a"), 2);
}

// Saves from another thread race the autosaves; the file always ends with the
// newest changes, never an older copy written after a newer one.
TEST_F(PrefsFileTest, AnOlderAutosaveNeverWritesOverANewerSave) {
  PreferenceStore s(folder_);
  double now = 0;
  for (int i = 1; i <= 200; ++i) {
    s.SetInt("a", i);
    // Steps of 0.6 make autosaves come due between the explicit saves: a change seen at 0.6 is 0.6
    // old at 1.2 and due at 1.8.
    s.Tick(now += 0.6);
    if (i % 7 == 0) {
      ASSERT_TRUE(s.Save());
    }
  }
  ASSERT_TRUE(s.Save());
  // A late autosave could still be pending after the last save. Waiting for it proves that it
  // doesn't put an older value back in the file.
  s.WaitForAutosave();
  EXPECT_FALSE(s.IsDirty());
  EXPECT_EQ(PreferenceStore(folder_).GetInt("a"), 200);
  EXPECT_EQ(Console::Entries().size(), 0u);
}

TEST_F(PrefsFileTest, DamagedFileAndBackupStartEmptyAndKeepBoth) {
  {
    PreferenceStore s(folder_);
    s.SetInt("a", 1);
    s.Save();
    s.SetInt("a", 2);
    s.Save();
  }
  // Neither brace parses on its own, and they differ, so each set-aside copy can be matched to the
  // file it came from.
  WriteFile(File(), "{");
  WriteFile(Backup(), "}");
  // An earlier damaged copy is never overwritten.
  WriteFile(File().string() + ".corrupt", "older");

  PreferenceStore s(folder_);
  EXPECT_TRUE(s.Snapshot().empty());
  EXPECT_EQ(Console::Count(LogType::Error), 2u);
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Error, Backup().string()));
  EXPECT_EQ(ReadFile(File().string() + ".corrupt"), "older");
  // The plain name is taken, so the copy gets a numbered one and the older evidence stays intact.
  EXPECT_EQ(ReadFile(File().string() + ".2.corrupt"), "{");
  EXPECT_EQ(ReadFile(Backup().string() + ".corrupt"), "}");
}

TEST_F(PrefsFileTest, MissingFileWithBackupRestoresIt) {
  {
    PreferenceStore s(folder_);
    s.SetInt("a", 1);
    s.Save();
    s.SetInt("a", 2);
    s.Save();
  }
  fs::remove(File());
  PreferenceStore s(folder_);
  EXPECT_EQ(s.GetInt("a"), 1);
  // A missing file is not damage: nothing is set aside, and the fallback to the backup is only a
  // warning.
  EXPECT_EQ(Console::Count(LogType::Error), 0u);
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Warning, "backup"));
}

// Entries are judged one by one: three are good and ten are bad, each bad one in its own way. The
// two large integers lie just one step outside the 32-bit range.
TEST_F(PrefsFileTest, BadEntryIsDroppedAlone) {
  const std::string text = R"({
  "format": "brio-prefs",
  "version": 1,
  "entries": {
    "good int": {"type": "int", "value": -5},
    "good float": {"type": "float", "value": "3fc00000"},
    "good string": {"type": "string", "value": "ok"},
    "fraction": {"type": "int", "value": 3.5},
    "too big": {"type": "int", "value": 2147483648},
    "too small": {"type": "int", "value": -2147483649},
    "float as number": {"type": "float", "value": 1.5},
    "short bits": {"type": "float", "value": "3fc0"},
    "no type": {"value": 1},
    "no value": {"type": "int"},
    "odd type": {"type": "bool", "value": true},
    "not an object": 7,
    "string as number": {"type": "string", "value": 1}
  }
})";
  WriteFile(File(), text);
  PreferenceStore s(folder_);

  const auto snap = s.Snapshot();
  EXPECT_EQ(snap.size(), 3u);
  EXPECT_EQ(s.GetInt("good int"), -5);
  // Floats are stored as eight hex digits of their bits, so "3fc00000" reads back as 1.5 while the
  // plain number 1.5 is refused.
  EXPECT_EQ(s.GetFloat("good float"), 1.5f);
  EXPECT_EQ(s.GetString("good string"), "ok");
  EXPECT_EQ(Console::Count(LogType::Error), 0u);
  const auto warnings = Console::Texts(LogType::Warning);
  EXPECT_EQ(warnings.size(), 10u);
  for (const char* key : {"fraction", "too big", "too small", "float as number", "short bits", "no type", "no value",
                          "odd type", "not an object", "string as number"}) {
    EXPECT_TRUE(Console::ContainsSubstring(LogType::Warning, "\"" + std::string(key) + "\"")) << key;
  }
  // The original text is kept; the file itself stays in use.
  EXPECT_EQ(ReadFile(File().string() + ".corrupt"), text);
  EXPECT_EQ(ReadFile(File()), text);
  // Memory now lacks the dropped entries that the file still has, so the store counts as changed
  // and the next save writes only the good ones.
  EXPECT_TRUE(s.IsDirty());
}

// A child process saves in a loop and is killed at random moments, many
// times over. Whatever it last finished saving must open cleanly.
TEST_F(PrefsFileTest, KillDuringSaveKeepsTheLastSave) {
  // The counter lives in memory shared across fork, so the parent can read the child's last note
  // even after the child is killed.
  auto* done = static_cast<std::atomic<std::int64_t>*>(
      ::mmap(nullptr, sizeof(std::atomic<std::int64_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(done, MAP_FAILED);
  new (done) std::atomic<std::int64_t>(-1);
  // Length and letter both follow from the number, so a mix of two saves is detectable: 27 gives
  // 20027 times 'b', 28 gives 20028 times 'c'.
  auto payload = [](std::int64_t i) { return std::string(20000 + static_cast<std::size_t>(i % 977), static_cast<char>('a' + i % 26)); };

  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> pauseUs(0, 4000);
  std::int64_t last = 0;
  for (int round = 0; round < 60; ++round) {
    // Resetting to -1 makes the checks below depend on this round's child, not on a number left by
    // the previous one.
    done->store(-1);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PreferenceStore s(folder_);
      // The child continues from the number on disk, so the count grows over the rounds. The loop
      // has no exit: only the kill ends it, and the child never runs the parent's code.
      for (std::int64_t i = s.GetInt("counter") + 1;; ++i) {
        s.SetInt("counter", static_cast<std::int32_t>(i));
        s.SetString("payload", payload(i));
        s.SetFloat("half", static_cast<float>(i) * 0.5f);
        if (s.Save()) done->store(i);
      }
    }
    // Waits until at least one save is finished, but gives up after 100000 short sleeps, so a
    // child that can't save doesn't hang the test.
    for (int spins = 0; done->load() < 0 && spins < 100000; ++spins) ::usleep(50);
    ::usleep(static_cast<useconds_t>(pauseUs(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Read only after the child has been reaped, so neither this number nor the file can change
    // any more.
    const std::int64_t saved = done->load();
    ASSERT_GE(saved, 0) << "the child never saved";

    Console::Clear();
    PreferenceStore s(folder_);
    const std::int64_t counter = s.GetInt("counter", -1);
    // The kill may land after the rename but before the child noted it.
    EXPECT_TRUE(counter == saved || counter == saved + 1) << counter << " vs " << saved;
    // Each round must end beyond the last one, which also catches a store that quietly went back
    // to an older backup.
    EXPECT_GT(counter, last);
    EXPECT_EQ(s.GetString("payload"), payload(counter));
    EXPECT_EQ(s.GetFloat("half"), static_cast<float>(counter) * 0.5f);
    EXPECT_EQ(Console::Entries().size(), 0u) << "round " << round;
    // The next child would build on this round's file, so the loop stops at the first failed
    // round.
    if (::testing::Test::HasFailure()) break;
    last = counter;
  }
  ::munmap(done, sizeof(std::atomic<std::int64_t>));
}

// Each worker has its own keys, so the expected values are certain whatever the timing, while
// saves and ticks from several threads meet on one store.
TEST_F(PrefsFileTest, WorkersMaySetAndSaveConcurrently) {
  PreferenceStore s(folder_);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&s, t] {
      const std::string key = "worker" + std::to_string(t);
      for (int i = 1; i <= 200; ++i) {
        s.SetInt(key, i);
        s.SetString(key + "s", std::to_string(i));
        // No other thread writes this key, so a smaller number would mean that this thread's own
        // update was lost.
        EXPECT_GE(s.GetInt(key), i);
        if (i % 50 == 0) {
          EXPECT_TRUE(s.Save());
        }
      }
    });
  }
  for (int i = 0; i < 100; ++i) s.Tick(i * 0.5);
  for (auto& th : threads) th.join();
  // The joins come first, so this save covers every worker's last values, including those that no
  // earlier save or autosave caught.
  ASSERT_TRUE(s.Save());
  PreferenceStore again(folder_);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(again.GetInt("worker" + std::to_string(t)), 200);
    EXPECT_EQ(again.GetString("worker" + std::to_string(t) + "s"), "200");
  }
  EXPECT_EQ(Console::Entries().size(), 0u);
}

TEST(Prefs, FacadeUsesTheCurrentStoreElseAnInMemoryOne) {
  Prefs::Use(nullptr);
  // The fallback store is shared by the whole process, so values left in it by other code are
  // cleared first.
  Prefs::DeleteAll();
  Prefs::SetInt("x", 1);
  EXPECT_EQ(&Prefs::Current(), &Prefs::Fallback());

  auto store = PreferenceStore::InMemory();
  // The facade gets a raw pointer and the test keeps ownership, so the facade must be switched
  // away before the store is destroyed.
  Prefs::Use(store.get());
  EXPECT_FALSE(Prefs::HasKey("x"));
  Prefs::SetFloat("y", 2.f);
  Prefs::SetString("z", "3");
  EXPECT_TRUE(Prefs::Save());
  EXPECT_EQ(store->GetFloat("y"), 2.f);
  EXPECT_EQ(Prefs::GetString("z"), "3");
  EXPECT_EQ(store->SaveCount(), 1);

  Prefs::Use(nullptr);
  // The fallback kept its own value while the other store was in use, and nothing written to that
  // store leaked into it.
  EXPECT_EQ(Prefs::GetInt("x"), 1);
  EXPECT_FALSE(Prefs::HasKey("y"));
}

}  // namespace
}  // namespace engine
