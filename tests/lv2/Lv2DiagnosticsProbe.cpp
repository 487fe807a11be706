// Makes the host mistakes the LV2 binaries report, through their descriptors:
// an instance at no rate, a port that does not exist, a run before activation,
// a UI without a parent window. Writes nothing of its own to standard error.

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include "tests/hosts/ModuleLibrary.h"
#include "tests/hosts/lv2/Lv2TestHost.h"

int main() {
  const lv2test::Lv2PluginInfo* plugin = lv2test::Lv2World::Built().Find(lv2test::kPluginUri);
  const LV2_Descriptor* dsp = plugin != nullptr ? plugin->descriptor : nullptr;
  if (dsp == nullptr) return 2;
  const LV2_Feature* const features[] = {nullptr};
  if (dsp->instantiate(dsp, 0.0, "", features) != nullptr) return 3;
  LV2_Handle handle = dsp->instantiate(dsp, 48000.0, "", features);
  if (handle == nullptr) return 4;
  float in[64] = {}, out0[64], out1[64];
  dsp->connect_port(handle, 99, in);
  dsp->connect_port(handle, plugin->audio_inputs[0], in);
  dsp->connect_port(handle, plugin->audio_outputs[0], out0);
  dsp->connect_port(handle, plugin->audio_outputs[1], out1);
  dsp->run(handle, 64);
  dsp->activate(handle);
  dsp->run(handle, 64);
  dsp->deactivate(handle);
  dsp->cleanup(handle);

  testhosts::ModuleLibrary ui_binary(lv2test::Lv2World::BuiltBundle() + "/brindle_ui.so");
  auto ui_entry = ui_binary.Entry<LV2UI_DescriptorFunction>("lv2ui_descriptor");
  if (ui_entry == nullptr || ui_entry(0) == nullptr) return 5;
  const LV2UI_Descriptor* ui = ui_entry(0);
  LV2UI_Widget widget = nullptr;
  auto write = [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
  if (ui->instantiate(ui, lv2test::kPluginUri, "", write, nullptr, &widget, features) != nullptr)
    return 6;
  return 0;
}
