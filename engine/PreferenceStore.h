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
// ".corrupt" name, and the store falls back to the backup or starts empty.
//
// Every member is safe to call from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

  // Reads folder/prefs.json (or its backup) now. The folder is created on the first save.
  explicit PreferenceStore(std::filesystem::path folder);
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
  // Called every frame with the real clock: saves once a second has passed
  // since the first unsaved change was seen.
  void Tick(double realNow);

  bool IsDirty() const;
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
  struct InMemoryTag {};
  explicit PreferenceStore(InMemoryTag);

  void Load();
  void Change(std::string_view key, PrefValue value);
  bool WriteFile(const std::string& text);

  const bool inMemory_;
  const std::filesystem::path folder_;

  mutable std::mutex mutex_;  // guards everything below
  std::map<std::string, PrefValue, std::less<>> entries_;
  std::map<std::string, PrefValue, std::less<>> savedEntries_;  // in-memory mode's "file"
  std::uint64_t version_ = 0;       // bumped on every change
  std::uint64_t savedVersion_ = 0;  // version the file holds
  std::optional<double> dirtySeenAt_;
  std::int64_t saveCount_ = 0;
  bool mainFileGood_ = false;  // the file on disk is one we read or wrote whole
  bool lastSaveFailed_ = false;

  std::mutex saveMutex_;  // one writer of the files at a time; taken before mutex_
};

}  // namespace engine
