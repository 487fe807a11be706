#pragma once

// The VST2 test host: loads the build's VST2 binaries through the test hosts'
// module loader (tests/hosts/ModuleLibrary.h) and drives their instances only
// through the binary interface. VST2 has one plug-in per binary: the host knows
// each binary with the plug-in it carries. The module tests, the editor and
// Windows checks use it directly; the torture suites and the audit through
// Vst2SessionHost.h.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/vst2/Vst2Abi.h"
#include "tests/hosts/ModuleLibrary.h"

namespace vst2test {

// One call the plug-in made into the host.
struct HostCall {
  vst2::EffectRecord* effect;
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
  std::vector<vst2::MidiEvent> midi;  // copied from op 8 lists
};

// A loaded module; unloaded on destruction unless kept loaded.
class Vst2Module {
 public:
  explicit Vst2Module(const std::string& path) : library_(path) {}

  bool Loaded() const { return library_.Loaded(); }
  const std::string& Error() const { return library_.Error(); }
  void* Symbol(const char* name) const { return library_.Symbol(name); }
  vst2::EntryProc Entry(const char* name = "VSTPluginMain") const {
    return library_.Entry<vst2::EntryProc>(name);
  }
  void KeepLoaded() { library_.KeepLoaded(); }

 private:
  testhosts::ModuleLibrary library_;
};

// One VST2 binary of the build and the plug-in it carries, as the effect's list
// names them (effect/CMakeLists.txt).
struct Vst2Binary {
  std::string name;    // its target, the file name without suffix: "brindle_stereo_vst2"
  int32_t unique_id;   // the VST2 unique ID of the plug-in it carries
  std::string path;    // the built file, or its copy in BRINDLE_TEST_VST2_FOLDER
};

// Every VST2 binary of the build, in the list's order. BRINDLE_TEST_VST2_FOLDER
// names a folder with copies of them under their file names instead, such as the
// one unpacked from the Windows archive (scripts/windows.sh --modules).
const std::vector<Vst2Binary>& Vst2Binaries();
// The binary that carries the plug-in with `unique_id`; null when none does.
const Vst2Binary* Vst2BinaryOf(int32_t unique_id);
// The module of `binary`, loaded once per test process and kept loaded, so that
// sanitizer reports can still name its code (unloading has a test of its own).
// Any thread.
Vst2Module& ModuleOf(const Vst2Binary& binary);
// The original Brindle's module (brindle_vst2), for the checks about it alone.
Vst2Module& BrindleModule();

// One plug-in instance and the host side of it.
class Vst2Instance {
 public:
  // Calls the entry with this host's callback (or with none).
  explicit Vst2Instance(vst2::EntryProc entry, bool with_callback = true);
  ~Vst2Instance();
  Vst2Instance(const Vst2Instance&) = delete;
  Vst2Instance& operator=(const Vst2Instance&) = delete;

  bool Valid() const { return record_ != nullptr; }
  vst2::EffectRecord* Record() const { return record_; }

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f);
  // Runs a text opcode on a buffer of `buffer_size` bytes pre-filled with a
  // marker and answers the text; `written` receives the number of bytes the
  // plug-in touched (including the NUL), `answer` the opcode's result.
  std::string Text(int32_t opcode, int32_t index = 0, int buffer_size = 256,
                   int* written = nullptr, intptr_t* answer = nullptr, intptr_t value = 0,
                   float opt = 0.0f);
  // Opens the effect the way hosts do: op 0, rate, block size, resume.
  void Start(float sample_rate = 44100.0f, int block_size = 512);
  void Close();

  // Op 23 at `index` (0 the bank, 1 the program): a copy of the chunk, empty for none.
  std::vector<uint8_t> GetChunk(int32_t index);
  // Op 24 at `index` with `bytes`, which are overwritten after the call as a
  // host's buffer goes away: the plug-in must have copied them. Its answer.
  intptr_t SetChunk(int32_t index, std::vector<uint8_t> bytes);

  float GetParameter(int32_t index) { return record_->get_parameter(record_, index); }
  void SetParameter(int32_t index, float value) { record_->set_parameter(record_, index, value); }

  std::vector<HostCall> Calls() const;
  void ClearCalls();
  std::vector<HostCall> CallsWithOpcode(int32_t opcode) const;

  // What the host answers.
  std::string product = "Brindle Test Host";
  intptr_t host_version = 2400;

 private:
  static intptr_t Callback(vst2::EffectRecord* effect, int32_t opcode, int32_t index,
                           intptr_t value, void* ptr, float opt);
  intptr_t Answer(vst2::EffectRecord* effect, int32_t opcode, int32_t index, intptr_t value,
                  void* ptr, float opt);

  vst2::EffectRecord* record_ = nullptr;
  mutable std::mutex calls_mutex_;
  std::vector<HostCall> calls_;
};

}  // namespace vst2test
