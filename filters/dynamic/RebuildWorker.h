#ifndef QUOR_DYNAMIC_REBUILDWORKER_H
#define QUOR_DYNAMIC_REBUILDWORKER_H

#include <atomic>

namespace Quor
{
  /// Something the process's one rebuild worker serves: a gain curve whose table is
  /// rebuilt in the background. Any thread raises a flag (the audio thread included:
  /// a plain atomic store, no system call); the worker looks at every client's flags
  /// a few times a second, or at once when a thread that may block wakes it, and
  /// calls the matching operation on its own thread.
  class RebuildClient
  {
  public:
    using Operation = void (*)(RebuildClient& client);

    /// Plain functions rather than virtual operations: the worker may still be calling
    /// one while the client's destruction begins, and must not read its vtable then.
    /// `serve_rebuild` runs the rebuild that was asked for; `release_retired_tables`
    /// lets go of tables the audio thread no longer reads. Both on the worker thread.
    const Operation serve_rebuild;
    const Operation release_retired_tables;

    std::atomic<bool> rebuild_wanted{false};
    std::atomic<bool> release_wanted{false};

  protected:
    RebuildClient(Operation serve, Operation release) : serve_rebuild(serve), release_retired_tables(release) {}
    ~RebuildClient() = default;
  };

  /// The one background thread of the filter library in a process. It runs while at
  /// least one client is enrolled and is joined when the last one leaves (so that no
  /// thread outlives a module that is unloaded).
  namespace RebuildWorker
  {
    /// How often the worker looks at the flags when nobody wakes it: the longest a
    /// request raised on the audio thread waits before its rebuild starts.
    constexpr int kPollMilliseconds = 10;

    /// Not on the audio thread (may start the thread). False when no thread could be
    /// started: the client then rebuilds on the caller's thread.
    bool enrol(RebuildClient* client);
    /// Not on the audio thread: waits while the worker serves this client, and joins
    /// the thread when this was the last client.
    void leave(RebuildClient* client);
    /// Not on the audio thread (takes the worker's lock and may make a system call):
    /// serves the raised flags now rather than at the next look.
    void wake() noexcept;
    /// Any thread, also while the module's statics are destroyed: whether any client
    /// is enrolled.
    bool has_clients() noexcept;
  }
}

#endif
