#pragma once

#include <vector>

namespace plug {

// The allowed (input count, output count) pairs parsed from a configuration
// text such as "1-2" or "1-1 2-2", in order. Constant after construction: any thread.
class ChannelConfig {
 public:
  struct Pair {
    int inputs;
    int outputs;
  };

  explicit ChannelConfig(const char* text);
  // The one pair of a plug-in whose buses fix its channels.
  ChannelConfig(int inputs, int outputs);

  // True when some allowed pair matches; a negative count matches any value.
  bool LegalIO(int inputs, int outputs) const;
  // The largest input and output count over all pairs.
  int MaxInputs() const { return max_inputs_; }
  int MaxOutputs() const { return max_outputs_; }
  const std::vector<Pair>& Pairs() const { return pairs_; }

 private:
  std::vector<Pair> pairs_;
  int max_inputs_ = 0;
  int max_outputs_ = 0;
};

}  // namespace plug
