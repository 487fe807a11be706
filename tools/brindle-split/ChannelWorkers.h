#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace split {

// Runs a job for every channel on a fixed set of threads, one channel per
// thread where the machine has the cores, and waits for all of them. Each
// channel always lands on the same thread, so per-channel state needs no lock.
// With one thread the jobs run on the caller's thread.
class ChannelWorkers {
 public:
  ChannelWorkers(int channels, int threads);
  ~ChannelWorkers();
  ChannelWorkers(const ChannelWorkers&) = delete;
  ChannelWorkers& operator=(const ChannelWorkers&) = delete;

  // Calls job(channel) for every channel; rethrows the first exception a job threw.
  void Run(const std::function<void(int channel)>& job);

  int ThreadCount() const { return thread_count_; }

 private:
  void WorkerLoop(int worker);
  void RunShare(int worker, const std::function<void(int)>& job);

  int channels_;
  int thread_count_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  const std::function<void(int)>* job_ = nullptr;
  unsigned long generation_ = 0;
  int pending_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
};

// The cores this process may run on (its CPU affinity), at least 1.
int AvailableCores();

// The thread count for `channels` channels on this machine.
int DefaultThreadCount(int channels);

}  // namespace split
