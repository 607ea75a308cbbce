/*
 * Turns a folder kind and relative parts into a path and does the blocking disk work on it. The
 * async methods run the blocking ones on a worker, and line reading goes through ReadTextFile.
 * Low-level helpers report failures as filesystem_error carrying an errno value; WriteTextFile
 * translates these into FileOperationException, while reading and deleting let them through.
 */
#include "sdk/core/files/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/Errors.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Foundation {
namespace fs = std::filesystem;

std::string_view TargetDirectory::Name() const {
  switch (kind_) {
    case Kind::None: return "None";
    case Kind::Cache: return "Cache";
    case Kind::Persistent: return "Persistent";
    case Kind::StreamingAssets: return "StreamingAssets";
  }
  return "None";
}

fs::path TargetDirectory::RootPath() const {
  switch (kind_) {
    case Kind::None: return {};
    case Kind::Cache: return fs::path(ApplicationInfo::TemporaryCachePath()) / "Zephyr";
    case Kind::Persistent: return fs::path(ApplicationInfo::PersistentDataPath()) / "Zephyr";
    case Kind::StreamingAssets: return fs::path(ApplicationInfo::StreamingAssetsPath());
  }
  return {};
}

// The braces pick the initializer_list overload; without them this would call itself without end.
fs::path TargetDirectory::ToPath(std::string_view relativePath) const { return ToPath({relativePath}); }

fs::path TargetDirectory::ToPath(std::initializer_list<std::string_view> parts) const {
  fs::path p = RootPath();
  // None has an empty root, so the first part becomes the path as it stands. For Cache, {"logs",
  // "a.txt"} gives the temporary cache folder followed by Zephyr/logs/a.txt.
  for (std::string_view part : parts) p = p.empty() ? fs::path(part) : p / fs::path(part);
  return p;
}

std::string_view ToString(FileOperationError error) {
  switch (error) {
    case FileOperationError::Other: return "Other";
    case FileOperationError::NoDiskSpace: return "NoDiskSpace";
    case FileOperationError::SharingViolation: return "SharingViolation";
    case FileOperationError::FileNotFound: return "FileNotFound";
  }
  return "Other";
}

// The base class is built before the members, so the message is formatted from filePath before
// filePath_ takes it over by move.
FileOperationException::FileOperationException(std::string filePath, FileOperationError error,
                                               std::exception_ptr cause)
    : SdkException(Format("File operation at {0} failed. Error: {1}. Reason: {2}", filePath, ToString(error),
                          ExceptionTypeName(cause) + ": " + ExceptionMessage(cause)),
                   cause),
      filePath_(std::move(filePath)),
      error_(error) {}

namespace {

// Groups errno values into the few causes a caller can act on. A refused permission counts as
// SharingViolation just like a busy file, and ENOTDIR, where a parent in the path is a plain file,
// counts as FileNotFound.
FileOperationError Classify(const std::error_code& ec) {
  switch (ec.value()) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY: return FileOperationError::SharingViolation;
    case ENOENT:
    case ENOTDIR: return FileOperationError::FileNotFound;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return FileOperationError::NoDiskSpace;
    default: return FileOperationError::Other;
  }
}

[[noreturn]] void ThrowFs(const std::string& what, const fs::path& path, int err) {
  throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

// Writes the whole text and forces it to the disk before returning.
void WriteAll(const fs::path& path, std::string_view contents) {
  // O_TRUNC empties an existing file right here, before any new byte is written, so a direct write
  // that fails later has already lost the old text.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFs("Cannot open file for writing", path, errno);
  std::size_t done = 0;
  while (done < contents.size()) {
    // write may take fewer bytes than asked, so the loop goes on from done until all are out.
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      // Interrupted by a signal before anything was written: the same piece is tried again.
      if (errno == EINTR) continue;
      // Kept before close, which may overwrite errno.
      int err = errno;
      ::close(fd);
      ThrowFs("Cannot write file", path, err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ThrowFs("Cannot flush file", path, err);
  }
  if (::close(fd) != 0) ThrowFs("Cannot close file", path, errno);
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowFs("Cannot open file for reading", path, errno != 0 ? errno : ENOENT);
  std::ostringstream ss;
  // An empty file inserts nothing and sets the fail bit on ss; str() still returns the empty
  // string, so that is not treated as an error.
  ss << in.rdbuf();
  if (in.bad()) ThrowFs("Cannot read file", path, EIO);
  return ss.str();
}

// Ends a line at "\n", "\r" or "\r\n". "a\r\nb\n\nc" gives "a", "b", "" and "c"; a break at the
// very end adds no empty last line, and empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Matches the whole name, byte by byte and case-sensitively, without recursion. star remembers the
// latest '*' and mark where its run in the name ends; on a mismatch that run grows by one and
// matching resumes behind the star. For "*.tmp" against "a.b.tmp", the first '.' matches, 'b'
// fails against 't', and the run grows until it covers "a.b".
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

// Returns paths with the root included, in whatever order the directory iterator yields, so pass
// them on with TargetDirectory::None. A root that does not exist throws filesystem_error.
std::vector<std::string> IFileSystem::EnumerateFiles(std::string_view relativePath, const TargetDirectory& target,
                                                     const FileSearchOptions& options) {
  fs::path root = target.ToPath(relativePath);
  std::vector<std::string> out;
  auto consider = [&](const fs::directory_entry& e) {
    if (e.is_regular_file() && WildcardMatch(options.Pattern, e.path().filename().string()))
      out.push_back(e.path().string());
  };
  if (options.IncludeSubdirectories) {
    for (auto& e : fs::recursive_directory_iterator(root)) consider(e);
  } else {
    for (auto& e : fs::directory_iterator(root)) consider(e);
  }
  return out;
}

std::unique_ptr<std::ostream> IFileSystem::OpenWritingStream(const fs::path& absolutePath, FileMode mode, FileShare) {
  bool exists = fs::exists(absolutePath);
  if (mode == FileMode::CreateNew && exists) ThrowFs("File already exists", absolutePath, EEXIST);
  if ((mode == FileMode::Open || mode == FileMode::Truncate) && !exists)
    ThrowFs("File not found", absolutePath, ENOENT);
  std::ios::openmode m = std::ios::binary | std::ios::out;
  if (mode == FileMode::Append) m |= std::ios::app;
  else if (mode == FileMode::Open || mode == FileMode::OpenOrCreate) m |= exists ? std::ios::in : std::ios::openmode{};
  else m |= std::ios::trunc;
  auto stream = std::make_unique<std::fstream>(absolutePath, m);
  if (!*stream) ThrowFs("Cannot open file for writing", absolutePath, errno != 0 ? errno : EACCES);
  return stream;
}

std::vector<std::string> IFileSystem::ReadTextFileLines(std::string_view relativePath, const TargetDirectory& target) {
  return SplitLines(ReadTextFile(relativePath, target));
}

// The reference outlives the temporary pointer because DefaultShared keeps its own copy for good.
IFileSystem& IFileSystem::Default() { return *DefaultShared(); }

std::shared_ptr<IFileSystem> IFileSystem::DefaultShared() {
  // Allocated and never deleted, so code that runs during static destruction can still use the
  // file system.
  static std::shared_ptr<IFileSystem>* instance = new std::shared_ptr<IFileSystem>(
      std::make_shared<DefaultFileSystem>(Logging::LoggerFactory::Create("Zephyr.Sdk.Foundation.DefaultFileSystem")));
  return *instance;
}

DefaultFileSystem::DefaultFileSystem(std::shared_ptr<Logging::ILogger> logger) : logger_(std::move(logger)) {}

bool DefaultFileSystem::FileExists(std::string_view relativePath, const TargetDirectory& target) {
  std::error_code ec;
  // The error_code form does not throw on a file system error: a path that cannot be examined
  // reads as false, as does a directory.
  return fs::is_regular_file(target.ToPath(relativePath), ec);
}

void DefaultFileSystem::DeleteFile(std::string_view relativePath, const TargetDirectory& target) {
  fs::path path = target.ToPath(relativePath);
  std::error_code ec;
  // Removing a file that is not there sets no error, so deleting twice is fine.
  fs::remove(path, ec);
  if (ec) throw fs::filesystem_error("Cannot delete file", path, ec);
}

std::string DefaultFileSystem::ReadTextFile(std::string_view relativePath, const TargetDirectory& target) {
  fs::path path = target.ToPath(relativePath);
  if (logger_) logger_->LogTrace("Reading text file from " + path.string() + ".");
  std::string text = ReadWhole(path);
  if (target == TargetDirectory::StreamingAssets &&
      ApplicationInfo::GetTargetRuntimePlatform() == TargetRuntimePlatform::Android) {
    // The package's reader hands the text back line by line, each ended by one line break.
    std::string joined;
    // Each break shrinks or keeps its length and only an unended last line gains one character, so
    // one extra is enough: "a\r\nb" becomes "a\nb\n".
    joined.reserve(text.size() + 1);
    for (auto& line : SplitLines(text)) {
      joined += line;
      joined += '\n';
    }
    return joined;
  }
  return text;
}

engine::Task<std::string> DefaultFileSystem::ReadTextFileAsync(std::string relativePath, TargetDirectory target) {
  // The job has its own copy of the path but only a bare this, so the file system must outlive the
  // read.
  auto read = engine::RunOnWorker([this, relativePath, target] { return ReadTextFile(relativePath, target); });
  co_return co_await read;
}

engine::Task<std::optional<std::string>> DefaultFileSystem::TryReadTextFileAsync(std::string relativePath,
                                                                                 TargetDirectory target) {
  // Only this check gives nullopt; a failure in the read itself is thrown to the awaiting caller.
  if (!FileExists(relativePath, target)) co_return std::nullopt;
  auto read = ReadTextFileAsync(std::move(relativePath), target);
  co_return co_await read;
}

void DefaultFileSystem::WriteTextFile(std::string_view relativePath, const TargetDirectory& target,
                                      std::string_view contents, bool twoStepSave) {
  fs::path path = target.ToPath(relativePath);
  if (logger_) logger_->LogTrace("Writing text file to " + path.string() + ".");
  if (target == TargetDirectory::StreamingAssets)
    throw engine::InvalidOperationError("Cannot write to StreamingAssets directory outside of Editor!");
  fs::path temp = path;
  // "save.json" is written as "save.json.tmp" in the same folder, since a rename cannot cross file
  // systems. Two-step saves of one path share this name and must not overlap.
  temp += ".tmp";
  try {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    if (twoStepSave) {
      // Rename over the old file: at every moment either the old or the new text is complete on disk.
      WriteAll(temp, contents);
      fs::rename(temp, path);
    } else {
      WriteAll(path, contents);
    }
  } catch (const fs::filesystem_error& e) {
    if (twoStepSave) {
      std::error_code ignored;
      // The error_code form keeps a failed clean-up from replacing the write error, which is still
      // the current exception below.
      fs::remove(temp, ignored);
    }
    throw FileOperationException(path.string(), Classify(e.code()), std::current_exception());
  }
}

engine::Task<> DefaultFileSystem::WriteTextFileAsync(std::string relativePath, TargetDirectory target,
                                                     std::string contents, bool twoStepSave) {
  // contents moves into the job, which keeps the text alive for the string_view that WriteTextFile
  // takes.
  auto write = engine::RunOnWorker([this, relativePath, target, contents = std::move(contents), twoStepSave] {
    WriteTextFile(relativePath, target, contents, twoStepSave);
  });
  co_await write;
}

}  // namespace Zephyr::Sdk::Foundation
