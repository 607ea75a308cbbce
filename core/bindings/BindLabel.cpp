/*
 * Shared, non-template half of the label bindings: one function finds the text component, the
 * other formats and writes. Both keep no state; the warned flag and the text buffer belong to the
 * calling binding.
 */
#include "core/bindings/BindLabel.h"

#include "engine/Console.h"

namespace Core::MVVM::ViewModels::Label::detail {

engine::TextLabel* FindText(BrioBehaviour& binding, bool& warned) {
  // Never created here: a text component is content.
  if (engine::TextLabel* text = binding.ResolveComponent<engine::TextLabel>(false).TryGet()) return text;
  // The lookup comes before this check, so the flag silences repeated warnings but never blocks a
  // text that is found.
  if (!warned) {
    warned = true;
    engine::Console::LogWarning(std::string(binding.TypeName()) + " on " + binding.Owner().Path() +
                                    " has no text component to write to.",
                                &binding);
  }
  return nullptr;
}

void ShowMasked(const BrioBehaviour& binding, engine::TextLabel& label, const std::string& mask,
                std::string& buffer, const Core::Utils::FormatArg& arg) {
  try {
    // The span holds a single argument, so {0} is the only index a mask can use.
    Core::Utils::FormatCompositeInto(buffer, mask, std::span<const Core::Utils::FormatArg>(&arg, 1));
  } catch (const Core::Utils::FormatError& e) {
    engine::Console::LogWarning(std::string(binding.TypeName()) + " on " + binding.Owner().Path() +
                                    ": the mask \"" + mask + "\" cannot be formatted (" + e.what() + ")",
                                &binding);
    // Leaving here keeps whatever a failed format left in the buffer off the label.
    return;
  }
  if (buffer != label.GetText()) label.SetText(buffer);
}

}  // namespace Core::MVVM::ViewModels::Label::detail
