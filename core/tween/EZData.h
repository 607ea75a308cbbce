#pragma once
// What a tween step's action receives.

#include "core/tween/EZCurve.h"

namespace Core::Tween {

class EZQueue;

struct EZData {
  EZQueue& Queue;  // the queue running the step: an action may clear, forward or extend it
  float Linear;    // elapsed / duration while running; exactly 1 on the final call
  float Time;      // seconds since the step began; the duration on the final call

  float QuadIn() const { return EZCurve::QuadIn(Linear); }
  float QuadOut() const { return EZCurve::QuadOut(Linear); }
  float QuadInOut() const { return EZCurve::QuadInOut(Linear); }
  float QuadOutIn() const { return EZCurve::QuadOutIn(Linear); }
  float QuintIn() const { return EZCurve::QuintIn(Linear); }
  float QuintOut() const { return EZCurve::QuintOut(Linear); }
  float QuintInOut() const { return EZCurve::QuintInOut(Linear); }
  float QuintOutIn() const { return EZCurve::QuintOutIn(Linear); }
  float BackIn() const { return EZCurve::BackIn(Linear); }
  float BackOut() const { return EZCurve::BackOut(Linear); }
  float BackInOut() const { return EZCurve::BackInOut(Linear); }
  float BackOutIn() const { return EZCurve::BackOutIn(Linear); }
  float Bounce() const { return EZCurve::Bounce(Linear); }
};

}  // namespace Core::Tween
