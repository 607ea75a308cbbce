/*
 * Keeps the current store as one atomic, unowned pointer: the release store in Use pairs with the
 * acquire load in Current, so readers see a fully built store.
 */
#include "engine/Prefs.h"

#include <atomic>

namespace engine {
namespace {

std::atomic<PreferenceStore*> g_current{nullptr};

}  // namespace

PreferenceStore& Prefs::Fallback() {
  static PreferenceStore* store = PreferenceStore::InMemory().release();  // outlives every static user
  return *store;
}

void Prefs::Use(PreferenceStore* store) { g_current.store(store, std::memory_order_release); }

PreferenceStore& Prefs::Current() {
  PreferenceStore* s = g_current.load(std::memory_order_acquire);
  return s != nullptr ? *s : Fallback();
}

}  // namespace engine
