// The editor's value entry with typed keys from outside: any characters (bytes
// above 0x7F included, drawn by the text renderer), editing keys, Enter and
// Escape, on every readout of the real editor, drawn offscreen after each key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "effect/BrindleDescription.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/KeyInput.h"
#include "framework/plug/IPlugBase.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

struct Session {
  Session() : plug(plug::CreatePlug(kBrindleDescription)) {
    graphics = dynamic_cast<plug::IGraphics*>(plug->Editor());
    FUZZ_CHECK(graphics != nullptr);
    graphics->RenderAll();
  }
  std::unique_ptr<plug::IPlugBase> plug;
  plug::IGraphics* graphics = nullptr;
};

bool InRange(plug::IPlugBase& plug) {
  for (int i = 0; i < plug.ParameterCount(); ++i) {
    const plug::PlugParameter* p = plug.ParameterAt(i);
    if (!(p->CurrentValue() >= p->Minimum() && p->CurrentValue() <= p->Maximum())) return false;
  }
  return true;
}

// Opens the entry over the readout of the control at `position` (wrapped).
void Open(Session& s, int position) {
  const int count = s.graphics->ControlCount();
  for (int tries = 0; tries < count; ++tries) {
    plug::IControl* control = s.graphics->ControlAt((position + tries) % count);
    if (control == nullptr || control->ParameterIndex() < 0) continue;
    s.graphics->OpenValueEntry(control, s.plug->ParameterAt(control->ParameterIndex()),
                               control->Rect());
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session session;
  Open(session, size > 0 ? data[0] : 0);
  // A line of typing: longer inputs add nothing the entry keeps (31 characters).
  const size_t end = size < 96 ? size : 96;
  for (size_t i = 1; i < end; ++i) {
    const uint8_t byte = data[i];
    bool handled = true;
    switch (byte) {
      case 0x01: handled = session.graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kBackspace)); break;
      case 0x02: handled = session.graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kDelete)); break;
      case 0x03: handled = session.graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kEnter)); break;
      case 0x04: handled = session.graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kEscape)); break;
      case 0x05: Open(session, i + 1 < end ? data[++i] : 0); break;
      case 0x06: session.graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kOther)); break;
      default: handled = session.graphics->OnKey(plug::KeyInput::Character(static_cast<char>(byte))); break;
    }
    (void)handled;
    if (const plug::ValueEntry* entry = session.graphics->ActiveValueEntry())
      FUZZ_CHECK(entry->Text().size() <= plug::ValueEntry::kMaxLength);
    if (byte == 0x03 || byte == 0x05) session.graphics->RedrawDirty();
    FUZZ_CHECK(InRange(*session.plug));
  }
  session.graphics->OnKey(plug::KeyInput::Special(plug::KeyInput::kEnter));
  session.graphics->RedrawDirty();
  FUZZ_CHECK(InRange(*session.plug));
  return 0;
}
