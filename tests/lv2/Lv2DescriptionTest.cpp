// What lilv reads from the bundle, for every plug-in of the module: the ports
// are its parameters as its description defines them, then its audio channels
// bus by bus in port groups, then its meters as optional control outputs;
// features, versions, presets and the UI as hosts (and lv2lint) expect them. And
// the first plug-in's ports exactly as the sessions saved with it name them.

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "framework/plug/IPlugBase.h"
#include "host/headless/HeadlessHost.h"
#include "host/lv2/Lv2Identity.h"
#include "tests/hosts/lv2/Lv2TestHost.h"
#include "tests/lv2/Lv2EveryPlugin.h"

namespace lv2test {
namespace {

// Compares what lilv reads from the bundle with the module's own plug-in descriptions, one plug-in
// per run of each case. SetUp takes the lilv plug-in from the base fixture's info; the cases then
// query it through Node and the Values helpers, which turn lilv's collections into sets of
// strings, so that an extra entry fails as a missing one does. The cases share one port order:
// parameters, audio inputs, audio outputs, meters, free-wheeling. Some also open an instance, to
// read meters or apply presets. The plain test at the end checks the first plug-in against
// literals instead.
class Description : public EveryPluginCase {
 protected:
  // plugin stays null when the base set-up leaves info null.
  void SetUp() override {
    EveryPluginCase::SetUp();
    if (info != nullptr) plugin = info->plugin;
  }

  // A node for `uri`, freed with the fixture.
  const LilvNode* Node(const char* uri) {
    // The returned pointer stays good while the vector grows, because only the owning pointers
    // move and not the nodes. Calls that take two or three Node results at once depend on this.
    nodes.emplace_back(world.Uri(uri), &lilv_node_free);
    return nodes.back().get();
  }
  const LilvNode* Node(const std::string& uri) { return Node(uri.c_str()); }
  // The plug-in's (or a port's) values of `property`, as strings.
  std::set<std::string> Values(LilvNodes* values) {
    // Takes ownership of the collection and frees it, after copying the strings out. A null
    // collection, lilv's form of an empty one, gives an empty set. Equal values merge into one, so
    // a set's size counts distinct values.
    std::set<std::string> strings;
    LILV_FOREACH (nodes, i, values) strings.insert(lilv_node_as_string(lilv_nodes_get(values, i)));
    lilv_nodes_free(values);
    return strings;
  }
  std::set<std::string> PluginValues(const char* property) {
    return Values(lilv_plugin_get_value(plugin, Node(property)));
  }
  std::set<std::string> PortValues(const LilvPort* port, const char* property) {
    return Values(lilv_port_get_value(plugin, port, Node(property)));
  }
  // Looks through all the data loaded into the world, for subjects that are neither the plug-in
  // nor one of its ports: port groups, presets and the UI.
  std::set<std::string> WorldValues(const std::string& subject, const char* property) {
    return Values(lilv_world_find_nodes(world.World(), Node(subject), Node(property), nullptr));
  }
  // Answers -1 when the property is missing or has several values. The version checks then fail:
  // -1 is not above 0, and -1 % 2 is -1 in C++, not 0.
  int IntegerValue(const char* property) {
    LilvNodes* values = lilv_plugin_get_value(plugin, Node(property));
    const int value = values != nullptr && lilv_nodes_size(values) == 1
                          ? lilv_node_as_int(lilv_nodes_get_first(values))
                          : -1;
    lilv_nodes_free(values);
    return value;
  }
  // Frees the node it is given, so it is only for lilv calls that hand over a new node, such as
  // lilv_port_get_name. The node from lilv_port_get_symbol belongs to the port and is read
  // directly instead.
  std::string Text(LilvNode* node) {
    const std::string text = node != nullptr ? lilv_node_as_string(node) : "(none)";
    lilv_node_free(node);
    return text;
  }

  const LilvPlugin* plugin = nullptr;
  std::vector<std::unique_ptr<LilvNode, void (*)(LilvNode*)>> nodes;
};

// The unit each of the descriptions' units is in LV2, or null for none.
const char* Lv2Unit(const std::string& unit) {
  // "-" is a known unit that maps to null, meaning that the port must state no unit. A unit
  // missing from the table also answers null, but fails the case first, so that the two are not
  // confused.
  const std::map<std::string, const char*> units = {
      {"ms", LV2_UNITS__ms}, {"%", LV2_UNITS_PREFIX "pc"}, {"dB", LV2_UNITS__db}, {"-", nullptr}};
  const auto found = units.find(unit);
  EXPECT_NE(found, units.end()) << "a unit these cases do not know: " << unit;
  return found != units.end() ? found->second : nullptr;
}

// Parameter i has to be port i, since the ports are fetched by the parameter's own index. The
// exact count before the loop rules out further control inputs elsewhere among the ports.
TEST_P(Description, ControlPortsAreTheParametersInOrderWithPlainRangesUnitsAndChoices) {
  const auto& parameters = Plugin().parameters;
  // And the free-wheeling port, last (its own case below).
  ASSERT_EQ(lilv_plugin_get_num_ports_of_class(plugin, Node(LV2_CORE__ControlPort), Node(LV2_CORE__InputPort),
                                               nullptr),
            static_cast<uint32_t>(parameters.size()) + 1);
  std::set<std::string> symbols;
  for (int i = 0; i < parameters.size(); ++i) {
    SCOPED_TRACE(i);
    const plug::ParameterDescription& p = parameters[i];
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, static_cast<uint32_t>(i));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__InputPort)));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__ControlPort)));
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), p.symbol);
    EXPECT_EQ(Text(lilv_port_get_name(plugin, port)), p.name);
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    ASSERT_TRUE(def && min && max);
    // lilv reads a bare 1 as an integer node and not a float, so whole numbers too have to stand
    // in the bundle as decimals, such as 1.0.
    EXPECT_TRUE(lilv_node_is_float(def) && lilv_node_is_float(min) && lilv_node_is_float(max));
    // Compared exactly, once the description's value is narrowed to the float that lilv answers.
    EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(p.default_value));
    EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(p.minimum));
    EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(p.maximum));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
    const char* unit = Lv2Unit(p.unit);
    EXPECT_EQ(PortValues(port, LV2_UNITS__unit),
              unit ? std::set<std::string>{unit} : std::set<std::string>{})
        << p.unit;
    // Plain units, linear: no taper property (the editor keeps its own). A choice
    // is a whole number with a label for each value.
    std::set<std::pair<float, std::string>> labels;
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
    LILV_FOREACH (scale_points, k, points) {
      const LilvScalePoint* point = lilv_scale_points_get(points, k);
      labels.emplace(lilv_node_as_float(lilv_scale_point_get_value(point)),
                     lilv_node_as_string(lilv_scale_point_get_label(point)));
    }
    lilv_scale_points_free(points);
    // Choice k stands at minimum + k: three choices from a minimum of 0 are expected at 0, 1 and
    // 2. A parameter without choices leaves this set empty, so its port may have no scale points
    // either.
    std::set<std::pair<float, std::string>> choices;
    for (int k = 0; k < p.choices.size(); ++k)
      choices.emplace(static_cast<float>(p.minimum + k), p.choices[k]);
    EXPECT_EQ(labels, choices);
    const std::set<std::string> choice_properties = {LV2_CORE__integer, LV2_CORE__enumeration};
    EXPECT_EQ(Values(lilv_port_get_properties(plugin, port)),
              p.IsChoice() ? choice_properties : std::set<std::string>{});
    symbols.insert(p.symbol);
  }
  // A symbol used twice would enter the set once and leave it smaller than the parameter list.
  EXPECT_EQ(static_cast<int>(symbols.size()), parameters.size());
}

TEST_P(Description, AudioPortsAreTheChannelsBusByBusInPortGroupsMainBusesFirst) {
  // Runs on through both directions and all buses without a reset, so one port out of place shifts
  // every check after it. With the first plug-in's 8 parameters, its input is port 8 and its
  // outputs are ports 9 and 10.
  uint32_t index = static_cast<uint32_t>(Plugin().parameters.size());
  int audio_ports = 0;
  for (const auto& [buses, direction, main_property, group_class] :
       {std::tuple{Plugin().inputs, LV2_CORE__InputPort, LV2_PORT_GROUPS__mainInput, LV2_PORT_GROUPS__InputGroup},
        std::tuple{Plugin().outputs, LV2_CORE__OutputPort, LV2_PORT_GROUPS__mainOutput,
                   LV2_PORT_GROUPS__OutputGroup}}) {
    std::set<std::string> main_groups;
    // Two passes over the same buses, main ones first, so the expected port order holds even if
    // the description lists an auxiliary bus before a main one.
    for (const plug::BusRole role : {plug::BusRole::kMain, plug::BusRole::kAuxiliary}) {
      for (const plug::BusDescription& bus : buses) {
        if (bus.role != role) continue;
        std::set<std::string> groups;
        for (int c = 0; c < bus.channels.size(); ++c, ++index, ++audio_ports) {
          SCOPED_TRACE(testing::Message() << "port " << index << ", " << bus.channels[c].name);
          const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
          ASSERT_NE(port, nullptr);
          EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__AudioPort)));
          EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(direction)));
          EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), bus.channels[c].symbol);
          EXPECT_EQ(Text(lilv_port_get_name(plugin, port)), bus.channels[c].name);
          const std::set<std::string> group = PortValues(port, LV2_PORT_GROUPS__group);
          ASSERT_EQ(group.size(), 1u);
          groups.insert(*group.begin());
          // Discrete channels have no speaker position, so their ports carry no designation. Other
          // buses are taken as mono or stereo: a single channel is the centre, and of two, channel
          // 0 is left and channel 1 right.
          const char* designation = bus.discrete               ? nullptr
                                    : bus.channels.size() == 1 ? LV2_PORT_GROUPS__center
                                    : c == 0                   ? LV2_PORT_GROUPS__left
                                                               : LV2_PORT_GROUPS__right;
          EXPECT_EQ(PortValues(port, LV2_CORE__designation),
                    designation != nullptr ? std::set<std::string>{designation} : std::set<std::string>{});
        }
        // One group per bus, named as the bus, of its width and direction.
        ASSERT_EQ(groups.size(), 1u) << bus.name;
        const std::string group = *groups.begin();
        EXPECT_EQ(WorldValues(group, LILV_NS_RDFS "label"), std::set<std::string>{bus.name});
        // Only the presence of a single symbol is checked, not its text.
        EXPECT_EQ(WorldValues(group, LV2_CORE__symbol).size(), 1u);
        const std::set<std::string> classes = WorldValues(group, LILV_NS_RDF "type");
        EXPECT_EQ(classes.count(group_class), 1u) << group;
        // The width class follows the same split as the designations: a plain Group for discrete
        // channels, otherwise MonoGroup for one channel and StereoGroup for two.
        EXPECT_EQ(classes.count(bus.discrete                 ? LV2_PORT_GROUPS__Group
                                : bus.channels.size() == 1 ? LV2_PORT_GROUPS__MonoGroup
                                                           : LV2_PORT_GROUPS__StereoGroup),
                  1u)
            << group;
        // Only the first main bus of a direction is expected as the plug-in's main group. With no
        // main bus the set stays empty, and the plug-in must then not state the property at all.
        if (role == plug::BusRole::kMain && main_groups.empty()) main_groups.insert(group);
      }
    }
    EXPECT_EQ(PluginValues(main_property), main_groups);
  }
  // index now equals the parameters plus the audio ports. For the first plug-in that is 11, and 3
  // meters and the free-wheeling port make 15 ports in all.
  EXPECT_EQ(lilv_plugin_get_num_ports(plugin), index + static_cast<uint32_t>(Plugin().meters.size()) + 1)
      << "the meters and the free-wheeling port after the audio ports";
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, Node(LV2_CORE__AudioPort), nullptr),
            static_cast<uint32_t>(audio_ports));
  EXPECT_FALSE(lilv_plugin_has_latency(plugin));
}

// Added in a later minor version: after every earlier port, so that sessions keep
// their port indices, and optional, so that hosts of that version need not know them.
// (Only the free-wheeling port, added later still, follows them.)
TEST_P(Description, MetersAreOptionalControlOutputsAfterEveryOtherPortInDecibels) {
  const auto& meters = Plugin().meters;
  ASSERT_GT(meters.size(), 0);
  // Counted back from the end here and forward from the front in the next check; the two agree
  // only if nothing else lies between the audio ports and the meters. For the first plug-in, 15 -
  // 1 - 3 and 8 + 1 + 2 both give 11.
  const uint32_t first = lilv_plugin_get_num_ports(plugin) - 1 - static_cast<uint32_t>(meters.size());
  EXPECT_EQ(first, static_cast<uint32_t>(Plugin().parameters.size() + plug::ChannelCount(Plugin().inputs) +
                                         plug::ChannelCount(Plugin().outputs)));
  // The meters are the only control outputs, so a latency port or any other reported value would
  // fail this count.
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(plugin, Node(LV2_CORE__ControlPort), Node(LV2_CORE__OutputPort),
                                               nullptr),
            static_cast<uint32_t>(meters.size()));
  for (int m = 0; m < meters.size(); ++m) {
    SCOPED_TRACE(meters[m].symbol);
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, first + static_cast<uint32_t>(m));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__OutputPort)));
    EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__ControlPort)));
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), meters[m].symbol);
    EXPECT_EQ(Text(lilv_port_get_name(plugin, port)), meters[m].name);
    EXPECT_EQ(Values(lilv_port_get_properties(plugin, port)), std::set<std::string>{LV2_CORE__connectionOptional});
    EXPECT_EQ(PortValues(port, LV2_UNITS__unit), std::set<std::string>{LV2_UNITS__db});
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    // The default is not asked for: an output port needs none, and lilv_node_free accepts the null
    // that def may hold.
    ASSERT_TRUE(min && max);
    EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(meters[m].minimum));
    EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(meters[m].maximum));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
  }
  EXPECT_EQ(info->meter_symbols.size(), static_cast<size_t>(meters.size()));
}

// The host's word on offline renders (JACK's free-wheeling): the last port, after
// the meters, so that every earlier port keeps its index; optional, hidden, a toggle.
TEST_P(Description, TheLastPortIsTheOptionalHiddenFreeWheelingToggle) {
  const uint32_t last = lilv_plugin_get_num_ports(plugin) - 1;
  const LilvPort* port = lilv_plugin_get_port_by_index(plugin, last);
  ASSERT_NE(port, nullptr);
  // Hosts look this port up by its designation. The pointers can be compared because lilv answers
  // with the plug-in's own port object both times.
  EXPECT_EQ(lilv_plugin_get_port_by_designation(plugin, Node(LV2_CORE__InputPort), Node(LV2_CORE__freeWheeling)),
            port);
  EXPECT_TRUE(lilv_port_is_a(plugin, port, Node(LV2_CORE__ControlPort)));
  EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), "free_wheeling");
  EXPECT_EQ(Values(lilv_port_get_properties(plugin, port)),
            (std::set<std::string>{LV2_CORE__toggled, LV2_CORE__connectionOptional,
                                   "http://lv2plug.in/ns/ext/port-props#notOnGUI"}));
  EXPECT_EQ(info->free_wheeling, last);
}

// The DSP instance's meters reach their ports after each run, and a run with them
// unconnected is as good as any.
TEST_P(Description, ARunWritesTheLevelsIntoTheMeterPortsOrLeavesThemUnconnected) {
  Lv2Instance instance(*info, 48000);
  ASSERT_TRUE(instance.Valid());
  const size_t inputs = info->audio_inputs.size(), outputs = info->audio_outputs.size();
  std::vector<std::vector<float>> in(inputs, std::vector<float>(512)), out(outputs, std::vector<float>(512));
  // Only the first input gets a signal, a sine of amplitude 0.5. One period is about 126 frames,
  // so the 512 frames hold four of them and reach the peak: 20 * log10(0.5) is -6.02 dB, the level
  // expected below. A second input stays silent.
  for (int k = 0; k < 512; ++k) in[0][static_cast<size_t>(k)] = 0.5f * static_cast<float>(std::sin(0.05 * k));
  std::vector<const float*> ins;
  std::vector<float*> outs;
  for (auto& c : in) ins.push_back(c.data());
  for (auto& c : out) outs.push_back(c.data());
  instance.Run(ins.data(), outs.data(), 512);
  for (int m = 0; m < Plugin().meters.size(); ++m) {
    const plug::MeterDescription& meter = Plugin().meters[m];
    const float value = instance.Meter(static_cast<uint32_t>(m));
    EXPECT_GE(value, meter.minimum) << meter.symbol;
    EXPECT_LE(value, meter.maximum) << meter.symbol;
    if (std::string(meter.symbol) == "level_in" || std::string(meter.symbol) == "level_in_l") {
      EXPECT_NEAR(value, -6.02, 0.1) << meter.symbol;
    }
    if (std::string(meter.symbol) == "level_in_r") {
      EXPECT_EQ(value, meter.minimum) << "silent";
    }
  }
  // A copy, because the second run writes into the same output buffers.
  const std::vector<float> with_meters = out[0];
  instance.DisconnectMeters();
  // A fresh instance, because the first has already processed a block and its state could change
  // the sound. Only the meter connections then differ between the two runs.
  Lv2Instance other(*info, 48000);
  other.DisconnectMeters();
  // Cleared so that samples left by the first run cannot pass for output of the second.
  for (auto& c : out) std::fill(c.begin(), c.end(), 0.0f);
  other.Run(ins.data(), outs.data(), 512);
  EXPECT_EQ(out[0], with_meters) << "the meters change nothing of the sound";
}

// Each plug-in's library is compared with that of the world's own plug-in, so equality for every
// one of them means a single shared binary.
TEST_P(Description, InTheBundlesOneDspBinary) {
  EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)),
               lilv_node_as_uri(lilv_plugin_get_library_uri(world.Plugin())));
  EXPECT_NE(info->descriptor, nullptr) << "the binary's lv2_descriptor does not list it";
}

// The feature sets are compared whole, so inPlaceBroken fails the case whether it is listed as
// required or as optional.
TEST_P(Description, RealTimeCapableWithNothingRequiredNorInPlaceBroken) {
  EXPECT_TRUE(Values(lilv_plugin_get_required_features(plugin)).empty());
  // The options and the URID map to read them: the host's block length, if it says.
  EXPECT_EQ(Values(lilv_plugin_get_optional_features(plugin)),
            (std::set<std::string>{LV2_CORE__hardRTCapable, LV2_OPTIONS__options, LV2_URID__map}));
  EXPECT_EQ(PluginValues(LV2_OPTIONS__supportedOption),
            (std::set<std::string>{LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength}));
  EXPECT_TRUE(PluginValues(LV2_OPTIONS__requiredOption).empty());
  EXPECT_TRUE(Values(lilv_plugin_get_extension_data(plugin)).empty());
  EXPECT_TRUE(lilv_plugin_verify(plugin));
}

TEST_P(Description, NameMakerClassAndAReleaseVersionOfTheProject) {
  EXPECT_EQ(Text(lilv_plugin_get_name(plugin)), Plugin().effect_name);
  EXPECT_EQ(Text(lilv_plugin_get_author_name(plugin)), Plugin().manufacturer_name);
  EXPECT_EQ(Text(lilv_plugin_get_author_homepage(plugin)), Plugin().vendor_url);
  // The bundle gives the address as a mailto URI, while the description holds it bare.
  EXPECT_EQ(Text(lilv_plugin_get_author_email(plugin)), std::string("mailto:") + Plugin().vendor_email);
  EXPECT_EQ(PluginValues(LILV_NS_RDF "type").count(LV2_CORE__DynamicsPlugin), 1u);
  EXPECT_EQ(PluginValues(LILV_NS_RDFS "comment"), std::set<std::string>{Plugin().summary});

  const int minor = IntegerValue(LV2_CORE__minorVersion);
  const int micro = IntegerValue(LV2_CORE__microVersion);
  // Even and non-zero: a release that hosts show.
  EXPECT_GT(minor, 0);
  EXPECT_EQ(minor % 2, 0);
  EXPECT_EQ(micro % 2, 0);
  // The expected numbers come from the same functions of the project version that the host code
  // offers, so a bundle left behind by a version change fails here.
  EXPECT_EQ(minor, lv2::Lv2MinorVersion(plug::VersionMajor(Plugin().version),
                                        plug::VersionMinor(Plugin().version)));
  EXPECT_EQ(micro, lv2::Lv2MicroVersion(plug::VersionPatch(Plugin().version)));
  // A later release always gets a larger version.
  EXPECT_LT(lv2::Lv2MinorVersion(1, 99), lv2::Lv2MinorVersion(2, 0));
}

TEST_P(Description, TheFactoryPresetsWithEveryPortValue) {
  // The effect itself, run without a plug-in format, is the reference: each preset is chosen here
  // and applied through LV2, and the resulting values are compared.
  plug::HeadlessHost effect(plug::CreateEffect(Plugin()));
  Lv2Instance instance(*info, 48000);
  ASSERT_TRUE(instance.Valid());
  const auto presets = instance.Presets();
  ASSERT_EQ(static_cast<int>(presets.size()), effect.Plug().PresetCount());
  ASSERT_GT(presets.size(), 0u);
  const uint32_t controls = static_cast<uint32_t>(info->controls.size());
  std::set<std::string> uris;
  for (int p = 0; p < effect.Plug().PresetCount(); ++p) {
    const std::string name = effect.Plug().PresetAt(p)->name;
    SCOPED_TRACE(name);
    auto found = std::find_if(presets.begin(), presets.end(),
                              [&](const auto& preset) { return preset.second == name; });
    ASSERT_NE(found, presets.end());
    const std::string prefix = std::string(Plugin().identity.lv2_uri) + "#preset-";
    // rfind from position 0 only matches at the start, so this asks whether the URI begins with
    // the prefix, as in "urn:dunmarsh:brindle#preset-serial-shaper".
    EXPECT_EQ(found->first.rfind(prefix, 0), 0u) << found->first;
    // insert answers false for a URI seen before, which catches two presets sharing one.
    EXPECT_TRUE(uris.insert(found->first).second) << found->first;
    EXPECT_EQ(WorldValues(found->first, LV2_CORE__appliesTo),
              std::set<std::string>{Plugin().identity.lv2_uri});
    // Every control differs from the preset before it is applied.
    for (uint32_t i = 0; i < controls; ++i) instance.SetControl(i, -1234.0f);
    ASSERT_TRUE(instance.ApplyPreset(found->first));
    effect.Plug().SelectPreset(p);
    // Control i and parameter i are the same parameter, because the control ports follow the
    // parameters' order. A port that the preset leaves out still holds -1234 and fails here.
    for (uint32_t i = 0; i < controls; ++i)
      EXPECT_EQ(instance.Control(i),
                static_cast<float>(effect.Plug().ParameterAt(static_cast<int>(i))->CurrentValue()))
          << i;
  }
}

// A plug-in without an editor must list no UI at all, and its case ends there. With an editor,
// exactly one UI is expected.
TEST_P(Description, AnX11UiInItsOwnBinaryWhenThePluginHasAnEditor) {
  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  if (!Plugin().has_editor) {
    EXPECT_EQ(lilv_uis_size(uis), 0u);
    lilv_uis_free(uis);
    return;
  }
  const std::string ui_uri = lv2::UiUri(Plugin());
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_EQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), ui_uri);
  EXPECT_TRUE(lilv_ui_is_a(ui, Node(LV2_UI__X11UI)));
  EXPECT_STRNE(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)),
               lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)));
  EXPECT_EQ(WorldValues(ui_uri, LV2_CORE__requiredFeature), std::set<std::string>{LV2_UI__parent});
  const std::set<std::string> optional = WorldValues(ui_uri, LV2_CORE__optionalFeature);
  for (const char* feature : {LV2_UI__idleInterface, LV2_UI__noUserResize, LV2_UI__touch})
    EXPECT_EQ(optional.count(feature), 1u) << feature;
  // A host that reads fixedSize may ignore the UI's own size (MusE shows nothing then).
  EXPECT_EQ(optional.count(LV2_UI__fixedSize), 0u);
  EXPECT_EQ(WorldValues(ui_uri, LV2_CORE__extensionData),
            std::set<std::string>{LV2_UI__idleInterface});
  // Told of every control port's value (the knobs follow what the host sets,
  // presets too) and every meter port's, for the editor's display.
  std::set<std::string> notified;
  LilvNodes* notifications =
      lilv_world_find_nodes(world.World(), Node(ui_uri), Node(LV2_UI__portNotification), nullptr);
  // Each notification is a node of its own, naming a port by its symbol and the plug-in it belongs
  // to. The symbols are gathered over all of them, while the plug-in is checked for each one.
  LILV_FOREACH (nodes, i, notifications) {
    const LilvNode* notification = lilv_nodes_get(notifications, i);
    for (const std::string& symbol :
         Values(lilv_world_find_nodes(world.World(), notification, Node(LV2_CORE__symbol), nullptr)))
      notified.insert(symbol);
    EXPECT_EQ(Values(lilv_world_find_nodes(world.World(), notification, Node(LV2_UI__plugin), nullptr)),
              std::set<std::string>{Plugin().identity.lv2_uri});
  }
  lilv_nodes_free(notifications);
  // Parameters and meters only. Since the sets must be equal, a notification for an audio port or
  // for the free-wheeling port would fail.
  std::set<std::string> ports;
  for (const plug::ParameterDescription& parameter : Plugin().parameters) ports.insert(parameter.symbol);
  for (const plug::MeterDescription& meter : Plugin().meters) ports.insert(meter.symbol);
  EXPECT_EQ(notified, ports);
  // Deprecated for hosts and lv2lint: the binary as ui:binary, resizing as a feature.
  EXPECT_TRUE(WorldValues(ui_uri, LV2_UI__binary).empty());
  EXPECT_EQ(optional.count(LV2_UI__resize), 0u);
  // Freed last, because ui belongs to this collection.
  lilv_uis_free(uis);
}

LV2_OVER_EVERY_PLUGIN(Description);

// Sessions saved with the first plug-in name it, its ports and its presets so;
// the bundle keeps every one of them, at their indices, with the meters and then the
// free-wheeling port after them.
TEST(FirstPluginDescription, KeepsTheUriPortsPresetsAndUiItsSessionsName) {
  // The expected names below are literals and not taken from the description. Renaming a parameter
  // in the description would carry the cases above along with it, but fails here, where saved
  // sessions would lose their ports.
  const Lv2PluginInfo* info = Lv2World::Built().Find("urn:dunmarsh:brindle");
  ASSERT_NE(info, nullptr);
  // An entry's position is its port index, so entries may not be reordered.
  const struct {
    const char* symbol;
    const char* name;
  } ports[] = {{"power", "Power"},       {"attack", "Attack"},   {"attack_ratio", "Attack Ratio"},
               {"release", "Release"},   {"release_ratio", "Release Ratio"},
               {"threshold", "Threshold"}, {"slope", "Slope"},   {"softness", "Softness"},
               {"in", "In"},             {"out_transient", "Transient"}, {"out_sustain", "Sustain"},
               {"level_in", "Input Level"}, {"level_transient", "Transient Level"},
               {"level_sustain", "Sustain Level"}, {"free_wheeling", "Free-wheeling"}};
  // Asserted before the loop, which runs to port_count and would otherwise read past the table if
  // the plug-in had more ports.
  ASSERT_EQ(info->port_count, std::size(ports));
  for (uint32_t i = 0; i < info->port_count; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(info->plugin, i);
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(info->plugin, port)), ports[i].symbol) << i;
    LilvNode* name = lilv_port_get_name(info->plugin, port);
    EXPECT_STREQ(lilv_node_as_string(name), ports[i].name) << i;
    lilv_node_free(name);
  }
  // The indices as the test host sorts them: 0 to 7 are the parameters, 8 the input, 9 and 10 the
  // outputs, and 11 to 13 the meters. That leaves 14 for the free-wheeling port.
  EXPECT_EQ(info->controls, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(info->audio_inputs, std::vector<uint32_t>{8});
  EXPECT_EQ(info->audio_outputs, (std::vector<uint32_t>{9, 10}));
  EXPECT_EQ(info->meters, (std::vector<uint32_t>{11, 12, 13}));
  Lv2Instance instance(*info, 48000);
  // A set, so the presets' URIs count but not the order in which they are listed.
  std::set<std::string> presets;
  for (const auto& preset : instance.Presets()) presets.insert(preset.first);
  EXPECT_EQ(presets, (std::set<std::string>{"urn:dunmarsh:brindle#preset-serial-shaper",
                                            "urn:dunmarsh:brindle#preset-parallel-shaper"}));
  LilvUIs* uis = lilv_plugin_get_uis(info->plugin);
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(lilv_uis_get(uis, lilv_uis_begin(uis)))),
               "urn:dunmarsh:brindle#ui");
  lilv_uis_free(uis);
}

}  // namespace
}  // namespace lv2test
