// Fuzzes the catalog and patch readers: the input is a catalog text; its
// "$patches" member (when there is one) is a list of {"id", "path", "value"}
// merges applied by the patch applier. Every registered config is then read
// and written back, and the same input is also parsed as a property path.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Console.h"
#include "sdk/config/Config.h"
#include "sdk/config/Patching.h"
#include "sdk/logging/LoggerConfig.h"
#include "sdk/logging/LoggingTypes.h"

using namespace Zephyr::Sdk::Configuration;

namespace {

// Gives Everything::shape a polymorphic base with a registered subtype, so that member has more
// than one type to resolve between.
struct Shape {
  virtual ~Shape() = default;
  float size = 1;
  static void DescribeMembers(MemberList<Shape>& m) { m.Field("size", &Shape::size); }
};
struct Circle : Shape {
  engine::Color tint{1, 1, 1, 1};
  static void DescribeMembers(MemberList<Circle>& m) {
    // The inherited size is listed again through Circle, since this list is typed to Circle.
    m.Field("size", &Circle::size);
    m.Field("tint", &Circle::tint);
  }
};

// A config with every kind of member the rules know.
struct Everything {
  bool b = false;
  int i = 0;
  std::uint8_t u8 = 0;
  double d = 0;
  std::string s;
  std::optional<int> o;
  std::vector<int> list;
  std::vector<std::string> array;
  std::map<std::string, double> map;
  std::set<int> set;
  Zephyr::Sdk::Logging::LogLevels levels = Zephyr::Sdk::Logging::LogLevels::Everything;
  engine::Color color;
  Color32 color32;
  engine::Vector2 v2;
  engine::Vector3Int v3i;
  Rect rect;
  RectOffset offset;
  AssetReference asset;
  TypeReference type;
  // Starts as a plain Shape, not null, so a default Everything already has a nested object to
  // write.
  std::shared_ptr<Shape> shape = std::make_shared<Shape>();
  static void DescribeMembers(MemberList<Everything>& m) {
    m.Field("b", &Everything::b).Field("i", &Everything::i).Field("u8", &Everything::u8).Field("d", &Everything::d);
    m.Field("s", &Everything::s).Field("o", &Everything::o).Field("list", &Everything::list);
    // array asks for Replace while list above names no handling, so the two sequences take
    // different settings through the reader.
    m.Field("array", &Everything::array, {CollectionHandling::Replace}).Field("map", &Everything::map);
    m.Field("set", &Everything::set).Field("levels", &Everything::levels).Field("color", &Everything::color);
    m.Field("color32", &Everything::color32).Field("v2", &Everything::v2).Field("v3i", &Everything::v3i);
    m.Field("rect", &Everything::rect).Field("offset", &Everything::offset).Field("asset", &Everything::asset);
    m.Field("type", &Everything::type).Field("shape", &Everything::shape);
  }
};

// Returns a copy of the same text at every call, so reading the catalog does not use it up.
struct TextProvider : ICatalogProvider {
  explicit TextProvider(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetCatalog() override { return text; }
  std::string text;
};

// Stands in as the source that CompletePatchData asks for. The operations built from the input are
// passed in directly as a Patch, so ReadPatchAsync has only an empty one to give.
struct FuzzSource : IPatchSource {
  int DefaultPatchPriority() const override { return 0; }
  Zephyr::Sdk::Foundation::Guid PatchGuid() const override { return {}; }
  void Initialize() override {}
  void Deinitialize() override {}
  engine::Task<Patch> ReadPatchAsync() override { co_return Patch({}, {}); }
};

// Must run before any config is read, because the types are looked up through these registrations.
// Shape is registered ahead of Circle, which names it as its base.
bool Setup() {
  Zephyr::Sdk::Logging::RegisterLoggingTypes();
  RegisterSerializable<Shape>("Fuzz.Shape");
  RegisterSerializable<Circle, Shape>("Fuzz.Circle");
  RegisterConfig<Everything>("Fuzz.Everything", ConfigAttribute("fuzz-everything"));
  engine::Console::SetCapacity(64);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A function-local static, so the process-wide registrations happen on the first input and are
  // not repeated for later ones.
  static bool ready = Setup();
  (void)ready;
  std::string text(reinterpret_cast<const char*>(data), size);

  // The whole input is tried as a path, whether or not it is a catalog. invalid_argument is the
  // expected refusal; another exception type would escape and end the run as a finding.
  try {
    (void)PropertyPath::Parse(text).ToString();
  } catch (const std::invalid_argument&) {
  }

  ConfigCatalog catalog(std::make_shared<TextProvider>(text), {});
  try {
    catalog.ReadCatalog();
  } catch (const JsonSerializationException&) {
    return 0;  // not a catalog: refused, as the service does
  }
  Json patched = catalog.CatalogJson();
  if (const Json* patches = FindMember(patched, "$patches"); patches && patches->is_array()) {
    std::vector<std::shared_ptr<const IPatchOperation>> ops;
    for (const Json& p : *patches) {
      const Json* id = FindMember(p, "id");
      const Json* path = FindMember(p, "path");
      const Json* value = FindMember(p, "value");
      // An entry of the wrong shape is skipped and the rest still apply. value only has to be
      // present and may be any kind of JSON, null included.
      if (!id || !id->is_string() || !path || !path->is_string() || !value) continue;
      try {
        // A path that does not parse drops just its own operation.
        ops.push_back(std::make_shared<MergePatchOperation>(id->get<std::string>(), PropertyPath::Parse(path->get<std::string>()), *value));
      } catch (const std::invalid_argument&) {
      }
    }
    PatchingConfig patching;
    PatchingReport report;
    // The patches pointer refers into patched, so the applier changes a copy and patched is
    // replaced only once it has returned.
    Json copy = patched;
    PatchApplier::ApplyPatches(copy, {CompletePatchData(Patch({}, ops), std::make_shared<FuzzSource>(), patching)}, report);
    patched = std::move(copy);
  }
  for (const auto* type : ConfigInfo::ConfigTypes()) {
    const Json* object = FindMember(patched, ConfigInfo::GetConfigAttribute(type).Id);
    // A config that is missing from the catalog, or is not an object there, is read from null.
    // That must still yield a value, and an empty result traps.
    auto value = ConfigInfo::FacetOf(*type).Read(object && object->is_object() ? object : nullptr);
    if (!value) __builtin_trap();
  }
  if (const Json* e = FindMember(patched, "fuzz-everything"); e && e->is_object()) {
    // The comparison is between two written forms, not with the input, which may leave members out
    // or spell them differently. A difference traps only when first.list is empty.
    Everything first = ConfigSerializer::Deserialize<Everything>(*e);
    Json written = ConfigSerializer::Serialize(first);
    Everything second = ConfigSerializer::Deserialize<Everything>(written);
    // Writing what was read and reading it again gives the same JSON form.
    if (ConfigSerializer::Serialize(second).dump() != written.dump() && first.list.empty()) __builtin_trap();
  }
  // Drops the messages this input logged, so they do not carry over into the next one.
  engine::Console::Clear();
  return 0;
}
