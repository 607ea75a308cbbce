/*
 * Gives the SDK one interface for files, addressed by a TargetDirectory and a relative path.
 * Overloads taking a single path forward to the two-part form with None, whose empty root leaves
 * the path unchanged. An implementation has to supply existence checks, deletion, whole-text
 * reading and writing; listing, line reading and writing streams have ready-made bodies it may
 * override. DefaultFileSystem is the disk implementation, shared through Default and
 * DefaultShared.
 */
#pragma once
// File access under the SDK's fixed folders. Relative paths are resolved under
// a TargetDirectory: Cache and Persistent keep the SDK's files in a "Zephyr"
// folder, StreamingAssets is the read-only data folder, None takes the path as given.

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Task.h"
#include "sdk/core/foundation/Exceptions.h"

namespace Zephyr::Sdk::Logging {
class ILogger;
}

namespace Zephyr::Sdk::Foundation {

// A small value around Kind, cheap to copy, which is why the async methods take it by value.
class TargetDirectory {
 public:
  enum class Kind { None, Cache, Persistent, StreamingAssets };
  static const TargetDirectory None;
  static const TargetDirectory Cache;
  static const TargetDirectory Persistent;
  static const TargetDirectory StreamingAssets;

  constexpr explicit TargetDirectory(Kind kind) : kind_(kind) {}
  Kind GetKind() const { return kind_; }
  std::string_view Name() const;
  std::filesystem::path RootPath() const;
  // Root joined with the parts; an absolute part replaces what is before it.
  std::filesystem::path ToPath(std::string_view relativePath) const;
  std::filesystem::path ToPath(std::initializer_list<std::string_view> parts) const;

  // Compares the kind alone; DefaultFileSystem relies on it to single out StreamingAssets.
  friend bool operator==(const TargetDirectory&, const TargetDirectory&) = default;

 private:
  Kind kind_;
};

// Defined after the class because its type is incomplete inside its own body. The constexpr
// constructor makes these constants ready before any dynamic initialisation, so other static
// objects may use them.
inline const TargetDirectory TargetDirectory::None{TargetDirectory::Kind::None};
inline const TargetDirectory TargetDirectory::Cache{TargetDirectory::Kind::Cache};
inline const TargetDirectory TargetDirectory::Persistent{TargetDirectory::Kind::Persistent};
inline const TargetDirectory TargetDirectory::StreamingAssets{TargetDirectory::Kind::StreamingAssets};

// The defaults take every regular file directly inside the folder.
struct FileSearchOptions {
  std::string Pattern = "*";  // '*' and '?' wildcards on the file name
  bool IncludeSubdirectories = false;
};

enum class FileOperationError { Other = 0, NoDiskSpace = 1, SharingViolation = 2, FileNotFound = 3 };
std::string_view ToString(FileOperationError error);

// Thrown by DefaultFileSystem when a text write fails on the disk; the original filesystem_error
// is handed on as the cause. A write to StreamingAssets is refused with InvalidOperationError
// instead.
class FileOperationException : public SdkException {
 public:
  FileOperationException(std::string filePath, FileOperationError error, std::exception_ptr cause);
  std::string_view TypeName() const override { return "FileOperationException"; }
  const std::string& FilePath() const { return filePath_; }
  FileOperationError Error() const { return error_; }

 private:
  std::string filePath_;
  FileOperationError error_;
};

// CreateNew fails if the file exists; Open and Truncate fail if it does not. Create and Truncate
// empty an existing file, Open and OpenOrCreate keep its bytes, and Append writes at its end.
enum class FileMode { CreateNew, Create, Open, OpenOrCreate, Truncate, Append };
enum class FileShare { None, Read, Write, ReadWrite };

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  virtual bool FileExists(const std::filesystem::path& absolutePath) {
    return FileExists(absolutePath.string(), TargetDirectory::None);
  }
  virtual bool FileExists(std::string_view relativePath, const TargetDirectory& target) = 0;

  virtual std::vector<std::string> EnumerateFiles(const std::filesystem::path& absolutePath,
                                                  const FileSearchOptions& options) {
    return EnumerateFiles(absolutePath.string(), TargetDirectory::None, options);
  }
  // The base version walks the real disk, so an implementation that stores files elsewhere must
  // override it, and OpenWritingStream likewise.
  virtual std::vector<std::string> EnumerateFiles(std::string_view relativePath, const TargetDirectory& target,
                                                  const FileSearchOptions& options);

  virtual void DeleteFile(const std::filesystem::path& absolutePath) {
    DeleteFile(absolutePath.string(), TargetDirectory::None);
  }
  virtual void DeleteFile(std::string_view relativePath, const TargetDirectory& target) = 0;

  virtual std::unique_ptr<std::ostream> OpenWritingStream(const std::filesystem::path& absolutePath, FileMode mode,
                                                          FileShare share);

  virtual std::vector<std::string> ReadTextFileLines(const std::filesystem::path& absolutePath) {
    return ReadTextFileLines(absolutePath.string(), TargetDirectory::None);
  }
  // Built on ReadTextFile, so an implementation gets line reading from its own text reading.
  virtual std::vector<std::string> ReadTextFileLines(std::string_view relativePath, const TargetDirectory& target);

  virtual std::string ReadTextFile(std::string_view relativePath, const TargetDirectory& target) = 0;
  // Takes the path by value, because a coroutine may still need it after the caller's string is
  // gone.
  virtual engine::Task<std::string> ReadTextFileAsync(std::string relativePath, TargetDirectory target) = 0;
  // None when the file does not exist.
  virtual engine::Task<std::optional<std::string>> TryReadTextFileAsync(std::string relativePath,
                                                                        TargetDirectory target) = 0;

  // Not virtual: it forwards to the four-argument form with a direct write, so an implementation
  // overrides only that one. Ask for the two-step save where losing the old text would matter.
  void WriteTextFile(std::string_view relativePath, const TargetDirectory& target, std::string_view contents) {
    WriteTextFile(relativePath, target, contents, false);
  }
  // With the two-step save the old file is replaced only once the new text is
  // on disk, so a failure leaves the previous file as it was.
  virtual void WriteTextFile(std::string_view relativePath, const TargetDirectory& target, std::string_view contents,
                             bool twoStepSave) = 0;
  engine::Task<> WriteTextFileAsync(std::string relativePath, TargetDirectory target, std::string contents) {
    return WriteTextFileAsync(std::move(relativePath), target, std::move(contents), false);
  }
  virtual engine::Task<> WriteTextFileAsync(std::string relativePath, TargetDirectory target, std::string contents,
                                            bool twoStepSave) = 0;

  // One DefaultFileSystem for the whole process.
  static IFileSystem& Default();
  // For holders that need to share ownership; Default gives a plain reference to the same object.
  static std::shared_ptr<IFileSystem> DefaultShared();
};

// Does its work with blocking calls, which the async methods move to a worker. The using lines
// bring back the base overloads that the overrides of the same names would otherwise hide.
class DefaultFileSystem : public IFileSystem {
 public:
  explicit DefaultFileSystem(std::shared_ptr<Logging::ILogger> logger);

  using IFileSystem::DeleteFile;
  using IFileSystem::FileExists;
  using IFileSystem::WriteTextFile;
  using IFileSystem::WriteTextFileAsync;

  bool FileExists(std::string_view relativePath, const TargetDirectory& target) override;
  void DeleteFile(std::string_view relativePath, const TargetDirectory& target) override;
  std::string ReadTextFile(std::string_view relativePath, const TargetDirectory& target) override;
  engine::Task<std::string> ReadTextFileAsync(std::string relativePath, TargetDirectory target) override;
  engine::Task<std::optional<std::string>> TryReadTextFileAsync(std::string relativePath,
                                                                TargetDirectory target) override;
  void WriteTextFile(std::string_view relativePath, const TargetDirectory& target, std::string_view contents,
                     bool twoStepSave) override;
  engine::Task<> WriteTextFileAsync(std::string relativePath, TargetDirectory target, std::string contents,
                                    bool twoStepSave) override;

 private:
  // May be null, which only turns the trace messages off. The async methods reach it from a
  // worker.
  std::shared_ptr<Logging::ILogger> logger_;
};

}  // namespace Zephyr::Sdk::Foundation
