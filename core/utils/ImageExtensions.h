#pragma once
// Alpha of a UI graphic, keeping its red, green and blue.

#include "engine/UI.h"

namespace Core::Utils {

class ImageExtensions {
 public:
  static void SetAlpha(engine::Graphic& graphic, float alpha) {
    engine::Color color = graphic.GetColor();
    color.a = alpha;
    graphic.SetColor(color);
  }
};

}  // namespace Core::Utils
