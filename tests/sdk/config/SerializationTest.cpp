/*
 * Checks the conversion between C++ config classes and JSON. The sample types list their members
 * through DescribeMembers, and ConfigSerializer uses those lists to write, read or fill an object.
 * The tests fix three things: the form written, what happens to a member's default when JSON is
 * read over it, and which bad values cost one warning while the rest is still read. Classes named
 * in the JSON are found through the registrations made in the fixture's SetUp, so these have to
 * come first. The last tests call WriteValue and ReadValue directly for single values.
 */
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/config/Serialization.h"

using namespace Zephyr::Sdk::Configuration;
using Zephyr::Sdk::Foundation::ReflectionUtility;

namespace {

enum class Mode { Off = 0, Slow = 1, Fast = 2 };
// The values are separate bits, so names can be combined: "A, C" reads as 1 | 4 = 5.
enum class Flags : int { None = 0, A = 1, B = 2, C = 4 };

struct FakeGradient {};  // stands for the engine's gradient, which configs cannot hold

}  // namespace

template <>
struct Zephyr::Sdk::Configuration::IsUnsupportedEngineValue<FakeGradient> : std::true_type {};
template <>
struct Zephyr::Sdk::Configuration::EnumNames<Mode> {
  // The names here are what reading accepts as text. Writing uses the number instead, so changing
  // a value changes the stored form.
  static std::span<const std::pair<std::string_view, Mode>> Values() {
    static constexpr std::pair<std::string_view, Mode> v[] = {{"Off", Mode::Off}, {"Slow", Mode::Slow}, {"Fast", Mode::Fast}};
    return v;
  }
};
template <>
struct Zephyr::Sdk::Configuration::EnumNames<Flags> {
  // Marks the enumeration as one whose text may hold several names separated by commas.
  static constexpr bool kFlags = true;
  static std::span<const std::pair<std::string_view, Flags>> Values() {
    static constexpr std::pair<std::string_view, Flags> v[] = {{"None", Flags::None}, {"A", Flags::A}, {"B", Flags::B}, {"C", Flags::C}};
    return v;
  }
};

namespace {

struct Inner {
  int a = 1;
  std::string b = "b";
  static void DescribeMembers(MemberList<Inner>& m) {
    m.Field("a", &Inner::a);
    m.Field("b", &Inner::b);
  }
};

struct Shape {
  // The virtual destructor makes the class polymorphic, which the dynamic_cast checks on the shape
  // member need.
  virtual ~Shape() = default;
  float size = 1;
  static void DescribeMembers(MemberList<Shape>& m) { m.Field("size", &Shape::size); }
};
struct Circle : Shape {
  float radius = 2;
  // The inherited size is listed here again, ahead of radius, and the JSON has the two in that
  // order.
  static void DescribeMembers(MemberList<Circle>& m) {
    m.Field("size", &Circle::size);
    m.Field("radius", &Circle::radius);
  }
};
struct Unrelated : Shape {  // registered, but not as a Shape
  static void DescribeMembers(MemberList<Unrelated>&) {}
};

// The defaults are mostly distinct and not empty, so a test can tell whether reading kept,
// extended or replaced them.
struct Sample {
  bool flag = false;
  int count = 3;
  std::uint8_t small = 7;
  float ratio = 0.5f;
  double precise = 1.25;
  std::string name = "default";
  Mode mode = Mode::Slow;
  Flags flags = Flags::A;
  std::optional<int> maybe;
  std::vector<int> list = {1, 2};
  std::vector<int> array = {1, 2};
  std::map<std::string, int> map = {{"x", 1}, {"y", 2}};
  std::set<std::string> set = {"s"};
  Inner inner;
  engine::Color color{1, 0, 0, 1};
  engine::Vector3 position{1, 2, 3};
  Rect rect{0, 0, 10, 20};
  TypeReference type;
  std::shared_ptr<Shape> shape = std::make_shared<Shape>();
  // Not in the JSON form: unlisted, engine object, non-text keys, an unsupported engine value.
  int unlisted = 5;
  engine::Ref<engine::Instance> object;
  std::map<int, int> byNumber = {{1, 1}};
  FakeGradient gradient;

  static void DescribeMembers(MemberList<Sample>& m) {
    m.Field("flag", &Sample::flag);
    m.Field("count", &Sample::count);
    m.Field("small", &Sample::small);
    m.Field("ratio", &Sample::ratio);
    m.Field("precise", &Sample::precise);
    m.Field("name", &Sample::name);
    m.Field("mode", &Sample::mode);
    m.Field("flags", &Sample::flags);
    m.Field("maybe", &Sample::maybe);
    m.Field("list", &Sample::list);
    // Same C++ type and defaults as list; this option alone makes the two differ. Reading [3] into
    // list gives 1, 2, 3, while reading [9] into array gives just 9.
    m.Field("array", &Sample::array, {CollectionHandling::Replace});
    m.Field("map", &Sample::map);
    m.Field("set", &Sample::set);
    m.Field("inner", &Sample::inner);
    m.Field("color", &Sample::color);
    m.Field("position", &Sample::position);
    m.Field("rect", &Sample::rect);
    m.Field("type", &Sample::type);
    m.Field("shape", &Sample::shape);
    // This member and the two after it are listed on purpose: their types have no JSON form, so
    // the lists must compile and the members must be skipped without a warning.
    m.Field("object", &Sample::object);
    m.Field("byNumber", &Sample::byNumber);
    m.Field("gradient", &Sample::gradient);
  }
};

class SerializationTest : public ::testing::Test {
 protected:
  // Circle is registered with Shape as its base and Unrelated without one; the "$type" test
  // depends on that difference. The console is cleared because the tests count warnings from zero.
  void SetUp() override {
    RegisterConfigurationTypes();
    RegisterSerializable<Shape>("Test.Shape");
    RegisterSerializable<Circle, Shape>("Test.Circle");
    RegisterSerializable<Unrelated>("Test.Unrelated");
    engine::Console::Clear();
  }
  static std::size_t Warnings() { return engine::Console::Count(engine::LogType::Warning); }
};

// Keys follow the order of the Field calls, not of an alphabetical sort. Empty values are written
// as null instead of being left out.
TEST_F(SerializationTest, WritesTheListedMembersInOrder) {
  Json j = ConfigSerializer::Serialize(Sample{});
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"flag", "count", "small", "ratio", "precise", "name", "mode", "flags",
                                            "maybe", "list", "array", "map", "set", "inner", "color", "position",
                                            "rect", "type", "shape"}));
  EXPECT_EQ(j["mode"], 1);  // enumerations as numbers
  EXPECT_EQ(j["maybe"], nullptr);
  EXPECT_EQ(j["color"], "#FF0000FF");
  EXPECT_EQ(j["position"].dump(), R"({"x":1.0,"y":2.0,"z":3.0})");
  EXPECT_EQ(j["type"], nullptr);
  EXPECT_EQ(j["shape"].dump(), R"({"size":1.0})");  // the declared class: no "$type"
}

// Reads one document over the defaults of Sample and checks what becomes of each kind of member.
// Unknown keys and members without a JSON form are passed over without a warning.
TEST_F(SerializationTest, ReadingFillsAppendsAndReplaces) {
  // Several values are lenient forms: 2.0 is whole and so fits an int, and "fast" matches Fast
  // despite its case. The partial objects for color, position and rect change just the parts they
  // name, and the "w" of position is ignored because a Vector3 has none.
  Sample s = ConfigSerializer::Deserialize<Sample>(Json::parse(R"({
    "flag": true, "count": 2.0, "ratio": 2, "name": "n", "mode": "fast", "flags": "A, C", "maybe": 4,
    "list": [3], "array": [9], "map": {"z": 3}, "set": ["t"], "inner": {"a": 5},
    "color": {"g": 1}, "position": {"y": 7, "w": 9}, "rect": {"w": 1}, "type": "Test.Circle",
    "unlisted": 9, "object": 1, "byNumber": {"1": 2}, "unknown": true })"));
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.ratio, 2.f);
  EXPECT_EQ(s.mode, Mode::Fast);
  EXPECT_EQ(s.flags, static_cast<Flags>(5));
  EXPECT_EQ(s.maybe, 4);
  EXPECT_EQ(s.list, (std::vector<int>{1, 2, 3}));   // a list keeps its defaults
  EXPECT_EQ(s.array, (std::vector<int>{9}));        // an array is replaced
  EXPECT_EQ(s.map, (std::map<std::string, int>{{"z", 3}}));  // dictionaries drop their defaults
  EXPECT_EQ(s.set, (std::set<std::string>{"t"}));
  EXPECT_EQ(s.inner.a, 5);
  EXPECT_EQ(s.inner.b, "b");  // filled in place
  EXPECT_EQ(s.color, (engine::Color{1, 1, 0, 1}));
  EXPECT_EQ(s.position, (engine::Vector3{1, 7, 3}));
  EXPECT_EQ(s.rect, (Rect{0, 0, 1, 20}));
  EXPECT_EQ(s.type, TypeReference::Of<Circle>());
  EXPECT_EQ(s.unlisted, 5);
  EXPECT_EQ(s.byNumber, (std::map<int, int>{{1, 1}}));
  EXPECT_EQ(Warnings(), 0u);
}

// The engine's gradient, curve and layer mask have no JSON form: members of
// those types are left out silently, like engine objects.
struct WithEngineValues {
  int kept = 1;
  engine::Gradient gradient;
  engine::AnimationCurve curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  engine::LayerMask mask = engine::LayerMask::Of(3);
  static void DescribeMembers(MemberList<WithEngineValues>& m) {
    m.Field("kept", &WithEngineValues::kept);
    m.Field("gradient", &WithEngineValues::gradient);
    m.Field("curve", &WithEngineValues::curve);
    m.Field("mask", &WithEngineValues::mask);
  }
};

// The JSON holds values for the skipped members too, of different shapes. They must be ignored
// without a warning, leaving the defaults in place.
TEST_F(SerializationTest, EngineGradientsCurvesAndLayerMasksAreLeftOutSilently) {
  Json written;
  ASSERT_NO_THROW(written = ConfigSerializer::Serialize(WithEngineValues{}));
  EXPECT_EQ(written.dump(), R"({"kept":1})");
  WithEngineValues read = ConfigSerializer::Deserialize<WithEngineValues>(
      Json::parse(R"({"kept": 2, "gradient": {"mode": 1}, "curve": [1, 2], "mask": 5})"));
  EXPECT_EQ(read.kept, 2);
  EXPECT_EQ(read.curve, engine::AnimationCurve::Linear(0, 0, 1, 1));
  EXPECT_EQ(read.mask, engine::LayerMask::Of(3));
  EXPECT_EQ(Warnings(), 0u);
  EXPECT_EQ(engine::Console::Count(engine::LogType::Error), 0u);
}

// Each bad value must cost one warning and nothing else. Among the rows, 3000000000 is above the
// int maximum of 2147483647 and 300 is above the 255 of a uint8_t. Collections are refused whole:
// [1, "x"] must not leave the 1 appended to list, nor "A, Q" set the flag A.
TEST_F(SerializationTest, AWrongValueKeepsItsMemberAndTheRestIsRead) {
  struct Case {
    const char* member;
    const char* json;
  };
  const std::vector<Case> cases = {
      {"count", R"("five")"},  {"count", "1.5"},        {"count", "3000000000"}, {"small", "300"},
      {"flag", "1"},           {"ratio", R"("x")"},     {"name", "null"},        {"mode", R"("Sideways")"},
      {"flags", R"("A, Q")"},  {"list", R"([1, "x"])"}, {"map", "[]"},           {"inner", "3"},
      {"set", "{}"},           {"maybe", R"("x")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    engine::Console::Clear();
    // For the first row this gives {"precise": 9.5, "count": "five", "name2": 1}. The last key is
    // unknown and must not add a warning of its own.
    Json j = Json::parse(std::string(R"({"precise": 9.5, ")") + c.member + "\": " + c.json + R"(, "name2": 1})");
    Sample s;
    ConfigSerializer::Populate(j, s);
    // Comparing the serialized forms lets one line check a member of whatever type against its
    // default.
    EXPECT_EQ(ConfigSerializer::Serialize(s)[c.member], ConfigSerializer::Serialize(Sample{})[c.member]);
    EXPECT_EQ(s.precise, 9.5);  // the member before it was read
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Warning, std::string("'") + c.member + "'"));
  }
}

// "$type" picks the class to create, so it is limited to classes registered under the declared
// one. Unrelated derives from Shape in C++ but was registered without that base, and is therefore
// refused. A refused name leaves the default Shape and gives one warning; an object without
// "$type" fills the Shape silently.
TEST_F(SerializationTest, TypeNameMayOnlyNameARegisteredClassOfTheDeclaredType) {
  struct Case {
    const char* json;
    bool circle;  // else the default Shape stays
    bool warns;
  };
  const std::vector<Case> cases = {
      {R"({"$type": "Test.Circle", "radius": 4, "size": 3})", true, false},
      {R"({"$type": "Test.Unknown", "radius": 4})", false, true},
      {R"({"$type": "Test.Unrelated"})", false, true},
      {R"({"$type": "Zephyr.Sdk.Configuration.PatchingConfig"})", false, true},
      {R"({"$type": 12})", false, true},
      {R"({"size": 6})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    engine::Console::Clear();
    Sample s;
    ConfigSerializer::Populate(Json{{"shape", Json::parse(c.json)}}, s);
    auto* circle = dynamic_cast<Circle*>(s.shape.get());
    EXPECT_EQ(circle != nullptr, c.circle);
    // Both numbers differ from Circle's defaults of 2 and 1, so they show that the new object was
    // also filled.
    if (circle) {
      EXPECT_EQ(circle->radius, 4);
      EXPECT_EQ(circle->size, 3);
    }
    EXPECT_EQ(Warnings(), c.warns ? 1u : 0u);
  }
  Sample s;
  // The object's class now differs from the declared one, so "$type" is written, and first.
  // Reading the result back must give a Circle again.
  s.shape = std::make_shared<Circle>();
  Json written = ConfigSerializer::Serialize(s)["shape"];
  EXPECT_EQ(written.dump(), R"({"$type":"Test.Circle","size":1.0,"radius":2.0})");
  Sample back = ConfigSerializer::Deserialize<Sample>(Json{{"shape", written}});
  EXPECT_NE(dynamic_cast<Circle*>(back.shape.get()), nullptr);
}

TEST_F(SerializationTest, ConverterForms) {
  struct Case {
    std::function<Json()> write;
    const char* expected;
  };
  // Wraps a value of any type in a function without parameters, so rows with different types fit
  // in one table. The value is captured by copy, and WriteValue runs later in the loop.
  auto w = [](auto v) { return [v] { return WriteValue(v); }; };
  // A channel of 0.5 is 127.5 as a byte and becomes 128, or 80 in hex. RectOffset is built as
  // left, right, top, bottom but written as top, bottom, right, left.
  const std::vector<Case> cases = {
      {w(AssetReference{"1234abcd"}), R"("1234abcd")"},
      {w(engine::Color{1, 0.5f, 0, 1}), R"("#FF8000FF")"},
      {w(Color32{1, 2, 254, 255}), R"("#0102FEFF")"},
      {w(engine::Vector2{1, 2}), R"({"x":1.0,"y":2.0})"},
      {w(engine::Vector4{1, 2, 3, 4}), R"({"x":1.0,"y":2.0,"z":3.0,"w":4.0})"},
      {w(engine::Vector2Int{1, -2}), R"({"x":1,"y":-2})"},
      {w(engine::Vector3Int{1, 2, 3}), R"({"x":1,"y":2,"z":3})"},
      {w(RectInt{1, 2, 3, 4}), R"({"x":1,"y":2,"w":3,"h":4})"},
      {w(RectOffset{1, 2, 3, 4}), R"({"top":3,"bottom":4,"right":2,"left":1})"},
      {w(TypeReference::Of<Circle>()), R"("Test.Circle")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.write().dump(), c.expected);
  // A fixed count, to be changed together with the set of converters.
  EXPECT_EQ(CustomConverters::SupportedTypes().size(), 11u);
}

TEST_F(SerializationTest, ColourRules) {
  // Ties go to the even byte.
  EXPECT_EQ(ToByte(0.5f), 128);  // 127.5
  // The other side of the tie rule: 126.5 goes down to 126, where rounding halves up would give
  // 127. The next two checks show values outside 0 to 1 being clamped.
  EXPECT_EQ(ToByte(126.5f / 255.f), 126);
  EXPECT_EQ(ToByte(-1.f), 0);
  EXPECT_EQ(ToByte(2.f), 255);
  // Takes bytes through text to floats and back to text; the two texts have to match, or saving a
  // loaded config would shift its colours.
  for (Color32 c : {Color32{255, 0, 0, 128}, Color32{1, 127, 128, 0}, Color32{17, 34, 51, 68}}) {
    engine::Color f;
    ReadValue(WriteValue(c), f);
    EXPECT_EQ(WriteValue(f), WriteValue(c));  // a float colour keeps the bytes it was written with
  }
  Color32 red;
  ReadValue(Json("#FF000080"), red);
  EXPECT_EQ(red, (Color32{255, 0, 0, 128}));
  struct Case {
    const char* json;
    Color32 expected;
  };
  // A value of 9 in each channel shows which ones a read left alone.
  const Color32 start{9, 9, 9, 9};
  // Channels are read one by one: 261 is 256 + 5 and gives 5, -1 gives 255, the text "7" counts as
  // a number and null keeps the old channel. A short "#abc" doubles each digit and sets a full
  // alpha. Text that is no colour, an array or a boolean changes nothing.
  const std::vector<Case> cases = {
      {R"({"r": 1, "g": 2, "b": 3})", {1, 2, 3, 9}},  // no "a": the alpha stays
      {R"({"r": 261, "a": -1})", {5, 9, 9, 255}},     // the low 8 bits
      {R"({"r": "7", "g": null, "x": [1]})", {7, 9, 9, 9}},
      {R"("#abc")", {0xAA, 0xBB, 0xCC, 255}},
      {R"("red")", {255, 0, 0, 255}},
      {R"("#GGGGGG")", start},
      {"[1, 2]", start},
      {"true", start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Color32 v = start;
    ReadValue(Json::parse(c.json), v);
    EXPECT_EQ(v, c.expected);
  }
  engine::Color keepAlpha{0, 0, 0, 0.25f};
  ReadValue(Json::parse(R"({"r": 0.5})"), keepAlpha);
  EXPECT_EQ(keepAlpha, (engine::Color{0.5f, 0, 0, 0.25f}));
}

// Unlike the members above, a class reference does not keep its old value on bad input: an unknown
// name, a number or null clears it.
TEST_F(SerializationTest, ClassReferencesReadOnlyRegisteredNames) {
  struct Case {
    Json json;
    const Zephyr::Sdk::Foundation::TypeInfo* expected;
  };
  const std::vector<Case> cases = {
      {"Test.Circle", ReflectionUtility::GetType<Circle>()},
      {"Test.Nothing", nullptr},
      {12, nullptr},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // Starts from a set reference, so a null result proves that the read cleared it.
    TypeReference t = TypeReference::Of<Shape>();
    ReadValue(c.json, t);
    EXPECT_EQ(t.Type(), c.expected) << c.json.dump();
  }
}

}  // namespace
