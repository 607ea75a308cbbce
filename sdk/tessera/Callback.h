#pragma once
// Callback<T>: a function taking T, with an identity, for the event of a
// remote-variable cell: the engine's Delegate (see engine/Delegate.h).
//  - Callback<T>(closure): every closure made anew is a new callback; keep the
//    Callback (copies share its identity) to unsubscribe it later.
//  - Callback<T>::Member<&C::OnValue>(owner): owner plus member function; two
//    made separately from the same pair are the same callback, so a component
//    unsubscribes in OnDestroy what it subscribed when it started.
// When the owner is an engine instance that has been destroyed, the callback is
// skipped instead of called (its memory may be gone).

#include "engine/Delegate.h"

namespace ZephyrGames::Tessera {

template <class T>
using Callback = engine::Delegate<T>;

}  // namespace ZephyrGames::Tessera
