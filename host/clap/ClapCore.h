#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/plug/HostSeam.h"
#include "framework/plug/PluginLock.h"

namespace plug {

class IPlugBase;
class PlugEditor;

// Everything the CLAP module asks of the framework core, in one place: the
// effect's parameters in plain units, its parameter block, configuration and
// processing, and the editor. The rest of the module speaks only to this.
// Nothing here throws but the constructor.
class ClapCore {
 public:
  // Builds the effect; throws when it cannot be built. `seam` receives the
  // editor's edits (begin, value, end) on the main thread.
  explicit ClapCore(HostSeam& seam);
  ~ClapCore();
  ClapCore(const ClapCore&) = delete;
  ClapCore& operator=(const ClapCore&) = delete;

  struct ParameterFacts {
    std::uint32_t id;
    std::string name;
    double minimum;
    double maximum;
    double default_value;
  };

  // ---- Parameters (any thread; values are read and stored without a lock) ----
  int ParameterCount() const;
  // The index of the effect parameter with stable id `id`, or -1.
  int IndexOfId(std::uint32_t id) const;
  bool Describe(int index, ParameterFacts* facts) const;
  // The current plain value; 0 outside the range of indexes.
  double PlainValue(int index) const;
  // Host automation in plain units: clamped into the range (a value that is not a
  // number is ignored), the editor's controls follow. While processing is on the
  // effect hears of it at the start of the next Process call, else at once.
  void SetPlain(int index, double plain);
  // Bypass: Process passes the input to the first output and silences the second.
  void SetBypassed(bool bypassed);
  bool Bypassed() const;
  // The display text of a plain value (clamped into the range), with its unit.
  std::string Text(int index, double plain) const;
  // Reads a text such as Text writes (a number, optionally followed by a unit);
  // the value is clamped into the range. False when the text holds no number.
  bool Parse(int index, const char* text, double* plain) const;

  // ---- Parameter block (main thread, under the state lock) ----
  static constexpr int kBlockBytes = 64;  // 8 little-endian doubles, in index order
  bool SaveBlock(std::uint8_t (&block)[kBlockBytes]) const;
  // Loads a block whose every value is a finite number (values outside a range are
  // clamped into it) and refreshes the editor; false, changing nothing, otherwise.
  bool LoadBlock(const std::uint8_t (&block)[kBlockBytes]);

  // ---- Configuration and processing ----
  // Main thread, inactive: the rate and largest block, then the reset.
  bool Configure(double sample_rate, std::uint32_t max_frames);
  // Main thread: processing counts as on from SetActive(true) to SetActive(false).
  void SetActive(bool active);
  void Reset();                 // audio thread
  // Audio thread. Null channel pointers read silence or are not written.
  void Process(float* input, float* transient, float* sustain, int frames);
  void Process(double* input, double* transient, double* sustain, int frames);

  // ---- Editor (main thread; drawn under no lock) ----
  PlugEditor* Editor();          // made on the first call; null when there is none
  PlugEditor* ExistingEditor();  // never makes one (idle and close paths)
  bool HasEditor() const;        // whether the effect offers one
  // The processing lock: the audio thread holds it for a block.
  PluginLock& Lock();

 private:
  std::unique_ptr<IPlugBase> plug_;
};

}  // namespace plug
