/*
 * Reads the declared module graph, checks the includes of the source tree against it and draws it
 * as text. Parse validates the names and folders, and the other functions work on the finished
 * graph. CheckIncludes walks each module's folder, uses OwnerOf to find the module of an included
 * file and accepts it if Reachable lists that module. Layers orders the modules by depth for
 * Diagram and is the place where a cycle is reported.
 */
#include "tests/structure/ModuleGraph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace brio::structure {
namespace fs = std::filesystem;

namespace {

// Empty parts are dropped, so "low low " with its trailing space gives two parts, not three.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep))
    if (!part.empty()) out.push_back(part);
  return out;
}

// The quoted name of an `#include "..."` line, or empty.
std::string QuotedInclude(const std::string& line) {
  // Blanks are allowed before and after the '#', as the preprocessor allows them. An angle-bracket
  // include or a missing closing quote gives an empty name.
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return {};
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return {};
  const std::size_t end = line.find('"', i + 1);
  return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// The '/' check keeps "yy/File.h" out of folder "y". The folder itself is not within itself;
// something must follow it.
bool Within(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

ModuleGraph ModuleGraph::Parse(const std::string& text) {
  ModuleGraph g;
  std::set<std::string> folders;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const auto parts = Split(line, ' ');
    // Two parts are a module without dependencies; the third part is the comma-separated list.
    if (parts.size() < 2 || parts.size() > 3) throw std::runtime_error("malformed module line: " + line);
    Module m{parts[0], parts[1], parts.size() == 3 ? Split(parts[2], ',') : std::vector<std::string>{}};
    if (!folders.insert(m.folder).second) throw std::runtime_error("two modules in folder " + m.folder);
    if (!g.modules_.emplace(m.name, m).second) throw std::runtime_error("module declared twice: " + m.name);
  }
  // Dependencies are checked after all lines are read, so a module may name one that is declared
  // further down.
  for (const auto& [name, m] : g.modules_)
    for (const auto& d : m.deps)
      if (!g.modules_.count(d)) throw std::runtime_error(name + " depends on unknown module " + d);
  return g;
}

std::set<std::string> ModuleGraph::Reachable(const std::string& name) const {
  std::set<std::string> seen;
  std::vector<std::string> todo{name};
  while (!todo.empty()) {
    std::string n = todo.back();
    todo.pop_back();
    // A name seen before is skipped, which also ends the walk when the graph has a cycle.
    if (!seen.insert(n).second) continue;
    const auto it = modules_.find(n);
    if (it != modules_.end())
      for (const auto& d : it->second.deps) todo.push_back(d);
  }
  return seen;
}

// With modules in "a" and "a/b", the file "a/b/F.h" belongs to the second, as its folder is
// longer. The pointer refers into the graph's map and must not outlive the graph.
const Module* ModuleGraph::OwnerOf(const std::string& path) const {
  const Module* best = nullptr;
  for (const auto& [name, m] : modules_)
    if (Within(path, m.folder) && (!best || m.folder.size() > best->folder.size())) best = &m;
  return best;
}

std::vector<std::vector<std::string>> ModuleGraph::Layers() const {
  std::map<std::string, int> layer;
  // Longest path down to a module without dependencies; a cycle is reported, never followed.
  std::set<std::string> open;
  std::function<int(const std::string&)> depth = [&](const std::string& n) -> int {
    // A finished depth is reused, so a module shared by many others is computed once.
    if (auto it = layer.find(n); it != layer.end()) return it->second;
    // The set open holds the modules on the current path; meeting one of them again means the path
    // has closed on itself.
    if (!open.insert(n).second) throw std::runtime_error("dependency cycle through " + n);
    int d = 0;
    // A module stands one above its deepest dependency: for c on b on a the depths are 2, 1 and 0.
    for (const auto& dep : modules_.at(n).deps) d = std::max(d, depth(dep) + 1);
    open.erase(n);
    return layer[n] = d;
  };
  std::vector<std::vector<std::string>> out;
  for (const auto& [name, m] : modules_) {
    const int d = depth(name);
    if (static_cast<int>(out.size()) <= d) out.resize(d + 1);
    out[d].push_back(name);
  }
  return out;
}

std::vector<Violation> CheckIncludes(const ModuleGraph& graph, const fs::path& root) {
  std::vector<Violation> out;
  for (const auto& [name, m] : graph.Modules()) {
    const fs::path dir = root / m.folder;
    // A declared module without a folder below root is skipped and gives no violation.
    if (!fs::is_directory(dir)) continue;
    const auto reachable = graph.Reachable(name);
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
      const std::string rel = fs::relative(it->path(), root).generic_string();
      if (it->is_directory()) {
        // OwnerOf expects a path inside a folder, so "/x" is added to ask who would own a file
        // placed directly in this one.
        const Module* owner = graph.OwnerOf(rel + "/x");
        // Comparing addresses works because both pointers refer to entries of the same map.
        // Without the stop, a nested module's files would be judged by the outer module's
        // dependencies too.
        if (owner != &m) it.disable_recursion_pending();  // another module's folder
        continue;
      }
      const auto ext = it->path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream file(it->path());
      std::string line;
      int number = 0;
      while (std::getline(file, line)) {
        ++number;
        const std::string inc = QuotedInclude(line);
        if (inc.empty()) continue;
        std::string resolved;
        // An include is tried from the source root first, then from the including file's folder.
        // From "high/detail", "../High.h" becomes "high/High.h", the form OwnerOf can match.
        if (fs::exists(root / inc)) {
          resolved = fs::path(inc).lexically_normal().generic_string();
        } else if (fs::exists(it->path().parent_path() / inc)) {
          resolved = fs::relative(it->path().parent_path() / inc, root).lexically_normal().generic_string();
        } else {
          continue;  // not a file of this tree
        }
        const Module* target = graph.OwnerOf(resolved);
        // A file of the tree that no module owns has a null target and is reported with an empty
        // target name.
        if (target && reachable.count(target->name)) continue;
        out.push_back({rel, number, inc, name, target ? target->name : ""});
      }
    }
  }
  return out;
}

std::string Describe(const Violation& v) {
  std::string s = v.file + ":" + std::to_string(v.line) + ": includes \"" + v.include + "\"";
  if (v.target.empty()) return s + ", which belongs to no module";
  return s + " of module " + v.target + ", which is not among the dependencies of " + v.owner;
}

std::string Diagram(const ModuleGraph& graph) {
  std::string out = "    module                     folder                      depends on (directly)\n";
  const auto layers = graph.Layers();
  // The highest layer is printed first. Testing i before the decrement lets the unsigned index
  // reach 0 without wrapping.
  for (std::size_t i = layers.size(); i-- > 0;) {
    for (const auto& name : layers[i]) {
      const Module& m = graph.Modules().at(name);
      std::string line = "    " + name;
      // The folder column starts at offset 31, or one space after a name too long for it; the next
      // column does the same at 59.
      line.resize(std::max<std::size_t>(line.size() + 1, 31), ' ');
      line += m.folder;
      line.resize(std::max<std::size_t>(line.size() + 1, 59), ' ');
      // A sorted copy keeps the text independent of the order in which dependencies were declared.
      std::vector<std::string> sorted = m.deps;
      std::sort(sorted.begin(), sorted.end());
      std::string deps;
      for (const auto& d : sorted) deps += (deps.empty() ? "" : ", ") + d;
      out += line + (deps.empty() ? "-" : deps) + "\n";
    }
  }
  return out;
}

}  // namespace brio::structure
