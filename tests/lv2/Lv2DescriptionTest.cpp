// What lilv reads from the bundle: the ports are the effect's parameters as its
// table defines them, then the audio ports; features, versions, presets and the
// UI as hosts (and lv2lint) expect them.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <set>
#include <string>

#include "BrindleVersion.h"

#include "effect/BrindleParameters.h"
#include "framework/plug/IPlugBase.h"
#include "host/headless/HeadlessHost.h"
#include "host/lv2/Lv2Identity.h"
#include "tests/hosts/lv2/Lv2TestHost.h"

namespace lv2test {
namespace {

class Description : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(plugin, nullptr) << "no Brindle in " << Lv2World::BuiltBundle(); }

  // A node for `uri`, freed with the fixture.
  const LilvNode* Node(const char* uri) {
    nodes.emplace_back(world.Uri(uri), &lilv_node_free);
    return nodes.back().get();
  }
  // The plug-in's (or a port's) values of `property`, as strings.
  std::set<std::string> Values(LilvNodes* values) {
    std::set<std::string> strings;
    LILV_FOREACH (nodes, i, values) strings.insert(lilv_node_as_string(lilv_nodes_get(values, i)));
    lilv_nodes_free(values);
    return strings;
  }
  std::set<std::string> PluginValues(const char* property) {
    return Values(lilv_plugin_get_value(plugin, Node(property)));
  }
  std::set<std::string> WorldValues(const char* subject, const char* property) {
    return Values(lilv_world_find_nodes(world.World(), Node(subject), Node(property), nullptr));
  }
  int IntegerValue(const char* property) {
    LilvNodes* values = lilv_plugin_get_value(plugin, Node(property));
    const int value = values != nullptr && lilv_nodes_size(values) == 1
                          ? lilv_node_as_int(lilv_nodes_get_first(values))
                          : -1;
    lilv_nodes_free(values);
    return value;
  }

  Lv2World& world = Lv2World::Built();
  const LilvPlugin* plugin = world.Plugin();
  std::vector<std::unique_ptr<LilvNode, void (*)(LilvNode*)>> nodes;
};

TEST_F(Description, ControlPortsAreTheParametersInOrderWithPlainRangesAndUnits) {
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin), kPortCount);
  std::set<std::string> symbols;
  for (uint32_t i = 0; i < kControlCount; ++i) {
    SCOPED_TRACE(i);
    const BrindleParameterDefinition& p = kBrindleParameters[i];
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__InputPort)));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__ControlPort)));
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), p.symbol);
    LilvNode* name = lilv_port_get_name(plugin, port);
    EXPECT_STREQ(lilv_node_as_string(name), p.name);
    lilv_node_free(name);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    ASSERT_TRUE(def && min && max);
    EXPECT_TRUE(lilv_node_is_float(def) && lilv_node_is_float(min) && lilv_node_is_float(max));
    EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(p.default_value));
    EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(p.minimum));
    EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(p.maximum));
    EXPECT_LE(lilv_node_as_float(min), lilv_node_as_float(def));
    EXPECT_LE(lilv_node_as_float(def), lilv_node_as_float(max));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    // Plain units, linear: no taper property (the editor keeps its own).
    EXPECT_TRUE(Values(lilv_port_get_properties(plugin, port)).empty());
    const std::string label = p.unit;
    const char* unit = label == "ms" ? LV2_UNITS__ms
                       : label == "%" ? LV2_UNITS_PREFIX "pc"
                       : label == "dB" ? LV2_UNITS__db
                                       : nullptr;
    const std::set<std::string> units = Values(lilv_port_get_value(plugin, port, Node(LV2_UNITS__unit)));
    EXPECT_EQ(units, unit ? std::set<std::string>{unit} : std::set<std::string>{}) << label;
    symbols.insert(p.symbol);
  }
  EXPECT_EQ(symbols.size(), kControlCount);
}

TEST_F(Description, AudioPortsFollowTheControls) {
  struct {
    uint32_t index;
    const char* direction;
    const char* symbol;
  } const ports[] = {{kInPort, LV2_CORE__InputPort, "in"},
                     {kTransientPort, LV2_CORE__OutputPort, "out_transient"},
                     {kSustainPort, LV2_CORE__OutputPort, "out_sustain"}};
  for (const auto& expected : ports) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, expected.index);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__AudioPort)));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(expected.direction)));
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), expected.symbol);
  }
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, Node(LV2_CORE__AudioPort), nullptr), 3u);
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, Node(LV2_CORE__ControlPort), nullptr),
            kControlCount);
  EXPECT_FALSE(lilv_plugin_has_latency(plugin));
}

TEST_F(Description, RealTimeCapableWithNothingRequiredNorInPlaceBroken) {
  EXPECT_TRUE(Values(lilv_plugin_get_required_features(plugin)).empty());
  EXPECT_EQ(Values(lilv_plugin_get_optional_features(plugin)),
            std::set<std::string>{LV2_CORE__hardRTCapable});
  EXPECT_TRUE(Values(lilv_plugin_get_extension_data(plugin)).empty());
  EXPECT_TRUE(lilv_plugin_verify(plugin));
}

TEST_F(Description, NameMakerClassAndAReleaseVersionOfTheProject) {
  LilvNode* name = lilv_plugin_get_name(plugin);
  EXPECT_STREQ(lilv_node_as_string(name), "Brindle");
  lilv_node_free(name);
  LilvNode* author = lilv_plugin_get_author_name(plugin);
  ASSERT_NE(author, nullptr);
  EXPECT_STREQ(lilv_node_as_string(author), "Dunmarsh");
  lilv_node_free(author);
  EXPECT_EQ(PluginValues(LILV_NS_RDF "type").count(LV2_CORE__DynamicsPlugin), 1u);
  EXPECT_EQ(PluginValues(LILV_NS_RDFS "comment").size(), 1u);
  EXPECT_EQ(PluginValues("http://usefulinc.com/ns/doap#shortdesc").size(), 1u);

  const int minor = IntegerValue(LV2_CORE__minorVersion);
  const int micro = IntegerValue(LV2_CORE__microVersion);
  // Even and non-zero: a release that hosts show.
  EXPECT_GT(minor, 0);
  EXPECT_EQ(minor % 2, 0);
  EXPECT_EQ(micro % 2, 0);
  EXPECT_EQ(minor, lv2::Lv2MinorVersion(BRINDLE_VERSION_MAJOR, BRINDLE_VERSION_MINOR));
  EXPECT_EQ(micro, lv2::Lv2MicroVersion(BRINDLE_VERSION_PATCH));
  // A later release always gets a larger version.
  EXPECT_LT(lv2::Lv2MinorVersion(1, 99), lv2::Lv2MinorVersion(2, 0));
}

TEST_F(Description, TheFactoryPresetsWithEveryPortValue) {
  plug::HeadlessHost effect(plug::CreatePlug());
  Lv2Instance instance(48000);
  const auto presets = instance.Presets();
  ASSERT_EQ(static_cast<int>(presets.size()), effect.Plug().PresetCount());
  for (int p = 0; p < effect.Plug().PresetCount(); ++p) {
    const std::string name = effect.Plug().PresetAt(p)->name;
    SCOPED_TRACE(name);
    auto found = std::find_if(presets.begin(), presets.end(),
                              [&](const auto& preset) { return preset.second == name; });
    ASSERT_NE(found, presets.end());
    EXPECT_EQ(found->first.rfind(lv2::kPresetUriPrefix, 0), 0u) << found->first;
    EXPECT_EQ(WorldValues(found->first.c_str(), LV2_CORE__appliesTo),
              std::set<std::string>{kPluginUri});
    // Every control differs from the preset before it is applied.
    for (uint32_t i = 0; i < kControlCount; ++i) instance.SetControl(i, -1234.0f);
    ASSERT_TRUE(instance.ApplyPreset(found->first));
    effect.Plug().SelectPreset(p);
    for (uint32_t i = 0; i < kControlCount; ++i)
      EXPECT_EQ(instance.Control(i),
                static_cast<float>(effect.Plug().ParameterAt(static_cast<int>(i))->CurrentValue()))
          << i;
  }
}

TEST_F(Description, OneX11UiInItsOwnBinaryWithTheIdleInterfaceAndAFixedSize) {
  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), kUiUri);
  EXPECT_TRUE(lilv_ui_is_a(ui, Node(LV2_UI__X11UI)));
  EXPECT_STRNE(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)),
               lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)));
  EXPECT_EQ(WorldValues(kUiUri, LV2_CORE__requiredFeature), std::set<std::string>{LV2_UI__parent});
  const std::set<std::string> optional = WorldValues(kUiUri, LV2_CORE__optionalFeature);
  for (const char* feature : {LV2_UI__idleInterface, LV2_UI__fixedSize, LV2_UI__noUserResize, LV2_UI__touch})
    EXPECT_EQ(optional.count(feature), 1u) << feature;
  EXPECT_EQ(WorldValues(kUiUri, LV2_CORE__extensionData),
            std::set<std::string>{LV2_UI__idleInterface});
  // Deprecated for hosts and lv2lint: the binary as ui:binary, resizing as a feature.
  EXPECT_TRUE(WorldValues(kUiUri, LV2_UI__binary).empty());
  EXPECT_EQ(optional.count(LV2_UI__resize), 0u);
  lilv_uis_free(uis);
}

}  // namespace
}  // namespace lv2test
