#ifndef QUOR_CORE_TYPEDBASEFILTER_H
#define QUOR_CORE_TYPEDBASEFILTER_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "filters/core/BaseFilter.h"
#include "filters/core/BlockSize.h"
#include "filters/core/SampleType.h"

namespace Quor
{
  /// Base of every signal filter: owns the sample arrays of the ports and prepares them
  /// before each block, with the declared history ahead of sample 0.
  ///
  /// An input port shares the upstream output array when the upstream filter has the
  /// same sample type and keeps enough output history; otherwise it keeps its own copy,
  /// converted from the upstream sample type.
  template<typename DataType_>
  class TypedBaseFilter : public BaseFilter
  {
  public:
    using DataType = DataType_;

    TypedBaseFilter(std::int32_t input_port_count, std::int32_t output_port_count);
    ~TypedBaseFilter() override;

    void set_input_port(std::int32_t input_port, BaseFilter* filter, std::int32_t output_port) override;
    void set_input_port_count(std::int32_t count) override;
    void set_output_port_count(std::int32_t count) override;
    std::int32_t sample_type() const override;
    void reconfigure() override;

    /// Sample 0 of the current block of a port (null before the first block).
    const DataType* get_input_array(std::int32_t port) const { return input_arrays[static_cast<std::size_t>(port)]; }
    const DataType* get_output_array(std::int32_t port) const { return output_arrays[static_cast<std::size_t>(port)]; }
    std::int64_t get_input_capacity(std::int32_t port) const { return input_capacity[static_cast<std::size_t>(port)]; }
    std::int64_t get_output_capacity(std::int32_t port) const { return output_capacity[static_cast<std::size_t>(port)]; }
    bool has_input_storage(std::int32_t port) const { return input_storage[static_cast<std::size_t>(port)] != nullptr; }
    bool has_output_storage(std::int32_t port) const { return output_storage[static_cast<std::size_t>(port)] != nullptr; }

  protected:
    void compute_block(std::int64_t size) override;
    // Final: the steady path of a replayed step does what these two do in the steady
    // state without calling them.
    void gather_inputs(std::int64_t size) final;
    void reserve_outputs(std::int64_t size) final;
    void prepare_steady_step(std::int64_t size) final;

    std::vector<std::unique_ptr<DataType[]>> input_storage;
    std::vector<const DataType*> input_arrays;
    std::vector<std::int64_t> input_capacity;
    std::vector<std::unique_ptr<DataType[]>> output_storage;
    std::vector<DataType*> output_arrays;
    std::vector<std::int64_t> output_capacity;
    std::vector<DataType> input_initial_values;
    std::vector<DataType> output_initial_values;

  private:
    // Per input port: the upstream filter the sharing decision was made for, and that
    // filter when the port reads its output array in place (null when it copies).
    std::vector<const BaseFilter*> sharing_decided_for;
    std::vector<const TypedBaseFilter*> shared_upstream;
    // The steady path (see BaseFilter::steady_limit): per input port the upstream's
    // output-array slot it reads in place. What the last gather_inputs found: every
    // port reads in place, and whether an upstream moves its arrays every step.
    std::vector<const DataType* const*> steady_sources;
    bool inputs_in_place = false;
    bool inputs_move = false;
    /// The history of every output port moved ahead of sample 0, as reserve_outputs does.
    [[gnu::noinline]] void carry_output_history();
    /// Positions -history .. -1 of `array` take the last `history` of the `last` samples
    /// before, in ascending order (a forward copy: the source lies after the destination).
    static void carry_history(DataType* array, std::int64_t history, std::int64_t last)
    {
      for(std::int64_t j = 0; j < history; ++j)
      {
        array[j - history] = array[last - history + j];
      }
    }

    void reset_input_fields(std::int32_t count);
    void reset_output_fields(std::int32_t count);
    /// The ports off the steady path: a new connection, a copied input, a longer block.
    [[gnu::noinline]] void gather_input(std::int32_t input_port, std::int64_t size);
    [[gnu::noinline]] void grow_output(std::int32_t output_port, std::int64_t size);
    void convert_input(DataType* destination, const BaseFilter& upstream, std::int32_t port, std::int64_t size) const;
    static std::unique_ptr<DataType[]> allocate(std::int64_t history, std::int64_t size);
    /// A fresh array of `size` samples whose history continues the last `history` of
    /// `old_size` samples of `old_array`, or holds `initial` when there is none.
    static std::unique_ptr<DataType[]> grown(std::int64_t history, std::int64_t size, const DataType* old_array,
      std::int64_t old_size, DataType initial);
    /// Output array of a typed upstream filter; null if it is not of that sample type.
    template<typename Sample>
    static const Sample* upstream_array(const BaseFilter& upstream, std::int32_t port)
    {
      auto typed = dynamic_cast<const TypedBaseFilter<Sample>*>(&upstream);
      return typed != nullptr ? typed->get_output_array(port) : nullptr;
    }
  };

  template<typename DataType_>
  TypedBaseFilter<DataType_>::TypedBaseFilter(std::int32_t input_port_count, std::int32_t output_port_count)
    : BaseFilter(input_port_count, output_port_count)
    , input_storage(static_cast<std::size_t>(input_port_count))
    , input_arrays(static_cast<std::size_t>(input_port_count), nullptr)
    , input_capacity(static_cast<std::size_t>(input_port_count), 0)
    , output_storage(static_cast<std::size_t>(output_port_count))
    , output_arrays(static_cast<std::size_t>(output_port_count), nullptr)
    , output_capacity(static_cast<std::size_t>(output_port_count), 0)
    , input_initial_values(static_cast<std::size_t>(input_port_count), DataType(0))
    , output_initial_values(static_cast<std::size_t>(output_port_count), DataType(0))
    , sharing_decided_for(static_cast<std::size_t>(input_port_count), nullptr)
    , shared_upstream(static_cast<std::size_t>(input_port_count), nullptr)
    , steady_sources(static_cast<std::size_t>(input_port_count), nullptr)
  {
  }

  template<typename DataType_>
  TypedBaseFilter<DataType_>::~TypedBaseFilter() = default;

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::set_input_port(std::int32_t input_port, BaseFilter* filter, std::int32_t output_port)
  {
    try
    {
      BaseFilter::set_input_port(input_port, filter, output_port);
    }
    catch(...)
    {
      // A rate mismatch still leaves the new connection in place: its port must not
      // carry the history of the filter it was connected to before.
      if(input_port >= 0 && input_port < input_port_count && connections[static_cast<std::size_t>(input_port)].filter == filter)
      {
        input_capacity[static_cast<std::size_t>(input_port)] = 0;
        sharing_decided_for[static_cast<std::size_t>(input_port)] = nullptr;
        steady_limit = 0;
      }
      throw;
    }
    input_capacity[static_cast<std::size_t>(input_port)] = 0;
    sharing_decided_for[static_cast<std::size_t>(input_port)] = nullptr;
    steady_limit = 0;
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::set_input_port_count(std::int32_t count)
  {
    if(count == input_port_count)
    {
      return;
    }
    BaseFilter::set_input_port_count(count);
    reset_input_fields(count);
    input_initial_values.assign(static_cast<std::size_t>(count), DataType(0));
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::set_output_port_count(std::int32_t count)
  {
    if(count == output_port_count)
    {
      return;
    }
    BaseFilter::set_output_port_count(count);
    reset_output_fields(count);
    output_initial_values.assign(static_cast<std::size_t>(count), DataType(0));
  }

  template<typename DataType_>
  std::int32_t TypedBaseFilter<DataType_>::sample_type() const
  {
    return sample_type_code<DataType>();
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::reconfigure()
  {
    reset_input_fields(input_port_count);
    reset_output_fields(output_port_count);
    BaseFilter::reconfigure();
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::compute_block(std::int64_t)
  {
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::reset_input_fields(std::int32_t count)
  {
    const auto n = static_cast<std::size_t>(count);
    input_storage.clear();
    input_storage.resize(n);
    input_arrays.assign(n, nullptr);
    input_capacity.assign(n, 0);
    sharing_decided_for.assign(n, nullptr);
    shared_upstream.assign(n, nullptr);
    steady_sources.assign(n, nullptr);
    steady_limit = 0;
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::reset_output_fields(std::int32_t count)
  {
    const auto n = static_cast<std::size_t>(count);
    output_storage.clear();
    output_storage.resize(n);
    output_arrays.assign(n, nullptr);
    output_capacity.assign(n, 0);
    steady_limit = 0;
  }

  template<typename DataType_>
  std::unique_ptr<DataType_[]> TypedBaseFilter<DataType_>::allocate(std::int64_t history, std::int64_t size)
  {
    // An element count beyond what the allocator can address is an allocation failure.
    constexpr auto max_elements = static_cast<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(DataType));
    if(size < 0 || history < 0 || size > max_elements - history)
    {
      throw std::bad_alloc();
    }
    return std::unique_ptr<DataType[]>(new DataType[static_cast<std::size_t>(history + size)]);
  }

  template<typename DataType_>
  std::unique_ptr<DataType_[]> TypedBaseFilter<DataType_>::grown(
    std::int64_t history, std::int64_t size, const DataType* old_array, std::int64_t old_size, DataType initial)
  {
    std::unique_ptr<DataType[]> fresh = allocate(history, size);
    for(std::int64_t j = 0; j < history; ++j)
    {
      fresh[static_cast<std::size_t>(j)] = old_array != nullptr ? old_array[old_size - history + j] : initial;
    }
    return fresh;
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::gather_inputs(std::int64_t size)
  {
    // The steady state: each port reads its upstream output array in place.
    // Everything else is out of line, so that this loop stays a few loads.
    inputs_in_place = true;
    inputs_move = false;
    for(std::int32_t i = 0; i < input_port_count; ++i)
    {
      const auto port = static_cast<std::size_t>(i);
      const Connection& connection = connections[port];
      const TypedBaseFilter* shared = shared_upstream[port];
      if(shared == nullptr || sharing_decided_for[port] != connection.filter)
      {
        gather_input(i, size);
        shared = shared_upstream[port];
        if(shared == nullptr)
        {
          inputs_in_place = false;
          continue;
        }
      }
      inputs_move = inputs_move || shared->outputs_move_every_step;
      const DataType* const* slot = shared->output_arrays.data() + connection.output_port;
      steady_sources[port] = slot;
      input_arrays[port] = *slot;
    }
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::gather_input(std::int32_t input_port, std::int64_t size)
  {
    const std::int64_t history = input_history_length;
    const auto port = static_cast<std::size_t>(input_port);
    const Connection& connection = connections[port];
    const BaseFilter& upstream = *connection.filter;
    if(sharing_decided_for[port] != &upstream)
    {
      // Whether a port shares depends only on the filters at its two ends: decided
      // once per connection rather than with two virtual calls per block.
      sharing_decided_for[port] = &upstream;
      shared_upstream[port] = upstream.get_output_history_length() >= history && upstream.sample_type() == sample_type()
        ? static_cast<const TypedBaseFilter*>(&upstream)
        : nullptr;
    }
    if(shared_upstream[port] != nullptr)
    {
      // Same sample type and enough history upstream: read its output array in place.
      input_arrays[port] = shared_upstream[port]->get_output_array(connection.output_port);
      return;
    }
    const std::int64_t previous = scale_block_size(last_block_size, input_sampling_rate, output_sampling_rate);
    if(input_capacity[port] >= size)
    {
      carry_history(input_storage[port].get() + history, history, previous);
    }
    else
    {
      const DataType* old_array = input_capacity[port] > 0 ? input_storage[port].get() + history : nullptr;
      input_storage[port] = grown(history, size, old_array, previous, input_initial_values[port]);
      input_arrays[port] = input_storage[port].get() + history;
      input_capacity[port] = size;
    }
    convert_input(input_storage[port].get() + history, upstream, connection.output_port, size);
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::convert_input(DataType* destination, const BaseFilter& upstream, std::int32_t port, std::int64_t size) const
  {
    switch(upstream.sample_type())
    {
    case SampleType::Int16:
    {
      const std::int16_t* source = upstream_array<std::int16_t>(upstream, port);
      if(source == nullptr)
      {
        break;
      }
      for(std::int64_t j = 0; j < size; ++j)
      {
        destination[j] = static_cast<DataType>(static_cast<double>(source[j]) * 0.000030517578125);
      }
      break;
    }
    case SampleType::Int32:
    {
      const std::int32_t* source = upstream_array<std::int32_t>(upstream, port);
      if(source == nullptr)
      {
        break;
      }
      for(std::int64_t j = 0; j < size; ++j)
      {
        destination[j] = static_cast<DataType>(static_cast<double>(source[j]) * (1.0 / 2147483648.0));
      }
      break;
    }
    case SampleType::Int64:
    {
      const std::int64_t* source = upstream_array<std::int64_t>(upstream, port);
      if(source == nullptr)
      {
        break;
      }
      for(std::int64_t j = 0; j < size; ++j)
      {
        destination[j] = static_cast<DataType>(static_cast<double>(source[j]) / 9223372036854775808.0);
      }
      break;
    }
    case SampleType::Float:
    {
      const float* source = upstream_array<float>(upstream, port);
      if(source == nullptr)
      {
        break;
      }
      for(std::int64_t j = 0; j < size; ++j)
      {
        destination[j] = static_cast<DataType>(static_cast<double>(source[j]));
      }
      break;
    }
    case SampleType::Double:
    {
      const double* source = upstream_array<double>(upstream, port);
      if(source == nullptr)
      {
        break;
      }
      for(std::int64_t j = 0; j < size; ++j)
      {
        destination[j] = static_cast<DataType>(source[j]);
      }
      break;
    }
    default:
      break;
    }
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::reserve_outputs(std::int64_t size)
  {
    // The steady state, every block: the arrays are long enough and only the history
    // moves ahead of sample 0. Growing them is out of line.
    const std::int64_t history = output_history_length;
    const std::int64_t last = last_block_size;
    std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for(std::int32_t i = 0; i < output_port_count; ++i)
    {
      const auto port = static_cast<std::size_t>(i);
      if(output_capacity[port] < size)
      {
        grow_output(i, size);
      }
      else
      {
        carry_history(output_arrays[port], history, last);
      }
      limit = std::min(limit, output_capacity[port]);
    }
    // Both halves of this step went as the steady path assumes: later replayed steps
    // may take it.
    steady_limit = inputs_in_place ? limit : 0;
    steady_prepares = inputs_move || history > 0;
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::prepare_steady_step(std::int64_t)
  {
    // What gather_inputs and reserve_outputs do in the steady state, over plain arrays.
    const DataType** inputs = input_arrays.data();
    const DataType* const* const* sources = steady_sources.data();
    for(std::int32_t i = 0; i < input_port_count; ++i)
    {
      inputs[i] = *sources[i];
    }
    const std::int64_t history = output_history_length;
    if(history != 1)
    {
      if(history > 1)
      {
        carry_output_history();
      }
      return;
    }
    // The common case: one sample of history, the last of the previous block.
    const std::int64_t last = last_block_size - 1;
    DataType* const* outputs = output_arrays.data();
    for(std::int32_t i = 0; i < output_port_count; ++i)
    {
      outputs[i][-1] = outputs[i][last];
    }
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::carry_output_history()
  {
    const std::int64_t history = output_history_length;
    const std::int64_t last = last_block_size;
    for(std::int32_t i = 0; i < output_port_count; ++i)
    {
      carry_history(output_arrays[static_cast<std::size_t>(i)], history, last);
    }
  }

  template<typename DataType_>
  void TypedBaseFilter<DataType_>::grow_output(std::int32_t output_port, std::int64_t size)
  {
    const std::int64_t history = output_history_length;
    const std::int64_t last = last_block_size;
    const auto port = static_cast<std::size_t>(output_port);
    const DataType* old_array = output_capacity[port] > 0 ? output_arrays[port] : nullptr;
    output_storage[port] = grown(history, size, old_array, last, output_initial_values[port]);
    output_arrays[port] = output_storage[port].get() + history;
    output_capacity[port] = size;
    // Filters downstream may still read the old array until they prepare their ports
    // again: a replaying sink walks the graph once more.
    graph_changed();
  }

  extern template class TypedBaseFilter<double>;
}

#endif
