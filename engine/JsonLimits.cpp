/*
 * Builds a JSON tree from the library's parse events, so limits are checked while the text is
 * still being read. ReadJson checks the length and passes a BoundedBuilder to sax_parse; each new
 * value is counted by Count, then stored where Slot points. The stack of open containers and the
 * pending member carry the position from one event to the next. A handler returning false stops
 * the parse, and its message becomes the result's error. JsonDepth works separately, on a finished
 * tree.
 */
#include "engine/JsonLimits.h"

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
namespace {

// Builds the tree event by event, refusing it as soon as a limit is passed.
template <class Json>
class BoundedBuilder {
 public:
  using object_t = typename Json::object_t;
  using string_t = typename Json::string_t;
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using binary_t = typename Json::binary_t;

  BoundedBuilder(Json& root, const JsonLimits& limits) : root_(root), limits_(limits) {}

  bool null() { return Put(Json(nullptr)); }
  bool boolean(bool v) { return Put(Json(v)); }
  bool number_integer(number_integer_t v) { return Put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return Put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return Put(Json(v)); }
  bool string(string_t& v) { return Put(Json(std::move(v))); }
  bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  bool start_array(std::size_t) { return Open(Json::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  // A key counts as a value of its own, so {"a":1} uses three: object, key and number. The member
  // is created as null, and pending_ holds it until the next event fills it through Slot.
  bool key(string_t& k) {
    if (!Count()) return false;
    Frame& f = frames_.back();
    pending_ = &Member(f, std::move(k));
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    error_ = "JSON syntax error at byte " + std::to_string(position);
    return false;
  }

  const std::string& Error() const { return error_; }

 private:
  // An open container. The pointer into the parent's storage stays valid because only the
  // innermost container grows; the parent gets its next element after this frame is popped.
  struct Frame {
    Json* value;
    // Key -> member index, made once an ordered object grows past a few members.
    std::unique_ptr<std::unordered_map<string_t, std::size_t>> index;
  };
  static constexpr std::size_t kIndexFrom = 16;
  static constexpr bool kOrdered = requires { typename object_t::Container; };

  bool Count() {
    if (++values_ > limits_.maxValues) {
      error_ = "JSON has more than " + std::to_string(limits_.maxValues) + " values";
      return false;
    }
    return true;
  }

  // Where the next value goes: the root, the end of the open array, or the member named last.
  Json* Slot() {
    if (frames_.empty()) return &root_;
    Json& top = *frames_.back().value;
    if (top.is_array()) {
      auto& items = top.template get_ref<typename Json::array_t&>();
      items.emplace_back();
      return &items.back();
    }
    Json* slot = pending_;
    pending_ = nullptr;
    return slot;
  }

  bool Put(Json&& v) {
    if (!Count()) return false;
    *Slot() = std::move(v);
    return true;
  }

  bool Open(typename Json::value_t type) {
    if (!Count()) return false;
    // With maxDepth 64, the 64th container opens while 63 are on the stack, and the 65th is
    // refused.
    if (static_cast<int>(frames_.size()) >= limits_.maxDepth) {
      error_ = "JSON nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
      return false;
    }
    Json* slot = Slot();
    *slot = Json(type);
    frames_.push_back(Frame{slot, nullptr});
    return true;
  }

  bool Close() {
    frames_.pop_back();
    return true;
  }

  // Returns the member for k, reset to null. In an ordered object a repeated key keeps its first
  // position and loses its old value.
  Json& Member(Frame& f, string_t&& k) {
    auto& obj = f.value->template get_ref<object_t&>();
    if constexpr (kOrdered) {
      // ordered_map's own insert searches linearly: look up through an index instead.
      using Container = typename object_t::Container;
      auto& items = static_cast<Container&>(obj);
      if (f.index) {
        // items.size() is the position the new member will get, so this must run before
        // emplace_back. The key is copied because it is moved into the member below.
        auto [it, added] = f.index->try_emplace(k, items.size());
        if (!added) return items[it->second].second = Json();
      } else {
        for (auto& item : items)
          if (item.first == k) return item.second = Json();
        // The member being added is included: with 15 stored, the 16th builds the index over
        // positions 0 to 14 and enters itself at 15.
        if (items.size() + 1 >= kIndexFrom) {
          f.index = std::make_unique<std::unordered_map<string_t, std::size_t>>();
          f.index->reserve(items.size() * 2 + 1);
          for (std::size_t i = 0; i < items.size(); ++i) f.index->emplace(items[i].first, i);
          f.index->emplace(k, items.size());
        }
      }
      items.emplace_back(std::move(k), Json());
      return items.back().second;
    } else {
      auto [it, added] = obj.insert_or_assign(std::move(k), Json());
      return it->second;
    }
  }

  Json& root_;
  const JsonLimits& limits_;
  std::vector<Frame> frames_;
  Json* pending_ = nullptr;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

template <class Json>
JsonReadResult<Json> ReadJson(std::string_view text, const JsonLimits& limits) {
  JsonReadResult<Json> result;
  if (text.size() > limits.maxBytes) {
    result.error = "JSON input is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return result;
  }
  Json root;
  BoundedBuilder<Json> builder(root, limits);
  bool ok = false;
  try {
    ok = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    // An exception can end the parse before a handler has set a message, hence the general text.
    result.error = builder.Error().empty() ? std::string("JSON could not be read") : builder.Error();
    // The partial tree is at most maxDepth deep, so its destruction is bounded too.
    return result;
  }
  result.value = std::move(root);
  return result;
}

// For [[1],2] the root is pushed with 0 and counts as 1, the inner array is pushed with 1 and
// counts as 2, and scalars are skipped, so the result is 2.
template <class Json>
int JsonDepth(const Json& value) {
  int deepest = 0;
  std::vector<std::pair<const Json*, int>> todo{{&value, 0}};
  while (!todo.empty()) {
    auto [v, depth] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    const int here = depth + 1;
    if (here > deepest) deepest = here;
    for (const auto& child : *v) todo.emplace_back(&child, here);
  }
  return deepest;
}

// The template bodies are in this source file, so another Json type needs its own instantiation
// here to link.
template JsonReadResult<nlohmann::json> ReadJson<nlohmann::json>(std::string_view, const JsonLimits&);
template JsonReadResult<nlohmann::ordered_json> ReadJson<nlohmann::ordered_json>(std::string_view,
                                                                                  const JsonLimits&);
template int JsonDepth<nlohmann::json>(const nlohmann::json&);
template int JsonDepth<nlohmann::ordered_json>(const nlohmann::ordered_json&);

}  // namespace engine
