/*
 * Hosts a plug-in's X11 UI inside a given window through suil. The constructor gathers the LV2
 * features and creates the instance; port values and idle calls then go in through it, while the
 * UI's writes and touches come back through two static callbacks that append to one message list
 * in arrival order.
 */
#include "tests/hosts/lv2/Lv2UiHost.h"

#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>

#include <cstring>

#include "tests/hosts/lv2/Lv2TestHost.h"

namespace lv2test {

Lv2UiHost::Lv2UiHost(unsigned long parent, const std::string& plugin_uri, const Lv2Instance* dsp) {
  host_ = suil_host_new(&Write, nullptr, nullptr, nullptr);
  suil_host_set_touch_func(host_, &Touch);
  const LV2_Feature parent_feature = {LV2_UI__parent,
                                      reinterpret_cast<void*>(static_cast<uintptr_t>(parent))};
  const LV2_Feature idle_feature = {LV2_UI__idleInterface, nullptr};
  LV2_Extension_Data_Feature data_access = {nullptr};
  // Declared outside the branch below because the feature list holds their addresses until the UI
  // is instantiated.
  LV2_Feature instance_feature = {LV2_INSTANCE_ACCESS_URI, nullptr};
  LV2_Feature data_feature = {LV2_DATA_ACCESS_URI, &data_access};
  std::vector<const LV2_Feature*> features = {&parent_feature, &idle_feature};
  if (dsp != nullptr) {
    instance_feature.data = dsp->Handle();
    data_access.data_access = dsp->Descriptor()->extension_data;
    features.push_back(&instance_feature);
    features.push_back(&data_feature);
  }
  // LV2 feature arrays end with a null pointer; without it the reader runs past the end.
  features.push_back(nullptr);
  const std::string bundle = Lv2World::BuiltBundle() + "/";
  const std::string ui_uri = plugin_uri + "#ui";
  instance_ = suil_instance_new(host_, this, LV2_UI__X11UI, plugin_uri.c_str(), ui_uri.c_str(),
                                LV2_UI__X11UI, bundle.c_str(), (bundle + "brindle_ui.so").c_str(),
                                features.data());
  if (instance_ != nullptr) {
    idle_ = static_cast<const LV2UI_Idle_Interface*>(
        suil_instance_extension_data(instance_, LV2_UI__idleInterface));
  }
}

// The instance was made from the host, so it goes first.
Lv2UiHost::~Lv2UiHost() {
  if (instance_ != nullptr) suil_instance_free(instance_);
  suil_host_free(host_);
}

unsigned long Lv2UiHost::Widget() const {
  return instance_ != nullptr
             ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(suil_instance_get_widget(instance_)))
             : 0;
}

void Lv2UiHost::PortEvent(std::uint32_t port, float value) {
  suil_instance_port_event(instance_, port, sizeof value, 0, &value);
}

// Without an idle interface this answers 1; non-zero is LV2's sign that the UI has closed, so a
// loop idling until then ends.
int Lv2UiHost::Idle() {
  return idle_ != nullptr ? idle_->idle(suil_instance_get_handle(instance_)) : 1;
}

void Lv2UiHost::Write(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol,
                      const void* buffer) {
  auto* self = static_cast<Lv2UiHost*>(controller);
  // Protocol 0 means a plain float; writes in another format are dropped unrecorded.
  if (protocol != 0 || size != sizeof(float)) return;
  float value;
  std::memcpy(&value, buffer, sizeof value);
  self->messages_.push_back({Message::kWrite, port, value});
}

void Lv2UiHost::Touch(SuilController controller, uint32_t port, bool grabbed) {
  auto* self = static_cast<Lv2UiHost*>(controller);
  self->messages_.push_back({grabbed ? Message::kGrab : Message::kRelease, port, 0.0f});
}

}  // namespace lv2test
