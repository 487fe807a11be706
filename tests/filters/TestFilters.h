#ifndef BRINDLE_TESTS_FILTERS_TESTFILTERS_H
#define BRINDLE_TESTS_FILTERS_TESTFILTERS_H

#include <cstdint>
#include <string>
#include <vector>

#include "filters/core/TypedBaseFilter.h"

namespace QuorTest
{
  /// Names of the filters in the order they computed.
  using ComputeLog = std::vector<std::string>;

  /// Source that outputs start, start + 1, ... on every output port, one value per
  /// sample across blocks.
  template<typename Sample>
  class CountingSource : public Quor::TypedBaseFilter<Sample>
  {
  public:
    CountingSource(std::int32_t outputs = 1, std::int32_t output_history = 0, ComputeLog* log = nullptr, std::string name = "source")
      : Quor::TypedBaseFilter<Sample>(0, outputs)
      , log(log)
      , name(std::move(name))
    {
      this->output_history_length = output_history;
    }

    Sample next = Sample(1);
    std::vector<std::int64_t> block_sizes;

  protected:
    void compute_block(std::int64_t size) override
    {
      if(log != nullptr)
      {
        log->push_back(name);
      }
      block_sizes.push_back(size);
      for(std::int64_t k = 0; k < size; ++k)
      {
        for(std::int32_t c = 0; c < this->output_port_count; ++c)
        {
          this->output_arrays[static_cast<std::size_t>(c)][k] = next;
        }
        next = static_cast<Sample>(next + 1);
      }
    }

  private:
    ComputeLog* log;
    std::string name;
  };

  /// Source that outputs fixed values (for sample type conversions).
  template<typename Sample>
  class ConstantSource : public Quor::TypedBaseFilter<Sample>
  {
  public:
    explicit ConstantSource(std::vector<Sample> values)
      : Quor::TypedBaseFilter<Sample>(0, 1)
      , values(std::move(values))
    {
    }

  protected:
    void compute_block(std::int64_t size) override
    {
      for(std::int64_t k = 0; k < size; ++k)
      {
        this->output_arrays[0][k] = values[static_cast<std::size_t>(k) % values.size()];
      }
    }

  private:
    std::vector<Sample> values;
  };

  /// Double filter that records what it saw and outputs the sum of its inputs.
  /// Its history lengths are chosen by the test.
  class ProbeFilter : public Quor::TypedBaseFilter<double>
  {
  public:
    ProbeFilter(std::int32_t inputs, std::int32_t outputs, std::int32_t input_history = 0, std::int32_t output_history = 0,
      ComputeLog* log = nullptr, std::string name = "probe")
      : Quor::TypedBaseFilter<double>(inputs, outputs)
      , log(log)
      , name(std::move(name))
    {
      this->input_history_length = input_history;
      this->output_history_length = output_history;
    }

    std::vector<std::int64_t> block_sizes;
    /// Per step: positions -H .. -1 of input array 0 and of output array 0.
    std::vector<std::vector<double>> input_histories;
    std::vector<std::vector<double>> output_histories;
    /// Per step: positions 0 .. size - 1 of input array 0.
    std::vector<std::vector<double>> input_blocks;

  protected:
    void compute_block(std::int64_t size) override
    {
      if(log != nullptr)
      {
        log->push_back(name);
      }
      block_sizes.push_back(size);
      // The input block is shorter than the output block when the rates differ.
      const std::int64_t input_size = size * input_sampling_rate / output_sampling_rate;
      if(input_port_count > 0)
      {
        input_histories.emplace_back(input_arrays[0] - input_history_length, input_arrays[0]);
        input_blocks.emplace_back(input_arrays[0], input_arrays[0] + input_size);
      }
      if(output_port_count > 0)
      {
        output_histories.emplace_back(output_arrays[0] - output_history_length, output_arrays[0]);
      }
      for(std::int32_t c = 0; c < output_port_count; ++c)
      {
        for(std::int64_t k = 0; k < size; ++k)
        {
          double sum = 0;
          for(std::int32_t i = 0; i < input_port_count && k < input_size; ++i)
          {
            sum += input_arrays[static_cast<std::size_t>(i)][k];
          }
          output_arrays[static_cast<std::size_t>(c)][k] = sum;
        }
      }
    }

  private:
    ComputeLog* log;
    std::string name;
  };

  /// Sets both sampling rates of every filter given.
  template<typename... Filters>
  void set_rates(std::int32_t rate, Filters&... filters)
  {
    (filters.set_input_sampling_rate(rate), ...);
    (filters.set_output_sampling_rate(rate), ...);
  }

  /// Runs `f` and returns the message of the exception of type E it throws ("" if none).
  template<typename E, typename F>
  std::string message_of(F&& f)
  {
    try
    {
      f();
    }
    catch(const E& error)
    {
      return error.what();
    }
    return "";
  }
}

#endif
