#include "sdk/forkline/ForklineResponseCache.h"

#include <mutex>

#include "sdk/core/files/FileSystem.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Forkline {

namespace {

std::mutex& CacheLock() {
  static std::mutex m;
  return m;
}

std::shared_ptr<Logging::ILogger> Log() { return Logging::LoggerFactory::Create(ForklineResponseCache::kFullTypeName); }

}  // namespace

void ForklineResponseCache::Save(const ForklineResponseData& data) const {
  std::string text;
  try {
    text = data.ToJson().dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (...) {
    const auto e = std::current_exception();
    Log()->LogError("Failed to serialize ForklineConfig. " + Foundation::ExceptionTypeName(e) + " " +
                    Foundation::ExceptionMessage(e));
    return;
  }
  std::lock_guard lock(CacheLock());
  try {
    Foundation::IFileSystem::Default().WriteTextFile(kRelativePath, Foundation::TargetDirectory::Persistent, text, true);
  } catch (...) {
    Log()->LogError("Failed to save ForklineConfig to cache. " + Foundation::ExceptionMessage(std::current_exception()));
  }
}

std::optional<ForklineResponseData> ForklineResponseCache::Load() const {
  std::string text;
  {
    std::lock_guard lock(CacheLock());
    try {
      auto& fs = Foundation::IFileSystem::Default();
      if (!fs.FileExists(kRelativePath, Foundation::TargetDirectory::Persistent)) return std::nullopt;
      text = fs.ReadTextFile(kRelativePath, Foundation::TargetDirectory::Persistent);
    } catch (...) {
      Log()->LogError("Failed to read ForklineConfig  cache. " + Foundation::ExceptionMessage(std::current_exception()));
      return std::nullopt;
    }
  }
  try {
    return ForklineResponseData::FromJson(Json::parse(text));
  } catch (const JsonPayloadException& e) {
    Log()->LogError("Failed to deserialize ForklineConfig cache. " + std::string(e.TypeName()) + " " + e.what());
  } catch (...) {
    // The parser's text quotes the file, which may hold keys: name the type only.
    Log()->LogError("Failed to deserialize ForklineConfig cache. " +
                    Foundation::ExceptionTypeName(std::current_exception()) + " The file is not valid JSON.");
  }
  return std::nullopt;
}

std::optional<ForklineResponseData> LoadDefaultResponse() {
  constexpr std::string_view kPath = "Forkline/default-response-data.json";
  std::string text;
  try {
    auto& fs = Foundation::IFileSystem::Default();
    if (!fs.FileExists(kPath, Foundation::TargetDirectory::StreamingAssets)) return std::nullopt;
    text = fs.ReadTextFile(kPath, Foundation::TargetDirectory::StreamingAssets);
  } catch (...) {
    Log()->LogError("Failed to read the default Forkline response. " +
                    Foundation::ExceptionMessage(std::current_exception()));
    return std::nullopt;
  }
  try {
    return ForklineResponseData::FromJson(Json::parse(text));
  } catch (...) {
    Log()->LogError("Failed to deserialize the default Forkline response; it is ignored. " +
                    Foundation::ExceptionTypeName(std::current_exception()));
  }
  return std::nullopt;
}

}  // namespace Zephyr::Sdk::Forkline
