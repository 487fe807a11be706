#ifndef QUOR_CORE_INPOINTERFILTER_H
#define QUOR_CORE_INPOINTERFILTER_H

#include <cstdint>

#include "filters/core/TypedBaseFilter.h"

namespace Quor
{
  /// Source of a graph: offers the channels of a caller-owned buffer on its output ports.
  /// Once the buffer is exhausted it outputs zeros.
  template<typename DataType_>
  class InPointerFilter : public TypedBaseFilter<DataType_>
  {
  public:
    using DataType = DataType_;

    /// The buffer is a matrix of `rows` x `columns` samples stored row after row:
    /// channels x samples, or frames x channels when interleaved.
    InPointerFilter(const DataType* buffer, std::int32_t rows, std::int64_t columns, bool interleaved);
    ~InPointerFilter() override;

    /// Binds a buffer of `size` samples per channel and rewinds to its start. Without
    /// interleaving, a block the buffer holds completely is offered to the downstream
    /// filters in place, so the buffer must not change before the pull cycle ends.
    void set_pointer(const DataType* buffer, std::int64_t size);

    std::int64_t get_position() const { return position; }
    std::int64_t get_buffer_size() const { return buffer_size; }
    std::int32_t get_channel_count() const { return channel_count; }
    bool is_interleaved() const { return interleaved; }

  protected:
    void compute_block(std::int64_t size) override;

  private:
    std::int64_t position = 0;
    const DataType* buffer;
    std::int64_t buffer_size;
    std::int32_t channel_count;
    bool interleaved;
  };

  extern template class InPointerFilter<double>;
}

#endif
