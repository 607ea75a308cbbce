#pragma once
// A fresh folder under the system's temp folder for one fuzz process, removed at exit.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brio::fuzz {

inline const std::filesystem::path& TempFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "brio-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(TempFolder(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

}  // namespace brio::fuzz
