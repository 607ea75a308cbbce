#pragma once
// Label bindings: the text on their own object shows the bound value through a
// composite mask ("{0}", "{0:N0} coins", "{0,5}" ...), formatted with the
// invariant culture. Text components are never added at run time: on an object
// without one a label binding warns once and does nothing.
//
// The text is formatted into a buffer the binding keeps and written only when
// it differs from what the label shows, so a value that changes without
// changing the text allocates nothing. A mask that cannot be formatted is
// warned about and leaves the text as it was.

#include <string>

#include "core/mvvm/ABindingData.h"
#include "core/utils/Format.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/UI.h"

namespace Core::MVVM::ViewModels::Label {

namespace detail {
// The live text component on the binding's object, or null (warned about once
// per binding).
engine::TextLabel* FindText(BrioBehaviour& binding, bool& warned);
// Formats `mask` with `arg` into `buffer`, then onto the label if it differs.
void ShowMasked(const BrioBehaviour& binding, engine::TextLabel& label, const std::string& mask,
                std::string& buffer, const Core::Utils::FormatArg& arg);
}  // namespace detail

template <class T>
class ABindLabel : public ABindingData<T> {
  BRIO_COMPONENT(ABindLabel, ABindingData<T>)

 public:
  std::string mask = "{0}";
  BRIO_FIELDS(mask)

  engine::TextLabel* Text() { return detail::FindText(*this, warned_); }

 protected:
  void OnValue(const T& value) override {
    if (engine::TextLabel* text = Text()) detail::ShowMasked(*this, *text, mask, buffer_, value);
  }

 private:
  std::string buffer_;
  bool warned_ = false;
};

class BindLabelInt : public ABindLabel<int> {
  BRIO_COMPONENT(BindLabelInt, ABindLabel<int>)
};

// A string value is inserted unchanged (rich-text and sprite tags included).
class BindLabelString : public ABindLabel<std::string> {
  BRIO_COMPONENT(BindLabelString, ABindLabel<std::string>)
};

// The text's colour.
class BindLabelColor : public ABindingData<engine::Color> {
  BRIO_COMPONENT(BindLabelColor, ABindingData<engine::Color>)

 public:
  engine::TextLabel* Text() { return detail::FindText(*this, warned_); }

 protected:
  void OnValue(const engine::Color& value) override {
    if (engine::TextLabel* text = Text()) text->SetColor(value);
  }

 private:
  bool warned_ = false;
};

}  // namespace Core::MVVM::ViewModels::Label
