/*
 * Checks the registry that stands in for reflection: classes are registered by name with their
 * bases, then found, compared and created through their TypeInfo. The types below form a small
 * family with one member for each situation, such as an abstract class, a second base or a failing
 * constructor. RegisterAll enters them and comes first in each test, which lets a test run alone;
 * repeating it is harmless because the first registration of a class or name stays.
 */
#include <gtest/gtest.h>

#include <any>
#include <stdexcept>

#include "sdk/core/foundation/ReflectionUtility.h"

using namespace Zephyr::Sdk::Foundation;

namespace {

struct IPlugin {
  virtual ~IPlugin() = default;
  virtual int Id() const = 0;
};
struct ISpecialPlugin : IPlugin {};
struct IOther {
  virtual ~IOther() = default;
};
// Leaves Id open and adds Hook, so it cannot be created and is listed only when abstract classes
// are asked for.
struct AbstractPlugin : IPlugin {
  virtual void Hook() = 0;
};
struct PluginA : IPlugin {
  int Id() const override { return 1; }
};
// Reaches IPlugin only by way of AbstractPlugin and has IOther as a second base, so pointers to
// its two interfaces hold different addresses.
struct PluginB : AbstractPlugin, IOther {
  PluginB() = default;
  explicit PluginB(int v) : value(v) {}
  int Id() const override { return 2; }
  void Hook() override {}
  int value = 0;
};
// Discovery lists this class without making one; the exception appears only on creation.
struct Throwing : IPlugin {
  Throwing() { throw std::runtime_error("cannot make it"); }
  int Id() const override { return 3; }
};
template <class T>
struct IHandle {
  virtual ~IHandle() = default;
};
struct IntHandle : IHandle<int> {};

// Null until RegisterAll has run, so a table that uses it must be built after that call.
const TypeInfo* genericHandle = nullptr;

// The order here is the order the discovery test expects. Bases are named by hand, as C++ cannot
// list them: one left out would be unknown to the registry.
void RegisterAll() {
  ReflectionUtility::RegisterInterface<IPlugin>("Test.IPlugin");
  ReflectionUtility::RegisterInterface<ISpecialPlugin, IPlugin>("Test.ISpecialPlugin");
  ReflectionUtility::RegisterInterface<IOther>("Test.IOther");
  ReflectionUtility::Register<AbstractPlugin, IPlugin>("Test.AbstractPlugin");
  ReflectionUtility::Register<PluginA, IPlugin>("Test.PluginA").FormerName("Test.OldPluginA");
  // The int constructor comes on top of the default one; the creation test uses both.
  ReflectionUtility::Register<PluginB, AbstractPlugin, IOther>("Test.PluginB").Constructor<int>();
  ReflectionUtility::Register<Throwing, IPlugin>("Test.Throwing");
  genericHandle = &ReflectionUtility::RegisterGenericDefinition("Test.IHandle`1");
  // Ties the closed IHandle<int> to the open definition, so that IntHandle counts as an
  // implementation of the generic itself.
  ReflectionUtility::RegisterInterface<IHandle<int>>("Test.IHandle<int>").InstanceOf(*genericHandle);
  ReflectionUtility::Register<IntHandle, IHandle<int>>("Test.IntHandle");
}

std::vector<std::string> Names(const std::vector<const TypeInfo*>& types) {
  std::vector<std::string> out;
  for (auto* t : types) out.push_back(t->FullName());
  return out;
}

TEST(ReflectionUtilityTest, DiscoveryFollowsRegistrationOrderAndFilters) {
  RegisterAll();
  struct Case {
    TypeFilters filter;
    std::vector<std::string> expected;
  };
  // Each filter adds one group to the concrete classes. With interfaces included the queried
  // IPlugin lists itself, while AbstractPlugin stays out.
  const std::vector<Case> cases = {
      {TypeFilters::None, {"Test.PluginA", "Test.PluginB", "Test.Throwing"}},
      {TypeFilters::IncludeAbstract, {"Test.AbstractPlugin", "Test.PluginA", "Test.PluginB", "Test.Throwing"}},
      {TypeFilters::IncludeInterfaces, {"Test.IPlugin", "Test.ISpecialPlugin", "Test.PluginA", "Test.PluginB", "Test.Throwing"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(ReflectionUtility::GetImplementingTypes<IPlugin>(c.filter)), c.expected);
  // Through a registered base: PluginB is an IPlugin by way of AbstractPlugin.
  EXPECT_EQ(Names(ReflectionUtility::GetImplementingTypes<IOther>()), std::vector<std::string>{"Test.PluginB"});
}

TEST(ReflectionUtilityTest, InheritsOrImplements) {
  RegisterAll();
  auto t = [](const char* name) { return ReflectionUtility::GetType(name); };
  struct Case {
    const TypeInfo* type;
    const TypeInfo* base;
    bool expected;
  };
  // A class counts as inheriting from itself, the relation does not hold backwards, and a null on
  // either side gives false instead of a failure.
  const std::vector<Case> cases = {
      {t("Test.PluginA"), t("Test.IPlugin"), true},
      {t("Test.PluginA"), t("Test.PluginA"), true},
      {t("Test.PluginB"), t("Test.IPlugin"), true},
      {t("Test.PluginB"), t("Test.IOther"), true},
      {t("Test.PluginA"), t("Test.IOther"), false},
      {t("Test.IPlugin"), t("Test.PluginA"), false},
      {t("Test.IntHandle"), genericHandle, true},  // open generic base
      {t("Test.PluginA"), genericHandle, false},
      {nullptr, t("Test.IPlugin"), false},
      {t("Test.PluginA"), nullptr, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(ReflectionUtility::InheritsOrImplements(cases[i].type, cases[i].base), cases[i].expected) << "case " << i;
}

TEST(ReflectionUtilityTest, LookupByNameFormerNameAndFirstRegistrationWins) {
  RegisterAll();
  EXPECT_EQ(ReflectionUtility::GetType("Test.OldPluginA"), ReflectionUtility::GetType<PluginA>());
  EXPECT_EQ(ReflectionUtility::GetType("Test.Nothing"), nullptr);
  // A second class under a taken name, or a taken class under a new name, leaves the first entry.
  auto& again = ReflectionUtility::Register<PluginA, IPlugin>("Test.PluginA2").Info();
  // Registering a known class again returns its first entry, and the new name is not entered.
  EXPECT_EQ(again.FullName(), "Test.PluginA");
  EXPECT_EQ(ReflectionUtility::GetType("Test.PluginA2"), nullptr);
  EXPECT_EQ(ReflectionUtility::GetType<PluginA>()->Name(), "PluginA");
}

TEST(ReflectionUtilityTest, CreatesThroughMatchingConstructorsAndSharesPluginObjects) {
  RegisterAll();
  const TypeInfo& b = *ReflectionUtility::GetType<PluginB>();
  // The any has to hold exactly what a registered constructor takes: an int finds the one that
  // sets value to 7, the string further down finds none.
  std::any args[] = {std::any(7)};
  auto made = ReflectionUtility::CreateInstanceAs<PluginB>(b, args);
  EXPECT_EQ(made->value, 7);
  EXPECT_EQ(ReflectionUtility::CreateInstanceAs<IPlugin>(b)->Id(), 2);
  std::any wrong[] = {std::any(std::string("x"))};
  EXPECT_THROW(ReflectionUtility::CreateInstance(b, wrong), MissingConstructorException);
  // The constructor's own exception gets through, unlike the two cases around it, where no
  // constructor fits or exists.
  EXPECT_THROW(ReflectionUtility::CreateInstance(*ReflectionUtility::GetType<Throwing>()), std::runtime_error);
  EXPECT_THROW(ReflectionUtility::CreateInstance(*ReflectionUtility::GetType<AbstractPlugin>()),
               MissingConstructorException);

  // One object serves every plug-in interface of its class.
  auto asPlugin = ReflectionUtility::SharedInstanceAs<IPlugin>(b);
  auto asOther = ReflectionUtility::SharedInstanceAs<IOther>(b);
  // Cast back to the class before comparing, since the two interface pointers differ even within
  // one object.
  EXPECT_EQ(dynamic_cast<PluginB*>(asPlugin.get()), dynamic_cast<PluginB*>(asOther.get()));
  // A cast to an interface the class does not have gives null and does not throw.
  EXPECT_EQ(ReflectionUtility::GetType<PluginA>()->CastTo(std::make_shared<PluginA>(), typeid(IOther)), nullptr);
}

}  // namespace
