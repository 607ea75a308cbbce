/*
 * Checks how label bindings turn view model values into the text and colour of a TextLabel. Two
 * tables pair a mask and a value with the finished text, one for numbers and one for strings. The
 * other tests cover the first value and later changes, a missing text component, an unusable mask,
 * colour and copies of a template. Tests add the text component before the binding, because a
 * label binding does not add one itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bindings/BindLabel.h"
#include "engine/UI.h"
#include "tests/core/bindings/LookFixture.h"

namespace look_test {
namespace {

using namespace Core::MVVM::ViewModels::Label;
using engine::Console;
using engine::LogType;
using engine::TextLabel;

class LabelBindingsTest : public LookFixture {
 public:
  // Adds a component instead of looking one up, so a test calls it once, ahead of the binding, and
  // keeps the reference.
  TextLabel& Text() { return view->AddComponent<TextLabel>(); }
};

// Masks follow .NET composite formatting. The number after the comma is a width: {0,5} puts three
// spaces before 42, and {0,-4} puts two after it. Doubled braces give one literal brace, P0
// multiplies by 100, and the third section of a pattern split by semicolons is used for zero.
TEST_F(LabelBindingsTest, IntLabelsShowTheValueThroughTheirMask) {
  struct Case {
    const char* mask;
    int value;
    const char* text;
  } cases[] = {
      {"{0}", 1500, "1500"},
      {"{0}", -7, "-7"},
      {"Level {0}", 3, "Level 3"},
      {"{0:N0} coins", 1234567, "1,234,567 coins"},
      {"{0:D3}", 7, "007"},
      {"{0,5}|", 42, "   42|"},
      {"{0,-4}|", 42, "42  |"},
      {"{{{0}}}", 5, "{5}"},
      {"{0:X}", 255, "FF"},
      {"x{0:0.#}", 12, "x12"},
      {"{0:#,0}", 9999, "9,999"},
      {"{0:P0}", 1, "100 %"},
      {"{0:+0;-0;zero}", 0, "zero"},
      {"{0}/{0}", 2, "2/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    engine::Object* o = World().CreateObject(c.mask, model);
    auto& text = o->AddComponent<TextLabel>();
    // Puts the model back to 0 before the label exists, so the SetValue further down is a real
    // change. In the row whose value is 0 nothing changes, and the text comes from creation alone.
    vm->Count.SetValue(0);
    Bind<BindLabelInt>(o, "Count", [&](BindLabelInt& b) { b.mask = c.mask; });
    vm->Count.SetValue(c.value);
    EXPECT_EQ(text.GetText(), c.text);
  }
  ExpectNoErrors();
}

TEST_F(LabelBindingsTest, ShowsTheCurrentValueAtCreationAndFollowsChanges) {
  auto& text = Text();
  Bind<BindLabelInt>(view, "Count");
  EXPECT_EQ(text.GetText(), "0");
  vm->Count.SetValue(12);
  EXPECT_EQ(text.GetText(), "12");
  // The default mask adds no group separators, so the number stays unbroken.
  vm->Count.SetValue(-300000);
  EXPECT_EQ(text.GetText(), "-300000");
}

// The value goes in as plain data: braces or tags inside it are not parsed again. A width still
// counts, so "ab" in {0,6} gets four spaces in front.
TEST_F(LabelBindingsTest, StringLabelsInsertTheValueUnchanged) {
  struct Case {
    const char* mask;
    const char* value;
    const char* text;
  } cases[] = {
      {"{0}", "", ""},
      {"{0}", "1.5k<sprite name=coin>", "1.5k<sprite name=coin>"},
      {"Hi {0}!", "Bo", "Hi Bo!"},
      // A specifier does nothing to text.
      {"[{0:N2}]", "abc", "[abc]"},
      {"{0,6}", "ab", "    ab"},
      {"{0}", "{0} stays {1}", "{0} stays {1}"},
      {"{0}", "a long text, well past any short-string buffer", "a long text, well past any short-string buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + std::string(" / ") + c.value);
    engine::Object* o = World().CreateObject("Label", model);
    auto& text = o->AddComponent<TextLabel>();
    Bind<BindLabelString>(o, "Text", [&](BindLabelString& b) { b.mask = c.mask; });
    vm->Text.SetValue(c.value);
    EXPECT_EQ(text.GetText(), c.text);
    vm->Text.SetValue("");
  }
}

TEST_F(LabelBindingsTest, WithoutATextComponentNothingIsAddedOrChangedAndOneWarningIsLogged) {
  auto& label = Bind<BindLabelInt>(view, "Count");
  Bind<BindLabelColor>(view, "Tint");
  vm->Count.SetValue(4);
  vm->Tint.SetValue(engine::Color::Red());
  EXPECT_EQ(view->GetComponent<TextLabel>(), nullptr);
  EXPECT_EQ(label.Text(), nullptr);
  ExpectNoErrors();
  // Each binding gets a value at creation and another on change, four in all, against the two
  // warnings expected.
  const auto warnings = Logged(LogType::Warning);
  // An ASSERT, since the next line reads warnings[0].
  ASSERT_EQ(warnings.size(), 2u);  // one per binding, not one per value
  EXPECT_EQ(warnings[0], "BindLabelInt on /Model/View has no text component to write to.");
}

TEST_F(LabelBindingsTest, AMaskThatCannotBeFormattedIsWarnedAboutAndLeavesTheText) {
  auto& text = Text();
  text.SetText("before");
  // Unusable in two ways: {1} names an argument that is not passed, and {0 is never closed.
  Bind<BindLabelInt>(view, "Count", [](BindLabelInt& b) { b.mask = "{1} and {0"; });
  vm->Count.SetValue(3);
  EXPECT_EQ(text.GetText(), "before");
  ExpectNoErrors();
  // Here each failed value warns: the 0 at creation and then the 3.
  EXPECT_EQ(Logged(LogType::Warning).size(), 2u);
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Warning, "the mask \"{1} and {0\" cannot be formatted"));
}

TEST_F(LabelBindingsTest, ColorLabelsColourTheText) {
  auto& text = Text();
  Bind<BindLabelColor>(view, "Tint");
  EXPECT_EQ(text.GetColor(), engine::Color::Clear());
  vm->Tint.SetValue(engine::Color(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(text.GetColor(), engine::Color(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(text.GetText(), "");
}

// Look sits on the template's root and the label on its child, so the copied label has to find the
// Look of its own copy.
TEST_F(LabelBindingsTest, AnInstantiatedLabelKeepsItsMaskAndBindsItsOwnModel) {
  engine::Object* prototype = World().CreateTemplate("Panel");
  prototype->AddComponent<Look>();
  engine::Object* child = World().CreateTemplateChild(prototype, "Label");
  child->AddComponent<TextLabel>();
  Bind<BindLabelInt>(child, "Count", [](BindLabelInt& b) { b.mask = "#{0}"; });
  engine::Object* copy = engine::Instantiate(prototype);
  // The local name hides the fixture's member; this is the copy's view model.
  auto* model = copy->GetComponent<Look>();
  model->Count.SetValue(9);
  EXPECT_EQ(copy->Child(0)->GetComponent<TextLabel>()->GetText(), "#9");
  // The template's text must stay empty: neither its own binding nor the copy's may write to it.
  EXPECT_EQ(child->GetComponent<TextLabel>()->GetText(), "");
}

}  // namespace
}  // namespace look_test
