#ifndef BRINDLE_TESTS_FILTERS_SIGNALFEEDER_H
#define BRINDLE_TESTS_FILTERS_SIGNALFEEDER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/core/InPointerFilter.h"

namespace QuorTest
{
  using Samples = std::vector<double>;

  /// Feeds every input port of a double filter from a buffer of its own, block by block,
  /// and hands back what the filter produced on each output port.
  class SignalFeeder
  {
  public:
    explicit SignalFeeder(Quor::TypedBaseFilter<double>& filter, std::int32_t rate = 44100)
      : filter(filter)
    {
      for(std::int32_t port = 0; port < filter.get_input_port_count(); ++port)
      {
        readers.push_back(std::make_unique<Quor::InPointerFilter<double>>(nullptr, 1, 0, false));
        readers.back()->set_input_sampling_rate(rate);
        readers.back()->set_output_sampling_rate(rate);
      }
      filter.set_input_sampling_rate(rate);
      filter.set_output_sampling_rate(rate);
      for(std::int32_t port = 0; port < filter.get_input_port_count(); ++port)
      {
        filter.set_input_port(port, readers[static_cast<std::size_t>(port)].get(), 0);
      }
    }

    /// One block: `inputs[i]` goes to input port i; returns every output port.
    std::vector<Samples> feed(const std::vector<Samples>& inputs)
    {
      const auto size = static_cast<std::int64_t>(inputs.at(0).size());
      for(std::size_t port = 0; port < readers.size(); ++port)
      {
        readers[port]->set_pointer(inputs.at(port).data(), size);
      }
      filter.process(size);
      std::vector<Samples> outputs;
      for(std::int32_t port = 0; port < filter.get_output_port_count(); ++port)
      {
        const double* output = filter.get_output_array(port);
        outputs.emplace_back(output, output + size);
      }
      return outputs;
    }

    /// One block of a one-input filter; returns output port 0.
    Samples feed(const Samples& input)
    {
      return feed(std::vector<Samples>{input}).at(0);
    }

  private:
    Quor::TypedBaseFilter<double>& filter;
    std::vector<std::unique_ptr<Quor::InPointerFilter<double>>> readers;
  };
}

#endif
