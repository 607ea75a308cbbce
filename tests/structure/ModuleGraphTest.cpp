/*
 * Applies the module graph checks to the real source tree and to small graphs written in the
 * tests. The real graph is read from the file named by BRIO_MODULE_GRAPH, and both the includes
 * and the documented diagram must agree with it. The remaining tests use a fixture folder and
 * inline texts to show that the checker finds wrong includes and that bad graphs are refused.
 */
#include "tests/structure/ModuleGraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
namespace fs = std::filesystem;
using brio::structure::ModuleGraph;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

ModuleGraph RealGraph() { return ModuleGraph::Parse(ReadFile(BRIO_MODULE_GRAPH)); }

TEST(ModuleGraphTest, EveryModuleIncludesOnlyItsDependencies) {
  const auto violations = brio::structure::CheckIncludes(RealGraph(), BRIO_SOURCE_DIR);
  // Each violation becomes its own failure, so one run lists them all.
  for (const auto& v : violations) ADD_FAILURE() << brio::structure::Describe(v);
}

TEST(ModuleGraphTest, TheDocumentedDiagramIsTheBuiltOne) {
  const fs::path doc = fs::path(BRIO_SOURCE_DIR) / "docs/architecture.md";
  std::string text = ReadFile(doc);
  const std::string begin = brio::structure::kDiagramBegin, end = brio::structure::kDiagramEnd;
  const auto b = text.find(begin), e = text.find(end);
  // The offsets are used in substr and replace below, so a missing marker has to end the test
  // here.
  ASSERT_NE(b, std::string::npos) << "docs/architecture.md lacks the marker " << begin;
  ASSERT_NE(e, std::string::npos) << "docs/architecture.md lacks the marker " << end;
  // The diagram stands between the markers with a blank line on each side.
  const std::string expected = "\n\n" + brio::structure::Diagram(RealGraph()) + "\n";
  const std::string shown = text.substr(b + begin.size(), e - b - begin.size());
  if (shown == expected) return;
  // With the variable set, only the text between the markers is replaced, and the test passes
  // after the rewrite.
  if (std::getenv("BRIO_UPDATE_DOCS")) {
    text.replace(b + begin.size(), e - b - begin.size(), expected);
    std::ofstream(doc) << text;
    return;
  }
  ADD_FAILURE() << "docs/architecture.md shows another module graph; run this test with BRIO_UPDATE_DOCS=1 to "
                   "rewrite it. Expected:\n"
                << expected;
}

TEST(ModuleGraphTest, CheckerNamesTheFileAndTheIncludeOfAWrongDependency) {
  // Only high may use low, so the fixture's include of high from low goes the wrong way.
  const auto graph = ModuleGraph::Parse("low low \nhigh high low\n");
  const auto violations = brio::structure::CheckIncludes(graph, fs::path(BRIO_SOURCE_DIR) / "tests/structure/fixture");
  std::vector<std::string> described;
  for (const auto& v : violations) described.push_back(brio::structure::Describe(v));
  // Directory iteration has no fixed order, so the texts are sorted before comparing.
  std::sort(described.begin(), described.end());
  EXPECT_EQ(described, (std::vector<std::string>{
                           "high/detail/Inner.h:4: includes \"stray/Stray.h\", which belongs to no module",
                           "low/Low.h:3: includes \"high/High.h\" of module high, which is not among the "
                           "dependencies of low",
                       }));
}

TEST(ModuleGraphTest, DependenciesCountThroughOtherModules) {
  const auto graph = ModuleGraph::Parse("a x \nb y a\nc z b\n");
  EXPECT_EQ(graph.Reachable("c"), (std::set<std::string>{"a", "b", "c"}));
  EXPECT_EQ(graph.OwnerOf("y/q/File.h")->name, "b");
  // "yy" begins with "y" but is another folder.
  EXPECT_EQ(graph.OwnerOf("yy/File.h"), nullptr);
  EXPECT_EQ(graph.Layers(), (std::vector<std::vector<std::string>>{{"a"}, {"b"}, {"c"}}));
}

TEST(ModuleGraphTest, RefusesAMalformedGraph) {
  // In order: an unknown dependency, a name declared twice, a shared folder, a line without a
  // folder, and a cycle. The cycle passes Parse and throws only in Layers, which is why both are
  // called.
  for (const char* text : {"a x b\n", "a x \na y\n", "a x \nb x\n", "a\n", "a x b\nb y a\n"}) {
    EXPECT_ANY_THROW({
      const auto g = ModuleGraph::Parse(text);
      g.Layers();
    }) << text;
  }
}

}  // namespace
