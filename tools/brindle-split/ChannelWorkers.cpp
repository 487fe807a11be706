/*
 * Shares a job's channels out over threads that live as long as the object. Run publishes the job
 * under the mutex by raising generation_, does worker 0's share itself and waits until pending_
 * falls to 0. Run is for one calling thread at a time, since each call overwrites the shared job,
 * count and error.
 */
#include "tools/brindle-split/ChannelWorkers.h"

#include <sched.h>

#include <algorithm>

namespace split {

int AvailableCores() {
  // The process's own set (taskset, cgroups' cpusets) before the machine's count.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int DefaultThreadCount(int channels) { return std::max(1, std::min(channels, AvailableCores())); }

ChannelWorkers::ChannelWorkers(int channels, int threads)
    : channels_(std::max(0, channels)), thread_count_(std::max(1, std::min(threads, channels_))) {
  // Worker 0 is the calling thread; the others are started here.
  for (int worker = 1; worker < thread_count_; ++worker) {
    threads_.emplace_back([this, worker] { WorkerLoop(worker); });
  }
}

ChannelWorkers::~ChannelWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Takes every thread_count_-th channel: with 5 channels on 2 threads, worker 0 gets 0, 2 and 4,
// worker 1 gets 1 and 3. A job that throws does not keep the later channels from running.
void ChannelWorkers::RunShare(int worker, const std::function<void(int)>& job) {
  for (int channel = worker; channel < channels_; channel += thread_count_) {
    try {
      job(channel);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
  }
}

void ChannelWorkers::Run(const std::function<void(int channel)>& job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    pending_ = thread_count_ - 1;
    error_ = nullptr;
    ++generation_;
  }
  start_.notify_all();
  RunShare(0, job);
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The workers hold a pointer to the caller's job, so Run must not return before the last one
    // is done.
    done_.wait(lock, [this] { return pending_ == 0; });
    job_ = nullptr;
    error = error_;
  }
  if (error) std::rethrow_exception(error);
}

void ChannelWorkers::WorkerLoop(int worker) {
  unsigned long seen = 0;
  for (;;) {
    const std::function<void(int)>* job = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Comparing generations means a wake-up without a new job is ignored, and one sent before
      // this wait began is not lost.
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      job = job_;
    }
    RunShare(worker, *job);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --pending_;
    }
    done_.notify_one();
  }
}

}  // namespace split
