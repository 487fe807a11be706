/*
 * Runs the pull cycle and the graph bookkeeping that filters share. A cycle first marks a filter
 * and its upstream filters pending, then brings the inputs up to date depth first and computes
 * each marked filter; finishing a step clears the mark, so a filter with several readers runs
 * once. Changes to ports, connections or rates move one counter common to all filters, which
 * outdates any recorded pull order.
 */
#include "filters/core/BaseFilter.h"

#include "filters/core/BlockSize.h"

#include <atomic>
#include <stdexcept>
#include <string>

#include <boost/lexical_cast.hpp>

namespace Quor
{
  namespace
  {
    std::int32_t checked_port_count(std::int32_t count)
    {
      // A negative count would turn into a huge allocation.
      if(count < 0)
      {
        throw std::invalid_argument("Port count must not be negative");
      }
      return count;
    }
  }

  // Members initialise in declaration order, so the input count is checked before connections
  // converts it to an unsigned size.
  BaseFilter::BaseFilter(std::int32_t input_port_count, std::int32_t output_port_count)
    : input_port_count(checked_port_count(input_port_count))
    , output_port_count(checked_port_count(output_port_count))
    , connections(static_cast<std::size_t>(input_port_count))
  {
  }

  namespace
  {
    std::atomic<std::uint64_t> generation{0};
  }

  BaseFilter::~BaseFilter()
  {
    // A recorded pull order can still hold this filter's address; moving the counter keeps that
    // order from being replayed.
    graph_changed();
  }

  std::uint64_t BaseFilter::graph_generation()
  {
    return generation.load(std::memory_order_acquire);
  }

  void BaseFilter::graph_changed()
  {
    generation.fetch_add(1, std::memory_order_acq_rel);
  }

  void BaseFilter::run_ordinary_step(BaseFilter& filter, std::int64_t size)
  {
    filter.gather_inputs(size);
    filter.reserve_outputs(size);
    filter.compute_block(size);
    filter.finish_step(size);
  }

  void BaseFilter::prepare_steady_step(std::int64_t)
  {
  }

  void BaseFilter::compute_piece(std::int64_t, std::int64_t)
  {
  }

  bool BaseFilter::runs_in_pieces() const
  {
    return false;
  }

  void BaseFilter::set_input_port(std::int32_t input_port, BaseFilter* filter, std::int32_t output_port)
  {
    // Comes before the checks because a rate mismatch throws with the new connection already
    // stored, and recorded orders must be outdated then too.
    graph_changed();
    if(filter == nullptr || output_port < 0 || output_port >= filter->output_port_count)
    {
      throw std::runtime_error("Output port does not exist for this filter");
    }
    if(input_port < 0 || input_port >= input_port_count)
    {
      throw std::runtime_error("Input port doesn't exist for this filter");
    }
    connections[static_cast<std::size_t>(input_port)] = Connection{output_port, filter};
    if(filter->output_sampling_rate != input_sampling_rate)
    {
      throw std::runtime_error("Input sample rate from this filter must be equal to the output sample rate of the connected filter");
    }
  }

  void BaseFilter::set_input_port_count(std::int32_t count)
  {
    graph_changed();
    // A negative count throws before the ports change; shrinking drops the links of the removed
    // ports, growing adds unconnected ones.
    connections.resize(static_cast<std::size_t>(checked_port_count(count)));
    input_port_count = count;
  }

  void BaseFilter::set_output_port_count(std::int32_t count)
  {
    graph_changed();
    output_port_count = checked_port_count(count);
  }

  void BaseFilter::reconfigure()
  {
    on_reconfigure();
  }

  void BaseFilter::on_reconfigure()
  {
  }

  void BaseFilter::set_input_sampling_rate(std::int32_t rate)
  {
    graph_changed();
    input_sampling_rate = rate;
    // Only an unset output rate follows: a first call with 44100 sets both rates, a later 48000
    // leaves the output at 44100.
    if(output_sampling_rate == 0)
    {
      output_sampling_rate = rate;
    }
    reconfigure();
  }

  void BaseFilter::set_output_sampling_rate(std::int32_t rate)
  {
    graph_changed();
    output_sampling_rate = rate;
    reconfigure();
  }

  void BaseFilter::process(std::int64_t size)
  {
    mark_pending();
    process_pending(size);
  }

  void BaseFilter::mark_pending()
  {
    if(pending)
    {
      return;
    }
    for(const Connection& connection : connections)
    {
      if(connection.filter != nullptr)
      {
        connection.filter->mark_pending();
      }
    }
    pending = true;
  }

  void BaseFilter::process_pending(std::int64_t size)
  {
    // Leaves the mark set and comes before the rate check, so an empty block needs no rates.
    if(size == 0)
    {
      return;
    }
    if(output_sampling_rate == 0)
    {
      throw std::runtime_error("Output sampling rate is 0, must be non 0 to compute the needed size for filters processing");
    }
    if(!pending)
    {
      return;
    }
    // For 64 output samples at 96000 and an input rate of 48000, upstream is asked for 32.
    const std::int64_t input_size = scale_block_size(size, input_sampling_rate, output_sampling_rate);
    for(std::int32_t port = 0; port < input_port_count; ++port)
    {
      BaseFilter* upstream = connections[static_cast<std::size_t>(port)].filter;
      if(upstream == nullptr)
      {
        throw std::runtime_error("Input port " + boost::lexical_cast<std::string>(port) + " is not connected");
      }
      upstream->process_pending(input_size);
    }
    gather_inputs(input_size);
    reserve_outputs(size);
    compute_block(size);
    finish_step(size);
  }
}
