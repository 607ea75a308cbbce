#pragma once
// Easing curves over a step's progress t (0..1 while a queue runs a step).

namespace Core::Tween {

struct EZCurve {
  static constexpr float B1 = 1.70158f;
  static constexpr float B2 = 2.70158f;  // B1 + 1

  static constexpr float Clamp01(float t) { return t < 0.f ? 0.f : (t > 1.f ? 1.f : t); }

  static constexpr float QuadIn(float t) { return t * t; }
  static constexpr float QuadOut(float t) { return 1.f - (1.f - t) * (1.f - t); }
  static constexpr float QuintIn(float t) { return t * t * t * t * t; }
  static constexpr float QuintOut(float t) {
    const float u = 1.f - t;
    return 1.f - u * u * u * u * u;
  }
  // Dips to about -0.1 near t = 0.42 before rising.
  static constexpr float BackIn(float t) { return B2 * t * t * t - B1 * t * t; }
  // Overshoots to about 1.1 near t = 0.58, then settles at 1.
  static constexpr float BackOut(float t) {
    const float u = 1.f - t;
    return 1.f + B1 * u * u - B2 * u * u * u;
  }

  // In-out: a blend from the In curve to the Out curve driven by t itself.
  static constexpr float QuadInOut(float t) { return InOut(QuadIn(t), QuadOut(t), t); }
  static constexpr float QuintInOut(float t) { return InOut(QuintIn(t), QuintOut(t), t); }
  static constexpr float BackInOut(float t) { return InOut(BackIn(t), BackOut(t), t); }

  // Out-in: the blend weight is clamp01(t - 1), so over a step's progress these
  // are the In curve (0 at the start, 1 at the end, as the flights expect).
  static constexpr float QuadOutIn(float t) { return OutIn(QuadIn(t), QuadOut(t), t); }
  static constexpr float QuintOutIn(float t) { return OutIn(QuintIn(t), QuintOut(t), t); }
  static constexpr float BackOutIn(float t) { return OutIn(BackIn(t), BackOut(t), t); }

  // 0 at both ends, 0.25 in the middle: pulses that return to rest.
  static constexpr float Bounce(float t) { return t * (1.f - t); }

 private:
  static constexpr float InOut(float in, float out, float t) { return in + Clamp01(t) * (out - in); }
  static constexpr float OutIn(float in, float out, float t) { return in + Clamp01(t - 1.f) * (out - in); }
};

}  // namespace Core::Tween
