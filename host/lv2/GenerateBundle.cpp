// Writes the bundle's description files at build time, from the descriptions of
// the module's plug-ins alone: manifest.ttl (every plug-in, its UI when it has
// an editor, its presets), and per plug-in <name>.ttl (ports, port groups,
// units, versions) and <name>-presets.ttl (its factory presets), where <name>
// is the URI slug of its name ("Brindle Stereo" -> brindle-stereo.ttl).
//   brindle_lv2_generate OUTPUT_FOLDER

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/plug/IPlugBase.h"
#include "framework/plug/ModuleContents.h"
#include "host/lv2/Lv2Core.h"
#include "host/lv2/Lv2Identity.h"
#include "host/lv2/Lv2PortLayout.h"
#include "host/lv2/TurtleText.h"

namespace {

using lv2::TurtleNumber;
using lv2::TurtleString;
using plug::BusDescription;
using plug::ParameterDescription;
using plug::PluginDescription;

const char* const kPrefixes =
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Nothing is escaped here, so the caller must pass text that is already valid between angle
// brackets.
std::string Uri(const std::string& uri) { return "<" + uri + ">"; }

// ---- What one plug-in's files are called and say ----

std::string DescriptionFile(const PluginDescription& plugin) {
  return lv2::UriSlug(plugin.effect_name) + ".ttl";
}
std::string PresetsFile(const PluginDescription& plugin) {
  return lv2::UriSlug(plugin.effect_name) + "-presets.ttl";
}

// LV2's own unit for a parameter's or a meter's, as a Turtle object; empty for none.
std::string UnitOf(const char* unit_text) {
  const std::string unit = unit_text != nullptr ? unit_text : "";
  if (unit == "-" || unit.empty()) return "";
  struct Known {
    const char* unit;
    const char* lv2;
  } const known[] = {{"ms", "units:ms"}, {"s", "units:s"},   {"%", "units:pc"},
                     {"dB", "units:db"}, {"Hz", "units:hz"}, {"kHz", "units:khz"}};
  for (const Known& k : known) {
    if (unit == k.unit) return k.lv2;
  }
  // A unit LV2 does not name: described by its symbol, as hosts then show it.
  return "[\n            a units:Unit ;\n            rdfs:label " + TurtleString(unit) +
         " ;\n            units:symbol " + TurtleString(unit) +
         " ;\n            units:render " + TurtleString("%f " + unit) + "\n        ]";
}

// The plug-in classes its VST3 subcategories name, besides lv2:Plugin.
std::string ClassesOf(const PluginDescription& plugin) {
  struct Known {
    const char* subcategory;
    const char* lv2;
  } const known[] = {{"Dynamics", "lv2:DynamicsPlugin"}, {"EQ", "lv2:EQPlugin"},
                     {"Filter", "lv2:FilterPlugin"},     {"Delay", "lv2:DelayPlugin"},
                     {"Reverb", "lv2:ReverbPlugin"},     {"Distortion", "lv2:DistortionPlugin"},
                     {"Modulation", "lv2:ModulatorPlugin"}, {"Analyzer", "lv2:AnalyserPlugin"}};
  std::string classes;
  std::istringstream parts(plugin.identity.vst3_subcategories);
  std::string part;
  while (std::getline(parts, part, '|')) {
    for (const Known& k : known) {
      if (part == k.subcategory) classes += std::string(k.lv2) + " , ";
    }
  }
  return classes + "lv2:Plugin , doap:Project";
}

// A bus's group: its symbol from its name ("Transient, Sustain" -> transient_sustain).
std::string GroupSymbol(const BusDescription& bus) {
  std::string symbol;
  for (const char c : std::string(bus.name)) {
    if (c >= 'A' && c <= 'Z') {
      symbol += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9' && !symbol.empty())) {
      symbol += c;
    } else if (!symbol.empty() && symbol.back() != '_') {
      symbol += '_';
    }
  }
  while (!symbol.empty() && symbol.back() == '_') symbol.pop_back();
  if (symbol.empty()) throw std::invalid_argument(std::string("bus without a name: ") + bus.name);
  return symbol;
}
std::string GroupUri(const PluginDescription& plugin, const BusDescription& bus) {
  return Uri(std::string(plugin.identity.lv2_uri) + "#group-" + GroupSymbol(bus));
}

// The group class and each channel's designation: the port-groups extension's
// mono and stereo groups; a bus of other width, or of channels that are no
// left/right pair, is a plain group of its ports.
const char* GroupClass(const BusDescription& bus) {
  if (bus.discrete) return "pg:Group";
  switch (bus.channels.size()) {
    case 1: return "pg:MonoGroup";
    case 2: return "pg:StereoGroup";
    default: return "pg:Group";
  }
}
const char* Designation(const BusDescription& bus, int channel) {
  if (bus.discrete) return nullptr;
  if (bus.channels.size() == 1) return "pg:center";
  if (bus.channels.size() == 2) return channel == 0 ? "pg:left" : "pg:right";
  return nullptr;
}

// The checks that keep the files valid LV2 whatever the descriptions say.
bool IsSymbol(const std::string& symbol) {
  if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9')) return false;
  for (const char c : symbol) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  }
  return true;
}
void Check(const PluginDescription& plugin, const lv2::Lv2PortLayout& layout) {
  const std::string name = plugin.effect_name;
  // Hosts find the latency only in a reporting port, which the layout has none of.
  if (plugin.latency != 0) throw std::invalid_argument(name + ": latency needs a latency port");
  std::set<std::string> symbols;
  auto add = [&](const std::string& symbol) {
    if (!IsSymbol(symbol) || !symbols.insert(symbol).second)
      throw std::invalid_argument(name + ": port symbol not valid or not unique: " + symbol);
  };
  for (const ParameterDescription& p : plugin.parameters) add(p.symbol);
  for (const auto& port : layout.AudioPorts()) add(port.Channel().symbol);
  for (const plug::MeterDescription& meter : plugin.meters) add(meter.symbol);
  add(lv2::Lv2PortLayout::kFreeWheelingSymbol);
  std::set<std::string> groups;
  for (const auto& buses : {plugin.inputs, plugin.outputs}) {
    for (const BusDescription& bus : buses) {
      if (!groups.insert(GroupSymbol(bus)).second)
        throw std::invalid_argument(name + ": two buses make the group " + GroupSymbol(bus));
    }
  }
}

// ---- The files ----

std::string Manifest(const std::vector<std::unique_ptr<lv2::Lv2Core>>& cores) {
  std::ostringstream out;
  out << kPrefixes;
  for (const auto& core : cores) {
    const PluginDescription& plugin = core->Description();
    const std::string uri = Uri(plugin.identity.lv2_uri);
    const std::string description = DescriptionFile(plugin);
    out << uri << "\n    a lv2:Plugin ;\n    lv2:binary <" << BRINDLE_LV2_DSP_BINARY
        << "> ;\n    rdfs:seeAlso <" << description << ">";
    if (plugin.has_editor) out << " ;\n    ui:ui " << Uri(lv2::UiUri(plugin));
    out << " .\n\n";
    if (plugin.has_editor) {
      out << Uri(lv2::UiUri(plugin)) << "\n    a ui:X11UI ;\n    lv2:binary <"
          << BRINDLE_LV2_UI_BINARY << "> ;\n    rdfs:seeAlso <" << description << "> .\n\n";
    }
    for (int i = 0; i < core->PresetCount(); ++i) {
      out << Uri(lv2::PresetUri(plugin, core->PresetInfo(i).name))
          << "\n    a pset:Preset ;\n    lv2:appliesTo " << uri << " ;\n    rdfs:seeAlso <"
          << PresetsFile(plugin) << "> .\n\n";
    }
  }
  return out.str();
}

void ControlPort(std::ostringstream& out, std::uint32_t index, const ParameterDescription& p) {
  out << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << index
      << " ;\n        lv2:symbol " << TurtleString(p.symbol) << " ;\n        lv2:name "
      << TurtleString(p.name) << " ;\n        lv2:default " << TurtleNumber(p.default_value)
      << " ;\n        lv2:minimum " << TurtleNumber(p.minimum) << " ;\n        lv2:maximum "
      << TurtleNumber(p.maximum);
  if (p.IsChoice()) {
    out << " ;\n        lv2:portProperty lv2:integer , lv2:enumeration ;\n        lv2:scalePoint";
    for (int k = 0; k < p.choices.size(); ++k) {
      out << (k == 0 ? " " : " ,\n            ") << "[ rdfs:label " << TurtleString(p.choices[k])
          << " ; rdf:value " << TurtleNumber(p.minimum + k) << " ]";
    }
  }
  const std::string unit = UnitOf(p.unit);
  if (!unit.empty()) out << " ;\n        units:unit " << unit;
  out << "\n    ]";
}

// A meter: a control output that hosts may leave unconnected (the ports of an
// earlier minor version come first and keep their indices).
void MeterPort(std::ostringstream& out, std::uint32_t index, const plug::MeterDescription& meter) {
  out << "    [\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index " << index
      << " ;\n        lv2:symbol " << TurtleString(meter.symbol) << " ;\n        lv2:name "
      << TurtleString(meter.name) << " ;\n        lv2:default " << TurtleNumber(meter.minimum)
      << " ;\n        lv2:minimum " << TurtleNumber(meter.minimum) << " ;\n        lv2:maximum "
      << TurtleNumber(meter.maximum) << " ;\n        lv2:portProperty lv2:connectionOptional";
  const std::string unit = UnitOf(meter.unit);
  if (!unit.empty()) out << " ;\n        units:unit " << unit;
  out << "\n    ]";
}

// The host's word on rendering faster than real time (a designated port, which
// hosts set themselves and do not show).
void FreeWheelingPort(std::ostringstream& out, std::uint32_t index) {
  out << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << index
      << " ;\n        lv2:symbol " << TurtleString(lv2::Lv2PortLayout::kFreeWheelingSymbol)
      << " ;\n        lv2:name \"Free-wheeling\" ;\n        lv2:designation lv2:freeWheeling"
      << " ;\n        lv2:default 0 ;\n        lv2:minimum 0 ;\n        lv2:maximum 1"
      << " ;\n        lv2:portProperty lv2:toggled , lv2:connectionOptional ,"
      << " <http://lv2plug.in/ns/ext/port-props#notOnGUI>\n    ]";
}

void AudioPort(std::ostringstream& out, const PluginDescription& plugin,
               const lv2::Lv2PortLayout::AudioPort& port) {
  out << "    [\n        a lv2:" << (port.input ? "InputPort" : "OutputPort")
      << " , lv2:AudioPort ;\n        lv2:index " << port.index << " ;\n        lv2:symbol "
      << TurtleString(port.Channel().symbol) << " ;\n        lv2:name "
      << TurtleString(port.Channel().name) << " ;\n        pg:group "
      << GroupUri(plugin, *port.bus);
  if (const char* designation = Designation(*port.bus, port.channel_in_bus))
    out << " ;\n        lv2:designation " << designation;
  out << "\n    ]";
}

std::string Description(const lv2::Lv2Core& core, const lv2::Lv2PortLayout& layout) {
  const PluginDescription& plugin = core.Description();
  const std::string uri = Uri(plugin.identity.lv2_uri);
  std::ostringstream out;
  out << kPrefixes;
  out << uri << "\n"
      << "    a " << ClassesOf(plugin) << " ;\n"
      << "    doap:name " << TurtleString(plugin.effect_name) << " ;\n"
      << "    doap:maintainer [\n        foaf:name " << TurtleString(plugin.manufacturer_name)
      << " ;\n        foaf:homepage " << Uri(plugin.vendor_url) << " ;\n        foaf:mbox "
      << Uri(std::string("mailto:") + plugin.vendor_email) << "\n    ] ;\n"
      << "    rdfs:comment " << TurtleString(plugin.summary) << " ;\n"
      << "    lv2:minorVersion "
      << lv2::Lv2MinorVersion(plug::VersionMajor(plugin.version),
                              plug::VersionMinor(plugin.version))
      << " ;\n    lv2:microVersion " << lv2::Lv2MicroVersion(plug::VersionPatch(plugin.version))
      // The host's announced block length (an option, its key read through the
      // URID map) sizes the buffers; without it they hold 4096 frames.
      << " ;\n    lv2:optionalFeature lv2:hardRTCapable , opts:options , urid:map ;\n"
      << "    opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n";
  for (const auto& [buses, property] : {std::pair{plugin.inputs, "pg:mainInput"},
                                        std::pair{plugin.outputs, "pg:mainOutput"}}) {
    for (const BusDescription& bus : buses) {
      if (bus.role == plug::BusRole::kMain) {
        out << "    " << property << " " << GroupUri(plugin, bus) << " ;\n";
        break;  // LV2 knows one main group per direction
      }
    }
  }
  out << "    lv2:port\n";
  std::uint32_t written = 0;
  for (std::uint32_t i = 0; i < layout.ControlCount(); ++i) {
    ControlPort(out, i, plugin.parameters[static_cast<int>(i)]);
    out << (++written < layout.PortCount() ? " ,\n" : " .\n");
  }
  for (const auto& port : layout.AudioPorts()) {
    AudioPort(out, plugin, port);
    out << (++written < layout.PortCount() ? " ,\n" : " .\n");
  }
  for (std::uint32_t m = 0; m < layout.MeterCount(); ++m) {
    MeterPort(out, layout.FirstMeterPort() + m, plugin.meters[static_cast<int>(m)]);
    out << (++written < layout.PortCount() ? " ,\n" : " .\n");
  }
  FreeWheelingPort(out, layout.FreeWheelingPort());
  out << (++written < layout.PortCount() ? " ,\n" : " .\n");
  for (const auto& [buses, direction] : {std::pair{plugin.inputs, "pg:InputGroup"},
                                         std::pair{plugin.outputs, "pg:OutputGroup"}}) {
    for (const BusDescription& bus : buses) {
      out << "\n" << GroupUri(plugin, bus) << "\n    a " << GroupClass(bus) << " , " << direction
          << " ;\n    lv2:symbol " << TurtleString(GroupSymbol(bus)) << " ;\n    rdfs:label "
          << TurtleString(bus.name) << " .\n";
    }
  }
  if (plugin.has_editor) {
    out << "\n" << Uri(lv2::UiUri(plugin)) << "\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:parent ;\n"
        // Not ui:fixedSize: MusE 4.1 then ignores the UI's own resize request and
        // never shows the window; ui:noUserResize keeps hosts from resizing it.
        << "    lv2:optionalFeature ui:idleInterface , ui:touch , ui:noUserResize ,\n"
        // The DSP instance's control values (Lv2ControlValues.h), for the knobs.
        << "        <http://lv2plug.in/ns/ext/instance-access> ,\n"
        << "        <http://lv2plug.in/ns/ext/data-access> ;\n"
        << "    lv2:extensionData ui:idleInterface";
    // Every control port's value, so that the knobs follow whatever the host sets
    // (a preset it applies among them: hosts that read these notify only the
    // ports named); and the meters' values for the editor's display.
    std::vector<const char*> notified;
    for (const plug::ParameterDescription& parameter : plugin.parameters) notified.push_back(parameter.symbol);
    for (const plug::MeterDescription& meter : plugin.meters) notified.push_back(meter.symbol);
    for (const char* symbol : notified) {
      out << " ;\n    ui:portNotification [\n        ui:plugin " << uri << " ;\n        lv2:symbol "
          << TurtleString(symbol) << " ;\n        ui:notifyType ui:floatProtocol\n    ]";
    }
    out << " .\n";
  }
  return out.str();
}

std::string Presets(lv2::Lv2Core& core) {
  const PluginDescription& plugin = core.Description();
  std::ostringstream out;
  out << kPrefixes;
  for (int i = 0; i < core.PresetCount(); ++i) {
    const lv2::Lv2Core::Preset preset = core.PresetInfo(i);
    out << Uri(lv2::PresetUri(plugin, preset.name)) << "\n    a pset:Preset ;\n    rdfs:label "
        << TurtleString(preset.name) << " ;\n    lv2:appliesTo " << Uri(plugin.identity.lv2_uri)
        << " ;\n    lv2:port\n";
    for (int k = 0; k < core.ParameterCount(); ++k) {
      out << "        [ lv2:symbol " << TurtleString(plugin.parameters[k].symbol)
          << " ; pset:value " << TurtleNumber(preset.values[static_cast<size_t>(k)]) << " ]"
          << (k + 1 < core.ParameterCount() ? " ,\n" : " .\n");
    }
    out << "\n";
  }
  return out.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  // Binary mode keeps the line ends as written on every platform.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing flushes the buffer, so the test below also catches a write that fails only at that
  // point, such as on a full disk.
  file.close();
  if (!file) std::fprintf(stderr, "brindle_lv2_generate: cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: brindle_lv2_generate OUTPUT_FOLDER\n");
    return 2;
  }
  try {
    const std::string folder = argv[1];
    std::vector<std::unique_ptr<lv2::Lv2Core>> cores;
    std::set<std::string> files;
    for (const PluginDescription* plugin : plug::ModulePlugins()) {
      const lv2::Lv2PortLayout layout(*plugin);
      Check(*plugin, layout);
      if (!files.insert(DescriptionFile(*plugin)).second)
        throw std::invalid_argument(std::string("two plug-ins named like ") + plugin->effect_name);
      cores.push_back(std::make_unique<lv2::Lv2Core>(plug::CreateEffect(*plugin), 48000.0, 64));
      lv2::Lv2Core& core = *cores.back();
      if (!WriteFile(folder + "/" + DescriptionFile(*plugin), Description(core, layout))) return 1;
      if (core.PresetCount() > 0 && !WriteFile(folder + "/" + PresetsFile(*plugin), Presets(core)))
        return 1;
    }
    return WriteFile(folder + "/manifest.ttl", Manifest(cores)) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brindle_lv2_generate: %s\n", e.what());
    return 1;
  }
}
