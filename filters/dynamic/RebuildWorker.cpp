#include "filters/dynamic/RebuildWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace Quor
{
  namespace
  {
    struct Worker
    {
      void run()
      {
        std::unique_lock<std::mutex> lock(mutex);
        for(;;)
        {
          // Polls: the audio thread raises flags without waking anyone, so that it
          // never makes a system call for a rebuild.
          const auto poll = std::chrono::milliseconds(RebuildWorker::kPollMilliseconds);
          wakeup.wait_for(lock, poll, [this] { return stop || woken; });
          woken = false;
          if(stop)
          {
            return;
          }
          // Serve every client with a raised flag; the list may change while the
          // lock is let go, so each served client restarts the scan.
          for(std::size_t i = 0; i < clients.size();)
          {
            RebuildClient* client = clients[i];
            const bool rebuild = client->rebuild_wanted.exchange(false);
            const bool release = client->release_wanted.exchange(false);
            if(!rebuild && !release)
            {
              ++i;
              continue;
            }
            serving = client;
            lock.unlock();
            if(rebuild)
            {
              client->serve_rebuild(*client);
            }
            if(release)
            {
              client->release_retired_tables(*client);
            }
            lock.lock();
            serving = nullptr;
            served.notify_all();
            i = 0;
          }
        }
      }

      void stop_and_wake()
      {
        stop = true;
        wakeup.notify_all();
      }

      std::mutex lifecycle;  // enrol and leave, one at a time
      std::mutex mutex;      // the fields below
      std::condition_variable served;
      std::condition_variable wakeup;
      std::vector<RebuildClient*> clients;
      RebuildClient* serving = nullptr;
      bool stop = false;
      bool woken = false;
      std::thread thread;
    };

    // Enrolled clients, kept apart from the worker so that it can be read while the
    // module's statics are destroyed (trivially destructible).
    std::atomic<int> enrolled{0};

    // As the module's statics go (the module unloaded, or the process ending), the
    // thread is stopped and joined, whether or not clients are left: a host may
    // unload a module while instances it never closed still live (some scanners
    // do), and a thread left in the module's code would run into unmapped memory the
    // next time it woke. A rebuild under way finishes first. The worker itself is
    // freed only when no client is left; otherwise it stays for their destructors
    // (leave finds no thread to join then).
    struct WorkerHolder
    {
      Worker* const worker = new Worker;
      ~WorkerHolder()
      {
        std::thread running;
        {
          std::lock_guard<std::mutex> lifecycle(worker->lifecycle);
          std::lock_guard<std::mutex> lock(worker->mutex);
          if(worker->thread.joinable())
          {
            worker->stop_and_wake();
            running = std::move(worker->thread);
          }
        }
        if(running.joinable())
        {
          running.join();
        }
        if(enrolled.load() == 0)
        {
          delete worker;
        }
      }
    };

    Worker& worker()
    {
      static WorkerHolder holder;
      return *holder.worker;
    }
  }

  namespace RebuildWorker
  {
    bool enrol(RebuildClient* client)
    {
      Worker& w = worker();
      std::lock_guard<std::mutex> lifecycle(w.lifecycle);
      std::lock_guard<std::mutex> lock(w.mutex);
      if(!w.thread.joinable())
      {
        try
        {
          w.stop = false;
          w.thread = std::thread([&w] { w.run(); });
        }
        catch(const std::system_error&)
        {
          return false;
        }
        catch(const std::bad_alloc&)
        {
          return false;
        }
      }
      w.clients.push_back(client);
      enrolled.fetch_add(1);
      return true;
    }

    void leave(RebuildClient* client)
    {
      Worker& w = worker();
      std::lock_guard<std::mutex> lifecycle(w.lifecycle);
      std::thread finished;
      {
        std::unique_lock<std::mutex> lock(w.mutex);
        const auto found = std::find(w.clients.begin(), w.clients.end(), client);
        if(found == w.clients.end())
        {
          return;
        }
        w.clients.erase(found);
        enrolled.fetch_sub(1);
        w.served.wait(lock, [&w, client] { return w.serving != client; });
        if(w.clients.empty() && w.thread.joinable())
        {
          w.stop_and_wake();
          finished = std::move(w.thread);
        }
      }
      if(finished.joinable())
      {
        finished.join();
      }
    }

    bool has_clients() noexcept
    {
      return enrolled.load() > 0;
    }

    void wake() noexcept
    {
      Worker& w = worker();
      {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.woken = true;
      }
      w.wakeup.notify_all();
    }
  }
}
