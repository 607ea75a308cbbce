#pragma once
// Follows a venue's live visitors from frame to frame by their ids, for the
// demos' lines and summaries. Each frame: Begin(), See() for every live one,
// then End(). An id not known yet begins a visit, numbered from 1 in order of
// arrival; an id not seen in a frame has ended its visit and is forgotten.
// Pooled visitors keep their ids: one that left and came back between two
// looks is told apart by its state going back to the visit's first one (the
// `entry` state, when the venue has one), which begins a new visit too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brio::app {

struct NoVisitData {};

template <class Data = NoVisitData>
class VisitTracker {
 public:
  struct Visit {
    int number = 0;
    Data data{};
  };
  // What one look found: the visit, whether it began with this look, and its
  // state before (empty for a visit that just began) and now.
  struct Look {
    Visit& visit;
    bool began;
    std::string_view was, now;
    bool changed;  // was != now
    bool Changed() const { return changed; }
  };

  VisitTracker() = default;
  explicit VisitTracker(std::string_view entry) : entry_(entry) {}

  void Begin() {
    ++frame_;
    cursor_ = 0;
    seen_ = 0;
  }

  Look See(std::uint64_t id, std::string_view state) {
    bool fresh = false;
    Entry& e = Locate(id, fresh);
    e.literal = nullptr;
    order_[cursor_ - 1].literal = nullptr;
    return Update(e, fresh, state);
  }

  // The same for a state named by a string literal (a state's Name()): the
  // same address as last time is the same text, so it is not compared.
  // A look that finds last frame's visitor at its place with the same literal
  // reads only the order (the usual case): its visit is not touched.
  Look SeeLiteral(std::uint64_t id, const char* state) {
    if (state != nullptr && cursor_ < order_.size()) {
      Slot& slot = order_[cursor_];
      if (slot.id == id && slot.literal == state) {
        ++cursor_;
        if (slot.seen != frame_) ++seen_;  // a slot is looked at once a frame; see Locate for the rest
        slot.seen = frame_;
        const std::string_view text(state, slot.length);
        return Look{slot.entry->visit, false, text, text, false};
      }
    }
    bool fresh = false;
    Entry& e = Locate(id, fresh);
    Look look = !fresh && state == e.literal ? Look{e.visit, false, e.state, e.state, false} : Update(e, fresh, state);
    e.literal = state;
    order_[cursor_ - 1].literal = state;
    order_[cursor_ - 1].length = e.state.size();
    return look;
  }

  // Calls `ended(visit)` for every visit not seen since Begin(), then forgets it.
  template <class Ended>
  void End(Ended&& ended) {
    if (seen_ == entries_.size()) return;  // every visit was seen: none ended
    // The quick looks left their visits alone: they are marked seen first.
    for (std::size_t i = 0; i < cursor_ && i < order_.size(); ++i)
      if (order_[i].seen == frame_) order_[i].entry->frame = frame_;
    order_.clear();  // it may hold the entries about to go
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->second.frame != frame_) {
        ended(std::as_const(it->second.visit));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Visits begun so far.
  int Count() const { return count_; }
  // Visits going on.
  int Live() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    Visit visit;
    std::string state, was;
    const char* literal = nullptr;  // the literal `state` was last seen as, if any
    std::uint64_t frame = 0;        // of its last look that went through Locate
    std::size_t slot = static_cast<std::size_t>(-1);  // its place in order_, if that place still holds it
  };

  Entry& Locate(std::uint64_t id, bool& fresh) {
    // The visitors come in the same order frame after frame: the entry seen at
    // this place last frame is most likely this one again.
    Entry* e = nullptr;
    if (cursor_ < order_.size() && order_[cursor_].id == id) {
      e = order_[cursor_].entry;
    } else {
      auto [it, inserted] = entries_.try_emplace(id);
      e = &it->second;
      fresh = inserted;
      if (cursor_ < order_.size()) order_[cursor_] = {id, e, nullptr, 0, 0};
      else order_.push_back({id, e, nullptr, 0, 0});
    }
    // Seen this frame already, by Locate or by a quick look at its place.
    const bool quick = e->slot < order_.size() && order_[e->slot].entry == e && order_[e->slot].seen == frame_;
    if (e->frame != frame_ && !quick) ++seen_;
    e->frame = frame_;
    // One place per visit can take quick looks: its last one.
    if (e->slot != cursor_ && e->slot < order_.size() && order_[e->slot].entry == e) order_[e->slot].literal = nullptr;
    e->slot = cursor_;
    ++cursor_;
    return *e;
  }

  Look Update(Entry& e, bool fresh, std::string_view state) {
    // Nothing changed: no copies (the usual case).
    if (!fresh && state == e.state) return Look{e.visit, false, e.state, e.state, false};
    const bool back = !fresh && !entry_.empty() && state == entry_ && e.state != entry_;
    if (fresh || back) {
      e.visit = Visit{++count_, Data{}};
      e.state.clear();
    }
    e.was.assign(e.state);
    e.state.assign(state);
    return Look{e.visit, fresh || back, e.was, e.state, e.was != e.state};
  }
  std::unordered_map<std::uint64_t, Entry> entries_;  // its nodes stay put: order_ points into it
  // One look of last frame: the visitor, its entry and, when the look was by
  // a literal, that literal and its length (the entry's state).
  struct Slot {
    std::uint64_t id;
    Entry* entry;
    const char* literal;
    std::size_t length;
    std::uint64_t seen;  // the frame of its last quick look
  };
  // Last frame's looks, in order. Points into entries_, so a copied or moved
  // tracker starts without them.
  struct Order : std::vector<Slot> {
    Order() = default;
    Order(const Order&) : std::vector<Slot>() {}
    Order(Order&&) noexcept : std::vector<Slot>() {}
    Order& operator=(const Order&) {
      this->clear();
      return *this;
    }
    Order& operator=(Order&&) noexcept {
      this->clear();
      return *this;
    }
  };
  Order order_;
  std::size_t cursor_ = 0;
  std::size_t seen_ = 0;  // distinct entries seen since Begin()
  std::string entry_;
  std::uint64_t frame_ = 0;
  int count_ = 0;
};

}  // namespace brio::app
