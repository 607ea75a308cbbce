#pragma once
// The phone's key-value preference store: typed int32, float and string
// entries, kept in one file in a folder and read when the store is built.
//
// Saving never leaves a half-written file behind: the contents go to a temp
// file beside the real one, are synced, the last good file is kept as a
// backup, and the temp file is renamed over the old one. A process killed at
// any point loses only what was not yet saved.
//
// A damaged file is never thrown at the game: it is logged, moved aside under a
// ".corrupt" name, and the store falls back to the backup or starts empty. So
// is a file too deep or too large for its read limits, or anything at the
// file's name that is not a regular file (a FIFO would block the open).
//
// The autosave of Tick copies the entries on the calling thread and hands the
// copy to a writer thread of the store's own (one write at a time; a newer
// copy replaces one still waiting). Save writes on the calling thread and
// returns once the file is in place. Autosaves are also spaced on the wall
// clock, at most one a wall second: a headless run's real clock can run far
// ahead of it. A copy due sooner is taken once the spacing allows (no copy is
// made meanwhile); WaitForAutosave and the destructor hand it over at once.
//
// Every member is safe to call from any thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "engine/JsonLimits.h"

namespace engine {

// Index order matches PreferenceStore::Type.
using PrefValue = std::variant<std::int32_t, float, std::string>;

class PreferenceStore {
 public:
  enum class Type { Int, Float, String };
  // KeepSaved drops what was not saved, like a kill; KeepAll saves first, like a quit.
  enum class RestartMode { KeepSaved, KeepAll };

  static constexpr std::string_view kFileName = "prefs.json";
  static constexpr double kAutosaveDelaySeconds = 1.0;
  // Least wall time between the starts of two autosaves.
  static constexpr double kAutosaveSpacingSeconds = 1.0;
  // Seconds from any origin; steady.
  using WallSeconds = std::function<double()>;
  // Read limits of the file: far above what the game stores (a few KiB, depth 3).
  static JsonLimits DefaultReadLimits() { return JsonLimits{64, std::size_t{8} << 20, std::size_t{1} << 21}; }

  // Reads folder/prefs.json (or its backup) now. The folder is created on the first save.
  explicit PreferenceStore(std::filesystem::path folder);
  PreferenceStore(std::filesystem::path folder, const JsonLimits& readLimits);
  // No file at all; Save only marks the contents as saved (for KeepSaved restarts).
  static std::unique_ptr<PreferenceStore> InMemory();

  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;
  ~PreferenceStore();

  // The default when the key is missing or holds another type.
  std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const;
  float GetFloat(std::string_view key, float def = 0.f) const;
  std::string GetString(std::string_view key, std::string_view def = {}) const;

  // Replace value and type. Keys and strings must be valid UTF-8; anything else
  // is refused with an error, since it could not be written back.
  void SetInt(std::string_view key, std::int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  std::optional<Type> TypeOf(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file when there are unsaved changes. False (and an error on the
  // console) when the write failed; the changes then stay unsaved.
  bool Save();
  // Called every frame with the real clock: once a second has passed since the
  // first unsaved change was seen (and the wall-clock spacing allows), hands a
  // copy of the entries to the writer.
  // Without unsaved changes it takes no lock. A failed autosave is logged and
  // tried again a second later.
  void Tick(double realNow);
  // Waits until the writer has no autosave waiting or being written; an
  // autosave held back by the spacing is handed over first, without waiting.
  void WaitForAutosave();
  // Test hook: the wall clock the spacing reads (a steady clock by default).
  // Set it before the first tick.
  void SetWallClock(WallSeconds clock);

  bool IsDirty() const;
  // An autosave is due but waits for the wall-clock spacing (no copy made yet).
  bool AutosaveHeld() const { return held_.load(std::memory_order_acquire); }
  // Test switch: while on, every write (set, delete, save) made off the main
  // thread is recorded by its key ("*" for a delete of everything, "(save)").
  void SetRecordOffMainWrites(bool on);
  std::vector<std::string> OffMainWrites() const;
  // Number of saves that reached the file (or, in memory, marked contents saved).
  std::int64_t SaveCount() const;
  std::map<std::string, PrefValue> Snapshot() const;

  bool IsInMemory() const { return inMemory_; }
  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path FilePath() const;
  std::filesystem::path BackupPath() const;

  // A new store as the next start of the app would see it. This store must not
  // be used afterwards (it would write over the new one's file).
  std::unique_ptr<PreferenceStore> Restart(RestartMode mode = RestartMode::KeepSaved);

 private:
  using Entries = std::map<std::string, PrefValue, std::less<>>;
  // The writer's copy: sorted like the map, kept flat so that copying over an
  // earlier copy reuses its strings instead of allocating nodes.
  using Copy = std::vector<std::pair<std::string, PrefValue>>;
  struct InMemoryTag {};
  explicit PreferenceStore(InMemoryTag);

  void Load();
  void Change(std::string_view key, PrefValue value);
  void NoteWrite(std::string_view what);
  // Both with saveMutex_ held.
  bool WriteFile(const std::string& text);
  bool Finish(std::uint64_t version, bool written);
  void Submit(std::uint64_t version, Copy snapshot);
  double WallNow() const;
  // The last written copy to fill, when the writer may take an autosave at `wall`.
  std::optional<Copy> TakeSlot(double wall);
  // Hands the writer a copy of the entries when they hold changes it has not
  // got; `realNow` restarts the delay. With no lock held.
  void HandOver(Copy snapshot, std::optional<double> realNow, double wall);
  void HandOverHeld();
  void WriterLoop();
  void Recycle(Copy&& unused);
  // Ends the writer thread, after the waiting copy unless `dropWaiting`.
  void StopWriter(bool dropWaiting);

  const bool inMemory_;
  const std::filesystem::path folder_;
  const JsonLimits readLimits_ = DefaultReadLimits();

  mutable std::mutex mutex_;  // guards everything below; the atomics are written under it too
  Entries entries_;
  Entries savedEntries_;  // in-memory mode's "file"
  std::atomic<std::uint64_t> version_{0};       // bumped on every change
  std::atomic<std::uint64_t> savedVersion_{0};  // version the file holds
  std::atomic<bool> tickArmed_{false};          // dirtySeenAt_ is set
  std::atomic<bool> held_{false};               // an autosave is due but waits for the spacing
  std::atomic<double> nextAutosaveWall_{-1e300};  // wall time the next autosave may start
  WallSeconds wallClock_;
  std::uint64_t submittedVersion_ = 0;          // newest version handed to the writer
  std::optional<double> dirtySeenAt_;
  std::int64_t saveCount_ = 0;
  bool mainFileGood_ = false;  // the file on disk is one we read or wrote whole
  bool lastSaveFailed_ = false;
  std::atomic<bool> recordOffMain_{false};
  std::vector<std::string> offMainWrites_;

  std::mutex saveMutex_;  // one writer of the files at a time; taken before mutex_

  struct Waiting {
    std::uint64_t version = 0;
    Copy entries;
  };
  std::mutex writerMutex_;  // guards the writer's state below; taken alone
  std::condition_variable writerWake_;
  std::condition_variable writerIdle_;
  std::optional<Waiting> waiting_;
  Copy recycled_;  // the last copy written, whose strings the next copy reuses
  bool writerBusy_ = false;
  bool writerStop_ = false;
  std::thread writer_;  // started by the first autosave
};

}  // namespace engine
