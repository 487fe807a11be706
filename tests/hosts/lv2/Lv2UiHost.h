#pragma once

// The LV2 test host's UI side: a plug-in's UI (by default the first plug-in's)
// instantiated through suil, as a native X11 UI embedded in a parent window the
// test gives, with the host's write and touch functions recorded.

#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/hosts/lv2/Lv2TestHost.h"

namespace lv2test {

class Lv2UiHost {
 public:
  // What the UI sent to the host, in order.
  struct Message {
    enum Kind { kWrite, kGrab, kRelease } kind;
    std::uint32_t port;
    float value;  // for kWrite
  };

  // `parent` is the X11 window to embed in (the ui:parent feature); the UI is
  // "<plugin_uri>#ui" from the bundle's UI binary. With `dsp` (an instance of the
  // same plug-in) the UI also gets the instance-access and data-access features.
  explicit Lv2UiHost(unsigned long parent, const std::string& plugin_uri = kPluginUri,
                     const Lv2Instance* dsp = nullptr);
  ~Lv2UiHost();
  Lv2UiHost(const Lv2UiHost&) = delete;
  Lv2UiHost& operator=(const Lv2UiHost&) = delete;

  bool Valid() const { return instance_ != nullptr; }
  // The X11 window the UI gave the host.
  unsigned long Widget() const;
  // A control port's value as a host sends it (format 0).
  void PortEvent(std::uint32_t port, float value);
  // The UI's idle interface, as a host calls it; answers its result.
  int Idle();

  const std::vector<Message>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }

 private:
  static void Write(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol,
                    const void* buffer);
  static void Touch(SuilController controller, uint32_t port, bool grabbed);

  SuilHost* host_ = nullptr;
  SuilInstance* instance_ = nullptr;
  const LV2UI_Idle_Interface* idle_ = nullptr;
  std::vector<Message> messages_;
};

}  // namespace lv2test
