/*
 * Keeps typed preferences in memory and stores them as one JSON file with a backup beside it, or
 * only in memory. Each effective change raises version_, and the store is dirty while that differs
 * from savedVersion_. Save writes on the calling thread, while Tick waits out a delay and a
 * spacing and then hands a copy to a writer thread. Both routes go through WriteFile and Finish
 * under saveMutex_. mutex_ guards the entries and writerMutex_ the hand-over to the writer. These
 * two are never held together, and saveMutex_ is taken before mutex_.
 */
#include "engine/PreferenceStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Console.h"
#include "engine/JsonLimits.h"
#include "engine/Task.h"

namespace engine {
namespace fs = std::filesystem;
using Json = nlohmann::json;                // reading: order does not matter
using OrderedJson = nlohmann::ordered_json;  // writing: header members first

namespace {

constexpr std::string_view kFormat = "brio-prefs";
constexpr int kVersion = 1;
constexpr std::string_view kLogPrefix = "PreferenceStore: ";

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// Needed before anything reaches entries_, because the JSON library's dump throws on text that is
// not UTF-8. Each lead byte gives the length and its first bits, and every continuation byte adds
// six more. E2 82 AC goes 0x2, 0x82, 0x20AC, which is at least 0x800 and passes, while C0 80 gives
// 0, below 0x80, and is refused. Empty text is valid.
bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Eight lower-case hex digits, zero padded, plus the terminator fill the nine bytes: 1.0f becomes
// "3f800000". ParseFloatBits reverses it and insists on the same length.
std::string FloatBitsText(float f) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(std::bit_cast<std::uint32_t>(f)));
  return buf;
}

std::optional<float> ParseFloatBits(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::uint32_t bits = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  // The parser stops quietly at the first character that is not a hex digit, so "3f80zz00" would
  // pass as 3f80 without the check on end.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return std::bit_cast<float>(bits);
}

// Floats are compared by their bits, as they are stored. Setting the same NaN again is no change,
// although NaN == NaN is false, and replacing 0 by -0 is one, although they compare equal. Values
// of different types always differ.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

// Works on the map and on the flat copy alike, since both yield key and value pairs. The entries
// must have unique keys, because appending to members skips the library's check for duplicates.
template <class Map>
std::string Serialize(const Map& entries) {
  OrderedJson root;
  root["format"] = kFormat;
  root["version"] = kVersion;
  // Has to stay the last member added to root: the ordered map is a vector underneath, so a later
  // insert could move the element that out refers to.
  OrderedJson& out = root["entries"] = OrderedJson::object();
  // Keys come sorted and unique: append, since the ordered map's own insert
  // searches linearly and makes a large store quadratic to write.
  auto& members = out.get_ref<OrderedJson::object_t&>();
  members.reserve(entries.size());
  for (const auto& [key, value] : entries) {
    OrderedJson e;
    switch (value.index()) {
      case 0:
        e["type"] = "int";
        e["value"] = std::get<std::int32_t>(value);
        break;
      case 1:
        // Bits, not a decimal: NaN payloads, infinities and -0 survive.
        e["type"] = "float";
        e["value"] = FloatBitsText(std::get<float>(value));
        break;
      default:
        e["type"] = "string";
        e["value"] = std::get<std::string>(value);
        break;
    }
    members.emplace_back(key, std::move(e));
  }
  return root.dump(2) + "\n";
}

// Why an entry cannot be used, or nothing when it is fine.
std::optional<std::string> ParseEntry(const Json& e, PrefValue& out) {
  if (!e.is_object()) return "not an object";
  auto type = e.find("type");
  auto value = e.find("value");
  if (type == e.end() || !type->is_string()) return "no type";
  if (value == e.end()) return "no value";
  const auto& t = type->get_ref<const std::string&>();
  if (t == "int") {
    // Unsigned comes first because the parser stores non-negative integers that way. Read as a
    // signed 64-bit number, 18446744073709551615 would turn into -1 and pass the range check.
    if (value->is_number_unsigned()) {
      const auto v = value->get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return "int out of range";
      out = static_cast<std::int32_t>(v);
      return std::nullopt;
    }
    if (value->is_number_integer()) {
      const auto v = value->get<std::int64_t>();
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
        return "int out of range";
      }
      out = static_cast<std::int32_t>(v);
      return std::nullopt;
    }
    return "int value is not an integer";
  }
  if (t == "float") {
    if (!value->is_string()) return "float value is not a bit pattern";
    auto f = ParseFloatBits(value->get_ref<const std::string&>());
    if (!f) return "float value is not a bit pattern";
    out = *f;
    return std::nullopt;
  }
  if (t == "string") {
    if (!value->is_string()) return "string value is not a string";
    out = value->get<std::string>();
    return std::nullopt;
  }
  return "unknown type \"" + t + "\"";
}

// Missing is the normal state of a first start and is not reported as damage. Damaged means
// something is there but unusable, which makes Load move it aside.
enum class ReadState { Missing, Ok, Damaged };

struct ReadResult {
  ReadState state = ReadState::Missing;
  std::string reason;  // when damaged
  std::map<std::string, PrefValue, std::less<>> entries;
  std::vector<std::string> dropped;  // one text per entry left out
};

// The whole file as text, or why it cannot be had: only a regular file, never
// past `maxBytes` (refused by its size before reading, and while reading).
std::optional<std::string> ReadWholeFile(const fs::path& path, std::size_t maxBytes, ReadResult& r) {
  // Non-blocking: a FIFO at this name would otherwise hold the open until a writer came.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return std::nullopt;  // nothing stored yet
    r.state = ReadState::Damaged;
    r.reason = "cannot open: " + ErrnoText(err);
    return std::nullopt;
  }
  // Callers build the reason text as the argument, so errno is read before the close in here can
  // change it.
  auto fail = [&](std::string why) -> std::optional<std::string> {
    ::close(fd);
    r.state = ReadState::Damaged;
    r.reason = std::move(why);
    return std::nullopt;
  };
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return fail(tooLarge);
  std::string text;
  char buf[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("cannot read: " + ErrnoText(errno));
    }
    if (got == 0) break;
    // The size may have grown since the fstat.
    if (text.size() + static_cast<std::size_t>(got) > maxBytes) return fail(tooLarge);
    text.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

ReadResult ReadPrefsFile(const fs::path& path, const JsonLimits& limits) {
  ReadResult r;
  const std::optional<std::string> text = ReadWholeFile(path, limits.maxBytes, r);
  if (!text) return r;

  // Assume damage from here on, so that each early return below has only to give its reason. Ok is
  // set once the whole header has passed.
  r.state = ReadState::Damaged;
  JsonReadResult<Json> parsed = ReadJson<Json>(*text, limits);
  if (!parsed) {
    r.reason = "parse error: " + parsed.error;
    return r;
  }
  const Json& root = *parsed;
  if (!root.is_object()) {
    r.reason = "not a preference file (top level is not an object)";
    return r;
  }
  auto format = root.find("format");
  auto version = root.find("version");
  auto entries = root.find("entries");
  if (format == root.end() || *format != kFormat) {
    r.reason = "not a preference file (no \"format\": \"brio-prefs\")";
    return r;
  }
  // The integer test is not redundant: the library compares numbers across types, so a version of
  // 1.0 would equal 1.
  if (version == root.end() || !version->is_number_integer() || *version != kVersion) {
    r.reason = "unsupported version";
    return r;
  }
  if (entries == root.end() || !entries->is_object()) {
    r.reason = "no \"entries\" object";
    return r;
  }
  r.state = ReadState::Ok;
  // A bad entry costs only itself. It goes to dropped with its reason, and the file still counts
  // as Ok.
  for (const auto& [key, e] : entries->items()) {
    PrefValue v;
    if (auto why = ParseEntry(e, v)) {
      r.dropped.push_back("\"" + key + "\" (" + *why + ")");
      continue;
    }
    r.entries[key] = std::move(v);
  }
  return r;
}

// Makes `to` a copy of `from`, assigning over its elements (a string keeps its
// buffer when the new text fits).
template <class Map, class Flat>
void CopyOver(const Map& from, Flat& to) {
  if (to.size() > from.size()) to.resize(from.size());
  std::size_t i = 0;
  for (const auto& [key, value] : from) {
    if (i < to.size()) {
      to[i].first = key;
      to[i].second = value;
    } else {
      to.emplace_back(key, value);
    }
    ++i;
  }
}

// "prefs.json.corrupt", then "prefs.json.2.corrupt", ...: never over an earlier copy.
fs::path AsideName(const fs::path& file) {
  const std::string base = file.string();
  fs::path p = base + ".corrupt";
  std::error_code ec;
  for (int n = 2; fs::exists(p, ec) && n < 100000; ++n) p = base + "." + std::to_string(n) + ".corrupt";
  return p;
}

// Moves a damaged file out of the way, so that a later save cannot replace what it held.
std::string MoveAside(const fs::path& file) {
  const fs::path aside = AsideName(file);
  if (::rename(file.c_str(), aside.c_str()) != 0) {
    return "could not move it aside: " + ErrnoText(errno);
  }
  return "moved it to \"" + aside.string() + "\"";
}

// A write may take only part of the text, so the loop moves on by what was accepted. A signal that
// interrupts the call is no failure.
bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// A durable copy, for file systems without hard links.
bool CopyDurably(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  // The copy call leaves the data in the system's cache. It is opened again only to flush it, as
  // the caller may be about to replace the original.
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

PreferenceStore::PreferenceStore(fs::path folder) : PreferenceStore(std::move(folder), DefaultReadLimits()) {}

PreferenceStore::PreferenceStore(fs::path folder, const JsonLimits& readLimits)
    : inMemory_(false), folder_(std::move(folder)), readLimits_(readLimits) {
  Load();
}

PreferenceStore::PreferenceStore(InMemoryTag) : inMemory_(true) {}

// A save held back by the spacing is handed over now, and StopWriter(false) lets the writer finish
// what is waiting before it joins. Changes whose delay is still running are not written here; they
// need a Save first.
PreferenceStore::~PreferenceStore() {
  HandOverHeld();
  StopWriter(false);
}

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(InMemoryTag{}));
}

fs::path PreferenceStore::FilePath() const { return inMemory_ ? fs::path() : folder_ / kFileName; }

fs::path PreferenceStore::BackupPath() const {
  return inMemory_ ? fs::path() : fs::path(FilePath().string() + ".bak");
}

// Tries the main file, then the backup, then starts empty. The backup is used for a missing main
// file as well as for a damaged one, so deleting only the main file brings the old preferences
// back. If neither exists, nothing is logged.
void PreferenceStore::Load() {
  const fs::path main = FilePath();
  const fs::path backup = BackupPath();
  std::lock_guard lock(mutex_);

  ReadResult r = ReadPrefsFile(main, readLimits_);
  if (r.state == ReadState::Ok) {
    entries_ = std::move(r.entries);
    // Tells WriteFile that the main file is worth keeping as the backup. It is not set when
    // loading from the backup, so the next save does not replace that good copy with whatever lies
    // at the main path.
    mainFileGood_ = true;
    if (!r.dropped.empty()) {
      // Keep the original text: the dropped entries are rewritten away at the next save.
      const fs::path aside = AsideName(main);
      const bool copied = CopyDurably(main, aside);
      for (const auto& d : r.dropped) {
        Console::LogWarning(std::string(kLogPrefix) + "dropped the unreadable entry " + d + " of \"" + main.string() +
                            "\"" + (copied ? "; the file is kept as \"" + aside.string() + "\"" : std::string()));
      }
      // Makes the store dirty, so that a save writes the file without the bad entries. Otherwise
      // Save would return early, and every later load would drop them again and keep one more
      // copy.
      ++version_;
    }
    return;
  }

  if (r.state == ReadState::Damaged) {
    Console::LogError(std::string(kLogPrefix) + "the preference file \"" + main.string() + "\" is damaged (" +
                      r.reason + "); " + MoveAside(main));
  }
  ReadResult b = ReadPrefsFile(backup, readLimits_);
  if (b.state == ReadState::Ok) {
    entries_ = std::move(b.entries);
    for (const auto& d : b.dropped) {
      Console::LogWarning(std::string(kLogPrefix) + "dropped the unreadable entry " + d + " of \"" + backup.string() +
                          "\"");
    }
    Console::LogWarning(std::string(kLogPrefix) + "restored the preferences from the backup \"" + backup.string() +
                        "\"" + (r.state == ReadState::Missing ? " (\"" + main.string() + "\" is missing)" : ""));
    ++version_;  // so that the next save puts a good main file back
    return;
  }
  if (b.state == ReadState::Damaged) {
    Console::LogError(std::string(kLogPrefix) + "the preference backup \"" + backup.string() + "\" is damaged (" +
                      b.reason + "); " + MoveAside(backup));
  }
  if (r.state == ReadState::Damaged || b.state == ReadState::Damaged) {
    Console::LogWarning(std::string(kLogPrefix) + "no usable preference file in \"" + folder_.string() +
                        "\"; starting with no preferences");
  }
}

// No conversion between types: a key that holds a float or a string answers def, just as a missing
// key does. GetFloat and GetString work the same way.
std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t def) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return def;
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return def;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::string(def);
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(def);
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) { Change(key, value); }

void PreferenceStore::SetFloat(std::string_view key, float value) { Change(key, value); }

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  if (!IsValidUtf8(value)) {
    if (IsValidUtf8(key)) {
      Console::LogError(std::string(kLogPrefix) + "refused to store a value that is not valid UTF-8 under \"" +
                        std::string(key) + "\"");
    } else {
      Console::LogError(std::string(kLogPrefix) + "refused a key that is not valid UTF-8");
    }
    return;
  }
  Change(key, std::string(value));
}

void PreferenceStore::SetRecordOffMainWrites(bool on) { recordOffMain_.store(on, std::memory_order_release); }

std::vector<std::string> PreferenceStore::OffMainWrites() const {
  std::lock_guard lock(mutex_);
  return offMainWrites_;
}

// Takes mutex_ itself, so callers call it before they lock. Change and the delete methods note the
// write before they know whether it alters anything, so a write without effect is listed too.
void PreferenceStore::NoteWrite(std::string_view what) {
  if (!recordOffMain_.load(std::memory_order_acquire) || IsMainThread()) return;
  std::lock_guard lock(mutex_);
  offMainWrites_.emplace_back(what);
}

void PreferenceStore::Change(std::string_view key, PrefValue value) {
  NoteWrite(key);
  if (!IsValidUtf8(key)) {
    Console::LogError(std::string(kLogPrefix) + "refused a key that is not valid UTF-8");
    return;
  }
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    entries_.emplace(std::string(key), std::move(value));
  } else if (SameValue(it->second, value)) {
    return;
  } else {
    it->second = std::move(value);
  }
  ++version_;
}

bool PreferenceStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return entries_.find(key) != entries_.end();
}

std::optional<PreferenceStore::Type> PreferenceStore::TypeOf(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // Relies on Type numbering its members in the order of PrefValue's alternatives: integer, float,
  // string.
  return static_cast<Type>(it->second.index());
}

void PreferenceStore::DeleteKey(std::string_view key) {
  NoteWrite(key);
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  entries_.erase(it);
  ++version_;
}

void PreferenceStore::DeleteAll() {
  NoteWrite("*");
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return;
  entries_.clear();
  ++version_;
}

// Takes no lock, so that Tick can ask every frame without waiting for a thread that holds mutex_.
bool PreferenceStore::IsDirty() const {
  return version_.load(std::memory_order_acquire) != savedVersion_.load(std::memory_order_acquire);
}

std::int64_t PreferenceStore::SaveCount() const {
  std::lock_guard lock(mutex_);
  return saveCount_;
}

std::map<std::string, PrefValue> PreferenceStore::Snapshot() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

// Answers true when there is nothing to save. saveMutex_ is held from the snapshot to Finish, so
// an older text can never land on top of a newer one. mutex_ is held only for the snapshot, so
// reads and changes do not wait for the disk.
bool PreferenceStore::Save() {
  NoteWrite("(save)");
  std::lock_guard saving(saveMutex_);
  std::uint64_t version;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    if (version_ == savedVersion_) return true;
    version = version_;
    if (inMemory_) {
      savedEntries_ = entries_;
    } else {
      text = Serialize(entries_);
    }
  }
  return Finish(version, inMemory_ || WriteFile(text));
}

// Records the outcome for the version that was written, not the current one. If version 7 was
// written while a change made it 8, savedVersion_ becomes 7, the store stays dirty, and the next
// Tick starts a fresh delay. On failure submittedVersion_ falls back: with 5 submitted and 3 saved
// it becomes 3, so 5 counts as new again.
bool PreferenceStore::Finish(std::uint64_t version, bool written) {
  std::lock_guard lock(mutex_);
  if (!written) {
    // Lets the next due tick hand the changes to the writer again.
    submittedVersion_ = std::min(submittedVersion_, savedVersion_.load());
    return false;
  }
  savedVersion_ = version;
  if (version_ == version) held_ = false;  // nothing left to hand over
  ++saveCount_;
  mainFileGood_ = true;
  lastSaveFailed_ = false;
  dirtySeenAt_.reset();
  tickArmed_ = false;
  return true;
}

namespace {
// The old file stays in place until the caller's rename replaces it; the
// backup is a second name for it, switched in atomically.
void KeepBackup(const fs::path& main, const fs::path& backup) {
  const std::string backupTemp = backup.string() + ".tmp";
  ::unlink(backupTemp.c_str());
  const bool linked = ::link(main.c_str(), backupTemp.c_str()) == 0 || CopyDurably(main, backupTemp);
  if (!linked || ::rename(backupTemp.c_str(), backup.c_str()) != 0) {
    Console::LogWarning(std::string(kLogPrefix) + "could not keep the backup \"" + backup.string() + "\": " +
                        ErrnoText(errno));
    ::unlink(backupTemp.c_str());
  }
}
}  // namespace

// Must be called with saveMutex_ held, since the temporary name is shared, and without mutex_,
// which it takes itself. The text goes to a temporary file, is flushed, and then renamed over the
// main file, so an interrupted save leaves the old main file whole.
bool PreferenceStore::WriteFile(const std::string& text) {
  const fs::path main = FilePath();
  const std::string temp = main.string() + ".tmp";
  bool keepBackup;
  {
    std::lock_guard lock(mutex_);
    keepBackup = mainFileGood_;
  }
  auto fail = [&](const std::string& what) {
    std::lock_guard lock(mutex_);
    // Autosave retries every second; one error per run of failures is enough.
    if (!lastSaveFailed_) {
      Console::LogError(std::string(kLogPrefix) + "could not save \"" + main.string() + "\": " + what +
                        "; the changes are kept in memory");
    }
    lastSaveFailed_ = true;
    return false;
  };

  std::error_code ec;
  // The error is not looked at: without the folder the open below fails and gives the reason.
  fs::create_directories(folder_, ec);

  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create \"" + temp + "\": " + ErrnoText(errno));
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    // Kept now, because the close and the unlink that follow may overwrite errno.
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail("cannot write \"" + temp + "\": " + ErrnoText(err));
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail("cannot write \"" + temp + "\": " + ErrnoText(err));
  }

  // Belongs between the flush and the rename. Earlier, a failed write would already have used up
  // the previous backup; later, the main name would stand for the new text and the backup would
  // hold the same.
  if (keepBackup) KeepBackup(main, BackupPath());

  if (::rename(temp.c_str(), main.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail("cannot replace it: " + ErrnoText(err));
  }
  // Without this the renames may not survive a power cut.
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Two clocks decide. realNow measures the delay since a change was first seen, and the wall clock
// the spacing between two hand-overs. When the delay is over, an in-memory store saves at once,
// while a file store takes a slot and hands over a copy, or sets held_ and tries again on later
// ticks.
void PreferenceStore::Tick(double realNow) {
  // The frame's usual case: nothing to save and no delay running.
  if (!tickArmed_.load(std::memory_order_acquire) && !IsDirty()) return;
  // Held back: nothing to decide until the spacing has passed.
  if (held_.load(std::memory_order_acquire) && WallNow() < nextAutosaveWall_.load(std::memory_order_acquire)) return;
  {
    std::lock_guard lock(mutex_);
    if (version_ == savedVersion_) {
      dirtySeenAt_.reset();
      held_ = false;
      tickArmed_ = false;
      return;
    }
    if (!dirtySeenAt_) {
      // A change is only seen at the tick after it, so this waits at least the full delay.
      dirtySeenAt_ = realNow;
      tickArmed_ = true;
      return;
    }
    // Further changes do not restart the delay, so a setting that changes every frame is still
    // saved.
    if (realNow - *dirtySeenAt_ < kAutosaveDelaySeconds) return;
    if (version_ <= submittedVersion_ || inMemory_) {
      // Also the next attempt after a failure, or of later changes, comes a second later.
      dirtySeenAt_ = realNow;
      if (version_ <= submittedVersion_) {  // the writer has these changes already
        held_ = false;
        return;
      }
    }
  }
  // Outside the block above, because Save locks mutex_ itself.
  if (inMemory_) {
    Save();
    return;
  }
  const double wall = WallNow();
  std::optional<Copy> slot = TakeSlot(wall);
  if (!slot) {
    // The delay stays run out, so the first tick after the spacing hands the copy over.
    held_ = true;
    return;
  }
  HandOver(std::move(*slot), realNow, wall);
}

// The default is a steady clock, so setting the system time neither stalls nor hurries the
// autosave. Only differences between its values matter.
double PreferenceStore::WallNow() const {
  if (wallClock_) return wallClock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void PreferenceStore::SetWallClock(WallSeconds clock) { wallClock_ = std::move(clock); }

// Nothing means not now. Otherwise the result is the storage to copy into, possibly empty, and
// recycled_ is left empty until a copy comes back.
std::optional<PreferenceStore::Copy> PreferenceStore::TakeSlot(double wall) {
  std::lock_guard lock(writerMutex_);
  // A copy still waiting would be replaced unwritten: the newer one is made later instead.
  if (waiting_ || wall < nextAutosaveWall_.load()) return std::nullopt;
  // Copying over the last written copy reuses its strings: far cheaper for
  // this thread than allocating them all again.
  Copy snapshot;
  snapshot.swap(recycled_);
  return snapshot;
}

// Copies the entries and notes their version under one lock, so that the two belong together. With
// 4 saved, 4 submitted and 6 current, version 6 goes to the writer. Without realNow the delay is
// left as it is.
void PreferenceStore::HandOver(Copy snapshot, std::optional<double> realNow, double wall) {
  std::optional<std::uint64_t> due;
  {
    std::lock_guard lock(mutex_);
    held_ = false;
    if (realNow) dirtySeenAt_ = *realNow;
    // An explicit Save may have written everything meanwhile.
    if (version_ != savedVersion_ && version_ > submittedVersion_) {
      due = version_.load();
      CopyOver(entries_, snapshot);
      submittedVersion_ = *due;
    }
    tickArmed_ = dirtySeenAt_.has_value();
  }
  // Nothing new to write: the storage goes back for the next time, and the spacing does not start
  // again.
  if (!due) {
    Recycle(std::move(snapshot));
    return;
  }
  nextAutosaveWall_ = wall + kAutosaveSpacingSeconds;
  Submit(*due, std::move(snapshot));
}

// Skips TakeSlot, and with it both the spacing and the check for a waiting copy; Submit replaces
// that one with this newer copy.
void PreferenceStore::HandOverHeld() {
  if (inMemory_ || !held_.load(std::memory_order_acquire)) return;
  Copy snapshot;
  {
    std::lock_guard lock(writerMutex_);
    snapshot.swap(recycled_);
  }
  HandOver(std::move(snapshot), std::nullopt, WallNow());
}

void PreferenceStore::Submit(std::uint64_t version, Copy snapshot) {
  // Declared outside the locked block, so that a replaced copy is freed only after writerMutex_ is
  // released.
  std::optional<Waiting> replaced;
  {
    std::lock_guard lock(writerMutex_);
    if (writerStop_) return;
    // Newest wins: a copy still waiting is replaced, its strings kept for reuse.
    if (waiting_ && recycled_.empty()) recycled_.swap(waiting_->entries);
    replaced = std::move(waiting_);
    waiting_.emplace(Waiting{version, std::move(snapshot)});
    // The thread starts with the first copy, so a store that never autosaves has none.
    if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
  }
  writerWake_.notify_one();
}

void PreferenceStore::WriterLoop() {
  for (;;) {
    Waiting job;
    {
      std::unique_lock lock(writerMutex_);
      writerWake_.wait(lock, [this] { return waiting_.has_value() || writerStop_; });
      // Tests for work, not for the stop flag: a copy still waiting when the stop comes is written
      // before the thread ends.
      if (!waiting_) return;
      job = std::move(*waiting_);
      waiting_.reset();
      // Set under the same lock that clears waiting_. Otherwise WaitForAutosave could see neither
      // and return before the write.
      writerBusy_ = true;
    }
    {
      std::lock_guard saving(saveMutex_);
      // An explicit Save may have written these changes, or newer ones, meanwhile.
      if (job.version > savedVersion_.load()) Finish(job.version, WriteFile(Serialize(job.entries)));
    }
    {
      std::lock_guard lock(writerMutex_);
      // Gives the written copy back for reuse and takes whatever was there, which is then freed
      // outside the lock.
      recycled_.swap(job.entries);
      writerBusy_ = false;
    }
    Copy().swap(job.entries);  // freed here, not on the thread that ticks
    writerIdle_.notify_all();
  }
}

void PreferenceStore::Recycle(Copy&& unused) {
  if (inMemory_) return;
  std::lock_guard lock(writerMutex_);
  if (recycled_.empty()) recycled_.swap(unused);
}

void PreferenceStore::WaitForAutosave() {
  HandOverHeld();
  std::unique_lock lock(writerMutex_);
  writerIdle_.wait(lock, [this] { return !waiting_ && !writerBusy_; });
}

// The thread is moved out under the lock but joined without it, since the writer needs
// writerMutex_ to finish. A second call finds nothing to join, and Submit starts no new thread
// once writerStop_ is set.
void PreferenceStore::StopWriter(bool dropWaiting) {
  std::thread writer;
  {
    std::lock_guard lock(writerMutex_);
    writerStop_ = true;
    if (dropWaiting) waiting_.reset();
    writer.swap(writer_);
  }
  writerWake_.notify_one();
  if (writer.joinable()) writer.join();
}

// Behaves like closing and opening the store again: the new one sees only what was saved. With
// KeepAll that includes the latest changes if the Save succeeds; otherwise unsaved ones are lost.
std::unique_ptr<PreferenceStore> PreferenceStore::Restart(RestartMode mode) {
  if (mode == RestartMode::KeepAll) Save();
  // A waiting autosave counts as unsaved; one being written ends before the new store reads.
  StopWriter(true);
  // Keeps this store's destructor from handing over changes that now count as lost.
  held_ = false;
  if (!inMemory_) return std::make_unique<PreferenceStore>(folder_);
  auto next = InMemory();
  std::lock_guard lock(mutex_);
  next->entries_ = savedEntries_;
  // Also set in the new store, because a further Restart without a change in between reads
  // savedEntries_ and would otherwise come up empty.
  next->savedEntries_ = savedEntries_;
  return next;
}

}  // namespace engine
