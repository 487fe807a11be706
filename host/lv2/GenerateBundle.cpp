// Writes the bundle's description files from the effect's own parameter table
// and presets, at build time: manifest.ttl, brindle.ttl and presets.ttl.
//   brindle_lv2_generate OUTPUT_FOLDER

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BrindleVersion.h"

#include "effect/Brindle.h"
#include "host/lv2/Lv2Core.h"
#include "host/lv2/Lv2Identity.h"
#include "host/lv2/TurtleText.h"

namespace {

using lv2::TurtleNumber;
using lv2::TurtleString;

// Manifest, Description and Presets each begin with this text, because a Turtle prefix holds only
// within its own document. A prefix newly used by any of them has to be declared here.
const char* const kPrefixes =
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// The unit a parameter's label stands for; empty for none (plain numbers).
std::string UnitFor(const std::string& label) {
  // The match is exact and case-sensitive. Any other label gives an empty string, and Description
  // then writes no units:unit line for that port.
  if (label == "ms") return "units:ms";
  if (label == "%") return "units:pc";
  if (label == "dB") return "units:db";
  return "";
}

// Nothing is escaped here, so the caller must pass text that is already valid between angle
// brackets.
std::string Uri(const std::string& uri) { return "<" + uri + ">"; }

// Manifest and Presets both name a preset through this function, so the subject announced in
// manifest.ttl is the same one presets.ttl describes. Two names that gave the same slug would end
// up as one subject.
std::string PresetUri(const lv2::Lv2Core::Preset& preset) {
  return Uri(lv2::kPresetUriPrefix + lv2::UriSlug(preset.name));
}

// The core is not const because PresetInfo selects each preset to read it. On return, the core
// holds the last preset's values.
std::string Manifest(lv2::Lv2Core& core) {
  std::ostringstream out;
  out << kPrefixes;
  out << Uri(lv2::kPluginUri) << "\n    a lv2:Plugin ;\n    lv2:binary <" << BRINDLE_LV2_DSP_BINARY
      << "> ;\n    rdfs:seeAlso <brindle.ttl> ;\n    ui:ui " << Uri(lv2::kUiUri) << " .\n\n";
  out << Uri(lv2::kUiUri) << "\n    a ui:X11UI ;\n    lv2:binary <" << BRINDLE_LV2_UI_BINARY
      << "> ;\n    rdfs:seeAlso <brindle.ttl> .\n";
  for (int i = 0; i < core.PresetCount(); ++i) {
    out << "\n" << PresetUri(core.PresetInfo(i)) << "\n    a pset:Preset ;\n    lv2:appliesTo "
        << Uri(lv2::kPluginUri) << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
  }
  return out.str();
}

// Writes one entry of the lv2:port list that Description has opened. A comma keeps the list going,
// while `last` writes the full stop that ends the whole plug-in statement, so only the final port
// may pass true.
void AudioPort(std::ostringstream& out, const char* direction, std::uint32_t index,
               const char* symbol, const char* name, bool last) {
  out << "    [\n        a lv2:" << direction << " , lv2:AudioPort ;\n        lv2:index " << index
      << " ;\n        lv2:symbol " << TurtleString(symbol) << " ;\n        lv2:name "
      << TurtleString(name) << "\n    ]" << (last ? " .\n" : " ,\n");
}

std::string Description(const lv2::Lv2Core& core) {
  std::ostringstream out;
  out << kPrefixes;
  out << Uri(lv2::kPluginUri) << "\n"
      << "    a lv2:DynamicsPlugin , lv2:Plugin , doap:Project ;\n"
      << "    doap:name " << TurtleString(core.EffectName()) << " ;\n"
      << "    doap:shortdesc \"Transient and sustain splitter\" ;\n"
      << "    doap:maintainer [ foaf:name " << TurtleString(core.MakerName()) << " ] ;\n"
      << "    rdfs:comment \"Splits a mono signal into a transient part and a sustained part "
         "that add up to the input.\" ;\n"
      << "    lv2:minorVersion " << lv2::Lv2MinorVersion(BRINDLE_VERSION_MAJOR, BRINDLE_VERSION_MINOR)
      << " ;\n    lv2:microVersion " << lv2::Lv2MicroVersion(BRINDLE_VERSION_PATCH) << " ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
      << "    lv2:port\n";
  // The parameter index doubles as the port index, so the control ports take 0 up to the count
  // minus one. main has already checked that count against kControlPortCount, which ties it to the
  // port constants used for the audio ports below.
  for (int i = 0; i < core.ParameterCount(); ++i) {
    const lv2::Lv2Core::Parameter p = core.ParameterInfo(i);
    out << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << i
        << " ;\n        lv2:symbol " << TurtleString(p.symbol) << " ;\n        lv2:name "
        << TurtleString(p.name) << " ;\n        lv2:default " << TurtleNumber(p.default_value)
        << " ;\n        lv2:minimum " << TurtleNumber(p.minimum) << " ;\n        lv2:maximum "
        << TurtleNumber(p.maximum);
    const std::string unit = UnitFor(p.label);
    // The maximum above is left without a separator, so the optional unit brings its own
    // semicolon. A "dB" label adds "units:unit units:db"; a port with no unit simply closes its
    // bracket.
    if (!unit.empty()) out << " ;\n        units:unit " << unit;
    // Even the last control port ends in a comma, since the audio ports continue the same list.
    out << "\n    ] ,\n";
  }
  AudioPort(out, "InputPort", lv2::kInputPort, "in", "In", false);
  AudioPort(out, "OutputPort", lv2::kTransientPort, "out_transient", "Transient", false);
  AudioPort(out, "OutputPort", lv2::kSustainPort, "out_sustain", "Sustain", true);
  out << "\n" << Uri(lv2::kUiUri) << "\n"
      << "    a ui:X11UI ;\n"
      << "    lv2:requiredFeature ui:parent ;\n"
      << "    lv2:optionalFeature ui:idleInterface , ui:touch , ui:fixedSize , ui:noUserResize ;\n"
      << "    lv2:extensionData ui:idleInterface .\n";
  return out.str();
}

std::string Presets(lv2::Lv2Core& core) {
  std::ostringstream out;
  out << kPrefixes;
  for (int i = 0; i < core.PresetCount(); ++i) {
    // A copy holding the name and the plain values, so the loop below does not depend on what the
    // core has selected.
    const lv2::Lv2Core::Preset preset = core.PresetInfo(i);
    out << PresetUri(preset) << "\n    a pset:Preset ;\n    rdfs:label " << TurtleString(preset.name)
        << " ;\n    lv2:appliesTo " << Uri(lv2::kPluginUri) << " ;\n    lv2:port\n";
    // Values are paired with ports by symbol, taken from the same ParameterInfo that Description
    // uses. The last entry ends the statement: with three parameters, k = 0 and 1 are followed by
    // a comma and k = 2 by a full stop.
    for (int k = 0; k < core.ParameterCount(); ++k) {
      out << "        [ lv2:symbol " << TurtleString(core.ParameterInfo(k).symbol)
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
  // Exit code 2 means wrong usage; 1 means the generation itself failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: brindle_lv2_generate OUTPUT_FOLDER\n");
    return 2;
  }
  try {
    // No audio is processed here; the rate and piece size only satisfy the constructor.
    lv2::Lv2Core core(std::make_unique<Brindle>(), 48000.0, 64);
    if (core.ParameterCount() != static_cast<int>(lv2::kControlPortCount)) {
      std::fprintf(stderr, "brindle_lv2_generate: the effect's parameters and the ports differ\n");
      return 1;
    }
    const std::string folder = argv[1];
    // The presets select on the core: the description, read first, sees the defaults.
    const std::string description = Description(core);
    // The first failed write stops the chain, so later files are neither built nor written, and
    // the exit code becomes 1.
    const bool written = WriteFile(folder + "/brindle.ttl", description) &&
                         WriteFile(folder + "/manifest.ttl", Manifest(core)) &&
                         WriteFile(folder + "/presets.ttl", Presets(core));
    return written ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brindle_lv2_generate: %s\n", e.what());
    return 1;
  }
}
