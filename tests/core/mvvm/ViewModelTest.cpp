/*
 * Checks how a view model hands out its observables by name and how behaviours find components
 * around them. ShopModel registers its members in its constructor, and the lookup tests compare
 * the returned pointers with the members themselves, so a copy of the right value would not pass.
 * The Resolve tests build small object trees and look the same type up twice, with components
 * added or destroyed in between, because what is cached differs between the lookups. The last
 * tests cover ComponentBehaviour, which finds its view model through the same kind of tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ComponentBehaviour.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::MVVM::AViewModel;
using Core::MVVM::BrioBehaviour;
using Core::MVVM::ComponentBehaviour;
using Core::MVVM::ObservableCommand;
using Core::MVVM::ObservableData;
using engine::Console;
using engine::LogType;
using engine::Object;

class Part : public engine::Component {
  BRIO_COMPONENT(Part, engine::Component)
};
// Adds nothing to BrioBehaviour, so the tests drive the inherited Resolve calls directly. Part is
// the plain component they mostly search for.
class Seeker : public BrioBehaviour {
  BRIO_COMPONENT(Seeker, BrioBehaviour)
};

// Not a component type. It lets LabelTag below search for a view model through an interface that
// ShopModel merely implements.
struct ILabelled {
  virtual ~ILabelled() = default;
  virtual int Label() const = 0;
};

// Exposes its member from its own constructor, so a derived model starts with the base names
// already registered.
class BaseModel : public AViewModel {
  BRIO_COMPONENT(BaseModel, AViewModel)
 public:
  ObservableData<bool> Visible{true};
  BaseModel() { BRIO_EXPOSE(Visible); }
};

class ShopModel : public BaseModel, public ILabelled {
  BRIO_COMPONENT(ShopModel, BaseModel)
 public:
  ObservableData<float> Price{1.5f};
  ObservableCommand<> Closed;
  ObservableCommand<int> Bought;
  // Not owned. It backs the "Level" getter and stays null until a test points it at an observable
  // that outlives the lookups.
  ObservableData<int>* external = nullptr;
  ShopModel() {
    BRIO_EXPOSE(Price, Closed, Bought);
    // The getter runs at lookup time, so it returns what external holds then, not what it held
    // during construction. It is registered under a name that no member has.
    ExposeGetter<ObservableData<int>>("Level", [this] { return external; });
  }
  int Label() const override { return 3; }
};

class ViewModelTest : public brio::testing::EngineTest {
 protected:
  // Returns the texts of the warnings logged so far in the test, which is why an empty result
  // proves that a lookup stayed silent.
  std::vector<std::string> Warnings() { return Console::Texts(LogType::Warning); }
};

TEST_F(ViewModelTest, LookupByNameFindsOwnAndBaseMembers) {
  auto& vm = World().CreateObject("Shop")->AddComponent<ShopModel>();
  EXPECT_EQ(vm.GetData<bool>("Visible"), &vm.Visible);
  EXPECT_EQ(vm.GetData<float>("Price"), &vm.Price);
  EXPECT_EQ(vm.GetCommand("Closed"), &vm.Closed);
  EXPECT_EQ(vm.GetCommand<int>("Bought"), &vm.Bought);
  EXPECT_TRUE(Warnings().empty());
}

// A name that exists but does not fit the request gives null without a warning. The warning is
// kept for unknown names, which the next test covers.
TEST_F(ViewModelTest, WrongKindOrTypeYieldsNullSilently) {
  auto& vm = World().CreateObject("Shop")->AddComponent<ShopModel>();
  EXPECT_EQ(vm.GetData<int>("Price"), nullptr);        // a float asked for as int
  EXPECT_EQ(vm.GetData<bool>("Closed"), nullptr);      // a command asked for as data
  EXPECT_EQ(vm.GetCommand("Bought"), nullptr);         // payload command asked for without
  EXPECT_EQ(vm.GetCommand<float>("Bought"), nullptr);  // another payload
  EXPECT_EQ(vm.GetCommand<int>("Price"), nullptr);
  EXPECT_EQ(vm.GetData<int>("Level"), nullptr);  // a getter that yields null
  ObservableData<int> level{4};
  // Changing the pointer after the failed lookup shows that the null answer was not remembered:
  // the same call now returns &level.
  vm.external = &level;
  EXPECT_EQ(vm.GetData<int>("Level"), &level);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ViewModelTest, MissingNameLogsExactWarningWithViewModelAsContext) {
  auto& vm = World().CreateObject("Shop")->AddComponent<ShopModel>();
  EXPECT_EQ(vm.GetData<int>("visible"), nullptr);  // case-sensitive
  // An empty name is treated as an unknown one. The message then has two spaces in a row, where
  // the name would stand.
  EXPECT_EQ(vm.GetData<std::string>(""), nullptr);
  EXPECT_EQ(vm.GetCommand("Close"), nullptr);
  EXPECT_EQ(vm.GetCommand<bool>("Buy"), nullptr);
  // The texts are compared whole and in order. The payload type is written in short form, string
  // for std::string, and a command without payload has no angle brackets.
  EXPECT_EQ(Warnings(), (std::vector<std::string>{
                            "ObservableData<int> visible in ShopModel not found (Property required)",
                            "ObservableData<string>  in ShopModel not found (Property required)",
                            "ObservableCommand Close in ShopModel not found (Property required)",
                            "ObservableCommand<bool> Buy in ShopModel not found (Property required)",
                        }));
  EXPECT_EQ(Console::Entries().front().context, vm.Id().Packed());
}

// Registration must bind to the instance. If the copy kept the template's entries, GetData would
// return the template's Price, and changes made through it would miss the copy.
TEST_F(ViewModelTest, CopyOfViewModelLooksUpItsOwnMembers) {
  Object* tpl = World().CreateTemplate("Shop");
  tpl->AddComponent<ShopModel>();
  auto* copy = World().Instantiate(tpl)->GetComponent<ShopModel>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetData<float>("Price"), &copy->Price);
}

// --- BrioBehaviour lookups ------------------------------------------------------

// One behaviour's lookups of several types through the same list each keep
// their own answer, and a component miss is looked up again.
TEST_F(ViewModelTest, ResolveKeepsEachTypesAnswerApart) {
  Object* root = World().CreateObject("Root");
  Object* child = World().CreateObject("Child", root);
  auto& rootPart = root->AddComponent<Part>();
  auto& s = root->AddComponent<Seeker>();
  auto& childSeeker = child->AddComponent<Seeker>();
  // The first pass fills the caches and the second reads them. Part and Seeker are asked for in
  // turn through the same kinds of lookup, so a cache that ignored the type would return the wrong
  // component in one of the passes.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first lookups" : "cached");
    EXPECT_EQ(s.ResolveComponent<Part>(false).TryGet(), &rootPart);
    EXPECT_EQ(s.ResolveComponent<Seeker>(false).TryGet(), &s);
    EXPECT_EQ(childSeeker.ResolveParent<Part>().TryGet(), &rootPart);
    // The parent search starts at the object itself, so the child's own Seeker wins over the one
    // on Root.
    EXPECT_EQ(childSeeker.ResolveParent<Seeker>().TryGet(), &childSeeker);
    EXPECT_EQ(s.ResolveChild<Seeker>().TryGet(), &s);
    // The parent search has already found Root's Part, yet this lookup covers the child's own
    // object alone and must still miss.
    EXPECT_FALSE(childSeeker.ResolveComponent<Part>(false));
  }
  // The child now has a nearer Part. The component lookup picks it up because its miss was not
  // stored, while the parent lookup stays with Root's Part, which it cached earlier.
  auto& childPart = child->AddComponent<Part>();
  EXPECT_EQ(childSeeker.ResolveComponent<Part>(false).TryGet(), &childPart) << "a miss is not kept";
  EXPECT_EQ(childSeeker.ResolveParent<Part>().TryGet(), &rootPart) << "the parent lookup keeps its own answer";
}

TEST_F(ViewModelTest, ResolveParentKeepsAMissFromTheFirstLookup) {
  Object* root = World().CreateObject("Root");
  Object* child = World().CreateObject("Child", root);
  auto& s = child->AddComponent<Seeker>();
  EXPECT_FALSE(s.ResolveParent<Part>());
  root->AddComponent<Part>();
  EXPECT_FALSE(s.ResolveParent<Part>()) << "a stored miss is final";
  // The stored miss belongs to the Seeker that searched, not to the object. A second Seeker on the
  // same child starts without it and finds the Part on Root.
  EXPECT_TRUE(child->AddComponent<Seeker>().ResolveParent<Part>()) << "a new component searches afresh";
}

TEST_F(ViewModelTest, ResolveParentAndChildIncludeInactiveObjectsNearestFirst) {
  // Root(Part) / Mid(inactive, Part) / Leaf;  Top / Hidden(inactive) / Deep(Part)
  Object* root = World().CreateObject("Root");
  Object* mid = World().CreateObject("Mid", root);
  Object* leaf = World().CreateObject("Leaf", mid);
  auto& rootPart = root->AddComponent<Part>();
  auto& midPart = mid->AddComponent<Part>();
  // Deactivated before any lookup, so a search that skipped inactive objects would pass over Mid
  // and return Root's Part instead.
  mid->SetActive(false);
  Object* top = World().CreateObject("Top");
  Object* hidden = World().CreateObject("Hidden", top);
  Object* deep = World().CreateObject("Deep", hidden);
  auto& deepPart = deep->AddComponent<Part>();
  hidden->SetActive(false);

  EXPECT_EQ(leaf->AddComponent<Seeker>().ResolveParent<Part>().TryGet(), &midPart);
  // Hidden is inactive, which makes Deep inactive in the hierarchy as well. The downward search
  // must go through both to reach the Part.
  EXPECT_EQ(top->AddComponent<Seeker>().ResolveChild<Part>().TryGet(), &deepPart);
  EXPECT_EQ(root->AddComponent<Seeker>().ResolveChild<Part>().TryGet(), &rootPart) << "own object first";
  auto& fromDeep = deep->AddComponent<Seeker>();
  // Deep has no children, so the Seeker found here is the one that asks.
  EXPECT_FALSE(fromDeep.ResolveChild<Seeker>().IsNull());
  auto& fromHidden = hidden->AddComponent<Seeker>();
  // Neither Hidden nor Top has a ShopModel yet. This miss is stored, so adding one to Top
  // afterwards does not change the answer.
  EXPECT_FALSE(fromHidden.ResolveParent<ShopModel>());
  top->AddComponent<ShopModel>();
  EXPECT_FALSE(fromHidden.ResolveParent<ShopModel>()) << "a stored miss is final";
}

TEST_F(ViewModelTest, ResolveComponentCachesHitsOnlyAndCreatesOnRequest) {
  Object* o = World().CreateObject("O");
  auto& s = o->AddComponent<Seeker>();
  EXPECT_FALSE(s.ResolveComponent<Part>(false));
  auto& added = o->AddComponent<Part>();
  EXPECT_EQ(s.ResolveComponent<Part>(false).TryGet(), &added) << "a miss is not stored";

  Object* p = World().CreateObject("P");
  auto& t = p->AddComponent<Seeker>();
  // Passing true adds the component when there is none, where false would report a miss.
  auto made = t.ResolveComponent<Part>(true);
  ASSERT_TRUE(made);
  // The second request must return the component made by the first. The count below would be 2 if
  // it had added another.
  EXPECT_EQ(t.ResolveComponent<Part>(true), made);
  EXPECT_EQ(p->GetComponents<Part>().size(), 1u);
  EXPECT_EQ(&t.Tf(), &p->Tf());
}

TEST_F(ViewModelTest, CachedComponentThatWasDestroyedReadsAsNone) {
  Object* o = World().CreateObject("O");
  auto& s = o->AddComponent<Seeker>();
  auto& part = o->AddComponent<Part>();
  ASSERT_TRUE(s.ResolveComponent<Part>(false));
  World().Destroy(&part);
  // The hit was cached before the destruction, so this returns the old entry, now pointing at a
  // dead component.
  auto again = s.ResolveComponent<Part>(false);
  EXPECT_FALSE(again);
  // The two checks differ on purpose: the reference tests false because its target is dead, but
  // IsNull is false because it still refers to something. Using it throws instead of touching the
  // destroyed part.
  EXPECT_FALSE(again.IsNull()) << "still the stored entry";
  EXPECT_THROW(again->Name(), engine::DeadObjectError);
}

// --- ComponentBehaviour ---------------------------------------------------------

class PriceTag : public ComponentBehaviour<ShopModel> {
  BRIO_COMPONENT(PriceTag, ComponentBehaviour<ShopModel>)
};
class LabelTag : public ComponentBehaviour<ILabelled> {
  BRIO_COMPONENT(LabelTag, ComponentBehaviour<ILabelled>)
};

TEST_F(ViewModelTest, ComponentBehaviourFindsViewModelOnItselfOrAbove) {
  Object* shop = World().CreateObject("Shop");
  auto& vm = shop->AddComponent<ShopModel>();
  EXPECT_EQ(shop->AddComponent<PriceTag>().VM().TryGet(), &vm);
  Object* child = World().CreateObject("Child", shop);
  child->SetActive(false);
  // The search goes by interface, and the Label call confirms that the result is the ShopModel
  // seen as an ILabelled.
  auto label = shop->AddComponent<LabelTag>().VM();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->Label(), 3);
}

// Unlike ResolveParent, VM() does not store a miss. A tag can therefore ask before its view model
// exists and still find it on the parent later.
TEST_F(ViewModelTest, ComponentBehaviourSearchesAgainUntilFound) {
  Object* root = World().CreateObject("Root");
  auto& tag = World().CreateObject("Tag", root)->AddComponent<PriceTag>();
  EXPECT_FALSE(tag.VM());
  auto& vm = root->AddComponent<ShopModel>();
  EXPECT_EQ(tag.VM().TryGet(), &vm);
}

}  // namespace
