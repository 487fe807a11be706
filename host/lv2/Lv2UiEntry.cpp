// The UI binary's one export, lv2ui_descriptor: one descriptor per plug-in of
// the module that has an editor, with the URI "<plug-in URI>#ui"; and the
// descriptors' functions: feature lookup, argument checks (host misuse goes to
// the diagnostics) and the exception barrier around Lv2Ui.
// Every function runs on the host's UI thread.

#include <lv2/core/lv2.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/plug/Diagnostics.h"
#include "framework/plug/EntryBarrier.h"
#include "framework/plug/ModuleContents.h"
#include "host/lv2/Lv2Identity.h"
#include "host/lv2/Lv2Ui.h"

namespace {

// Walks the host's null-terminated feature array and returns the data of the first entry with this
// URI. A feature may be offered with null data, so `present` tells that case from a missing
// feature; callers that treat both alike pass null.
const void* FeatureData(const LV2_Feature* const* features, const char* uri, bool* present) {
  if (present != nullptr) *present = false;
  if (features == nullptr) return nullptr;
  for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
    if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) {
      if (present != nullptr) *present = true;
      return (*f)->data;
    }
  }
  return nullptr;
}

// The UIs: the plug-ins that have an editor, and each one's URI. Made in place,
// once: the descriptors point into the URIs' storage.
struct UiDescriptors {
  UiDescriptors();
  std::vector<const plug::PluginDescription*> plugins;
  std::vector<std::string> uris;
  std::vector<LV2UI_Descriptor> descriptors;
};
const UiDescriptors& Uis();

// The plug-in the host asks a UI for, by the plug-in URI it passes: null unless
// it is one of the module's, has an editor and is the plug-in of `descriptor`.
const plug::PluginDescription* PluginOfUi(const LV2UI_Descriptor* descriptor,
                                          const char* plugin_uri) {
  const plug::PluginDescription* plugin = plug::PluginByLv2Uri(plugin_uri);
  if (plugin == nullptr || !plugin->has_editor || descriptor == nullptr) return nullptr;
  const UiDescriptors& uis = Uis();
  for (size_t i = 0; i < uis.plugins.size(); ++i) {
    if (&uis.descriptors[i] == descriptor) return uis.plugins[i] == plugin ? plugin : nullptr;
  }
  return nullptr;
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor* descriptor, const char* plugin_uri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  constexpr const char* kWhere = "LV2 UI instantiate";
  const plug::PluginDescription* plugin = PluginOfUi(descriptor, plugin_uri);
  if (plugin == nullptr)
    return plug::diagnostics::Misuse<LV2UI_Handle>(nullptr, kWhere,
                                                   "not the plug-in URI of this UI");
  if (widget == nullptr || write == nullptr)
    return plug::diagnostics::Misuse<LV2UI_Handle>(nullptr, kWhere, "no widget or write function");
  bool has_parent = false;
  const void* parent = FeatureData(features, LV2_UI__parent, &has_parent);
  if (!has_parent || parent == nullptr)
    return plug::diagnostics::Misuse<LV2UI_Handle>(nullptr, kWhere, "no ui:parent window");
  return plug::Barrier(kWhere, LV2UI_Handle{nullptr}, [&]() -> LV2UI_Handle {
    // The DSP instance's control values, where the host gives access to them.
    LV2_Handle instance = const_cast<void*>(FeatureData(features, LV2_INSTANCE_ACCESS_URI, nullptr));
    const auto* data = static_cast<const LV2_Extension_Data_Feature*>(
        FeatureData(features, LV2_DATA_ACCESS_URI, nullptr));
    const auto* values =
        data != nullptr && data->data_access != nullptr
            ? static_cast<const lv2::Lv2ControlValues*>(
                  data->data_access(lv2::ControlValuesUri(*plugin).c_str()))
            : nullptr;
    auto* ui = new lv2::Lv2Ui(
        *plugin, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)), write, controller,
        static_cast<const LV2UI_Touch*>(FeatureData(features, LV2_UI__touch, nullptr)),
        static_cast<const LV2UI_Resize*>(FeatureData(features, LV2_UI__resize, nullptr)),
        instance, values);
    *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(ui->Widget()));
    return ui;
  });
}

void Cleanup(LV2UI_Handle handle) {
  // Deleting a null handle does nothing, so none is tested for here.
  plug::Barrier("LV2 UI cleanup", [&] { delete static_cast<lv2::Lv2Ui*>(handle); });
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  if (handle == nullptr) {
    plug::diagnostics::ReportMisuse("LV2 UI port_event", "no instance");
    return;
  }
  plug::Barrier("LV2 UI port_event", [&] {
    static_cast<lv2::Lv2Ui*>(handle)->PortEvent(port, size, format, buffer);
  });
}

int Idle(LV2UI_Handle handle) {
  // Non-zero tells the host that the UI is closed, so it stops calling idle; a failure inside the
  // barrier gives the same answer.
  if (handle == nullptr) return plug::diagnostics::Misuse(1, "LV2 UI idle", "no instance");
  return plug::Barrier("LV2 UI idle", 1, [&] { return static_cast<lv2::Lv2Ui*>(handle)->Idle(); });
}

const LV2UI_Idle_Interface kIdleInterface = {Idle};

const void* ExtensionData(const char* uri) {
  // Hosts find the idle function only through this query; without it the editor would get no idle
  // calls.
  if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdleInterface;
  return nullptr;
}

UiDescriptors::UiDescriptors() {
  for (const plug::PluginDescription* plugin : plug::ModulePlugins()) {
    if (!plugin->has_editor) continue;
    plugins.push_back(plugin);
    uris.push_back(lv2::UiUri(*plugin));
  }
  // The URIs' storage is final before the descriptors point into it.
  for (const std::string& uri : uris)
    descriptors.push_back({uri.c_str(), Instantiate, Cleanup, PortEvent, ExtensionData});
}

const UiDescriptors& Uis() {
  static const UiDescriptors uis;
  return uis;
}

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return plug::Barrier("LV2 lv2ui_descriptor", static_cast<const LV2UI_Descriptor*>(nullptr),
                       [&]() -> const LV2UI_Descriptor* {
                         const std::vector<LV2UI_Descriptor>& descriptors = Uis().descriptors;
                         return index < descriptors.size() ? &descriptors[index] : nullptr;
                       });
}
