/*
 * Turns each loot signal into a delayed credit. OnLoot queues a Credit under a fresh id and starts
 * a coroutine, which waits and then comes back through CreditAccess to Complete; that takes the
 * entry out by id and hands it to Make. Flush makes whatever is still queued without waiting. An
 * entry leaves pending_ before it is made, so whichever path gets there first pays it and a later
 * Complete for the same id finds nothing.
 */
#include "world/looting/ComponentLootInventory.h"

#include <cmath>
#include <limits>

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Task.h"
#include "engine/World.h"
#include "world/looting/ServiceInventory.h"

namespace World::Looting {

// The header can befriend this struct but not a coroutine in an unnamed namespace, so the call to
// the private Complete passes through here.
struct CreditAccess {
  static void Complete(ComponentLootInventory& c, std::uint64_t id) { c.Complete(id); }
};

namespace {

// Parameters by value: the frame outlives the call that started it.
engine::Task<> WaitAndCredit(engine::Ref<ComponentLootInventory> self, std::uint64_t id, engine::CancelToken token) {
  auto wait = engine::Delay(ComponentLootInventory::kCreditDelay, engine::TimeKind::Scaled, token);
  co_await wait;
  // The component may have been destroyed during the wait, so the Ref is checked again before use.
  if (ComponentLootInventory* c = self.TryGet()) CreditAccess::Complete(*c, id);
}

}  // namespace

// Rounds up: an income of 1.5 on an amount of 3 gives 4.5, credited as 5.
int ComponentLootInventory::Credited(int amount) const {
  float income = 1.f;
  if (channelIncome.node) income = channelIncome.Level();
  // Kept in float: promoted to double, 1.1 x 10 would give 12 instead of 11.
  const float credited = std::ceil(income * static_cast<float>(amount));
  // INT_MAX becomes 2147483648 as a float, so the strict test keeps the cast below in range.
  // Written negated, it also catches NaN, which would fail a plain comparison.
  if (!(credited < static_cast<float>(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
  if (!(credited > static_cast<float>(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
  return static_cast<int>(credited);
}

void ComponentLootInventory::OnCreate() {
  ComponentBehaviour::OnCreate();
  if (!channelIncome.node) engine::Console::LogWarning("A loot inventory has no income table node", this);
  // Kept so that OnDestroy takes the listener off the same looter it was added to.
  looter_ = VM();
  if (ILooter* looter = looter_.TryGet()) looter->ChannelLoot.AddListener(Core::MVVM::MakeListener<&ComponentLootInventory::OnLoot>(this));
  else engine::Console::LogWarning("A loot inventory has no looter above it", this);
}

void ComponentLootInventory::OnDisable() {
  // Going with its scene or its looter: credit now, never lose it.
  if (IsPendingDestroy()) Flush();
  ComponentBehaviour::OnDisable();
}

void ComponentLootInventory::OnApplicationQuit() { Flush(); }

void ComponentLootInventory::OnDestroy() {
  if (ILooter* looter = looter_.TryGet())
    looter->ChannelLoot.RemoveListener(Core::MVVM::MakeListener<&ComponentLootInventory::OnLoot>(this));
  // After the listener is gone, so no new loot can be queued behind this last flush.
  Flush();
  ComponentBehaviour::OnDestroy();
}

void ComponentLootInventory::Flush() {
  // Moved out before any credit is made: Make runs listeners, and one that loots again would grow
  // pending_ in the middle of the loop.
  auto waiting = std::move(pending_);
  pending_.clear();
  for (const Credit& c : waiting) Make(c);
}

void ComponentLootInventory::OnLoot(const SignalLoot& signal) {
  const std::uint64_t id = nextId_++;
  pending_.push_back({id, signal.Definition, signal.Amount});
  // Started after the push, so Complete can find the entry however soon the wait ends.
  engine::Spawn(WaitAndCredit(engine::Ref<ComponentLootInventory>(this), id, engine::World::Get().OwnerToken(this)));
}

void ComponentLootInventory::Complete(std::uint64_t id) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->id != id) continue;
    // Copied because the erase invalidates the iterator, and erased before Make so that a Flush
    // set off by a listener cannot credit it again.
    const Credit credit = *it;
    pending_.erase(it);
    Make(credit);
    return;
  }
}

void ComponentLootInventory::Make(const Credit& credit) {
  // Income is read now, not at pickup, so an upgrade during the wait already counts.
  const int amount = Credited(credit.amount);
  if (ILooter* looter = looter_.TryGet()) looter->OnLootable.Emit();
  auto* inventory = ServiceInventory::Container().Resolve(true);
  if (inventory == nullptr) {
    engine::Console::LogError("No inventory to credit: " + std::to_string(amount) + " of " +
                                  (credit.definition ? credit.definition->guid : std::string("none")) + " lost",
                              this);
    return;
  }
  // An exception from Receive ends here, so Flush can go on to the next credit.
  try {
    inventory->Receive(credit.definition, amount, LootTransactionReason::Other);
  } catch (const std::exception& e) {
    engine::Console::LogException(e, this);
  }
}

}  // namespace World::Looting
