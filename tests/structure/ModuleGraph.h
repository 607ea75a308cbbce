#pragma once
// The declared module graph (written by CMake: "<target> <folder> <dep,dep>")
// and the check that a module's sources include only headers of itself and of
// the modules it depends on, directly or through them.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace brio::structure {

struct Module {
  std::string name;
  std::string folder;  // relative to the source root, '/'-separated
  std::vector<std::string> deps;
};

struct Violation {
  std::string file;     // relative to the source root
  int line = 0;
  std::string include;  // the text between the quotes
  std::string owner;    // the module that includes
  std::string target;   // the module the header belongs to, or "" when it belongs to none
};

class ModuleGraph {
 public:
  // Throws std::runtime_error on a malformed line, a duplicate name or folder, or an unknown dependency.
  static ModuleGraph Parse(const std::string& text);

  const std::map<std::string, Module>& Modules() const { return modules_; }
  // Every module `name` may use: itself and its dependencies' closure.
  std::set<std::string> Reachable(const std::string& name) const;
  // The module whose folder is the deepest one holding `path`, or none.
  const Module* OwnerOf(const std::string& path) const;
  // Modules in dependency order (every module after its dependencies), names sorted within a layer.
  std::vector<std::vector<std::string>> Layers() const;

 private:
  std::map<std::string, Module> modules_;
};

// Scans every .h/.cpp of every module below `root`.
std::vector<Violation> CheckIncludes(const ModuleGraph& graph, const std::filesystem::path& root);
std::string Describe(const Violation& v);

// The diagram kept in docs/architecture.md between the markers.
std::string Diagram(const ModuleGraph& graph);
inline constexpr const char* kDiagramBegin = "<!-- module graph: generated from CMake, checked by tests/structure -->";
inline constexpr const char* kDiagramEnd = "<!-- end of module graph -->";

}  // namespace brio::structure
