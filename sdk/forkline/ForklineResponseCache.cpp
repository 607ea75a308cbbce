/*
 * Keeps one experiment response on disk and reads it back, and reads a second, shipped response
 * from the build's data. Saving turns the record into compact JSON and writes it under a lock.
 * Loading checks that the file exists and then its size, reads the text, and parses it with the
 * limits the caller gave. Both readers end in the same parse helper, and their failures become a
 * log line and an empty result.
 */
#include "sdk/forkline/ForklineResponseCache.h"

#include <filesystem>
#include <mutex>

#include "sdk/core/files/FileSystem.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Forkline {

namespace {

// A function-local static is built on first use, even when several threads arrive together, and
// all ForklineResponseCache objects share it. LoadDefaultResponse does not take it, as nothing
// here writes the shipped file.
std::mutex& CacheLock() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Logging::ILogger> Log() { return Logging::LoggerFactory::Create(ForklineResponseCache::kFullTypeName); }

// A file larger than the cap is refused unread (a damaged or planted file).
bool TooLarge(std::string_view relativePath, const Foundation::TargetDirectory& target, std::size_t maxBytes) {
  // The error_code overload reports failure without throwing. When the size cannot be had the
  // answer is false, so the caller goes on to the read, inside its own try. A file of exactly
  // maxBytes passes: with a cap of 4194304 bytes, 4194305 is the first size refused.
  std::error_code ec;
  const auto size = std::filesystem::file_size(target.ToPath(relativePath), ec);
  return !ec && size > maxBytes;
}

std::optional<ForklineResponseData> ParseLogged(const std::string& text, const ForklineReadLimits& limits,
                                                const std::string& what) {
  try {
    // Parse throws JsonPayloadException with text that does not quote the file, so that message
    // may be logged; other exceptions fall to the handler that logs the type alone.
    return ForklineResponseData::Parse(text, limits);
  } catch (const JsonPayloadException& e) {
    Log()->LogError("Failed to deserialize " + what + ". " + std::string(e.TypeName()) + " " + e.what());
  } catch (...) {
    // The parser's text quotes the file, which may hold keys: name the type only.
    Log()->LogError("Failed to deserialize " + what + ". " + Foundation::ExceptionTypeName(std::current_exception()) +
                    " The file is not valid JSON.");
  }
  return std::nullopt;
}

}  // namespace

void ForklineResponseCache::Save(const ForklineResponseData& data) const {
  std::string text;
  try {
    // Invalid UTF-8 is written as the replacement character; with the default handler a single bad
    // byte would throw and the whole save would be lost.
    text = data.ToJson().dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    const auto e = std::current_exception();
    Log()->LogError("Failed to serialize ForklineConfig. " + Foundation::ExceptionTypeName(e) + " " +
                    Foundation::ExceptionMessage(e));
    return;
  }
  // Taken only after the text is ready, so other threads wait for the file write but not for the
  // serialising.
  std::lock_guard lock(CacheLock());
  try {
    Foundation::IFileSystem::Default().WriteTextFile(kRelativePath, Foundation::TargetDirectory::Persistent, text, true);
  } catch (...) {
    Log()->LogError("Failed to save ForklineConfig to cache. " + Foundation::ExceptionMessage(std::current_exception()));
  }
}

std::optional<ForklineResponseData> ForklineResponseCache::Load(const ForklineReadLimits& limits) const {
  std::string text;
  {
    // Existence, size and content are checked under one lock, so no Save in this process can swap
    // the file between the steps.
    std::lock_guard lock(CacheLock());
    try {
      auto& fs = Foundation::IFileSystem::Default();
      // A missing cache is the normal first start, hence no log line.
      if (!fs.FileExists(kRelativePath, Foundation::TargetDirectory::Persistent)) return std::nullopt;
      if (TooLarge(kRelativePath, Foundation::TargetDirectory::Persistent, limits.MaxBytes)) {
        Log()->LogError("Failed to deserialize ForklineConfig cache. The file is larger than " +
                        std::to_string(limits.MaxBytes) + " bytes.");
        return std::nullopt;
      }
      text = fs.ReadTextFile(kRelativePath, Foundation::TargetDirectory::Persistent);
    } catch (...) {
      Log()->LogError("Failed to read ForklineConfig  cache. " + Foundation::ExceptionMessage(std::current_exception()));
      return std::nullopt;
    }
  }
  // Parsed outside the lock, on a private copy of the text.
  return ParseLogged(text, limits, "ForklineConfig cache");
}

std::optional<ForklineResponseData> LoadDefaultResponse(const ForklineReadLimits& limits) {
  constexpr std::string_view kPath = "Forkline/default-response-data.json";
  std::string text;
  try {
    auto& fs = Foundation::IFileSystem::Default();
    if (!fs.FileExists(kPath, Foundation::TargetDirectory::StreamingAssets)) return std::nullopt;
    if (TooLarge(kPath, Foundation::TargetDirectory::StreamingAssets, limits.MaxBytes)) {
      Log()->LogError("Failed to deserialize the default Forkline response; it is ignored. The file is larger than " +
                      std::to_string(limits.MaxBytes) + " bytes.");
      return std::nullopt;
    }
    text = fs.ReadTextFile(kPath, Foundation::TargetDirectory::StreamingAssets);
  } catch (...) {
    Log()->LogError("Failed to read the default Forkline response. " +
                    Foundation::ExceptionMessage(std::current_exception()));
    return std::nullopt;
  }
  return ParseLogged(text, limits, "the default Forkline response; it is ignored");
}

}  // namespace Zephyr::Sdk::Forkline
