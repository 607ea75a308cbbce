#pragma once
// Alpha of a UI graphic, keeping its red, green and blue.

namespace Core::Utils {

class ImageExtensions {
 public:
  template <class Graphic>
    requires requires(Graphic& g) { g.SetColor(g.GetColor()); }
  static void SetAlpha(Graphic& graphic, float alpha) {
    auto color = graphic.GetColor();
    color.a = alpha;
    graphic.SetColor(color);
  }
};

}  // namespace Core::Utils
