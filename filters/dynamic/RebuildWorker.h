#ifndef QUOR_DYNAMIC_REBUILDWORKER_H
#define QUOR_DYNAMIC_REBUILDWORKER_H

#include <atomic>

namespace Quor
{
  /// Something the process's one rebuild worker serves: a gain curve whose table is
  /// rebuilt in the background. Any thread raises a flag and wakes the worker; the
  /// worker then calls the matching operation on its own thread.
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
    /// Not on the audio thread (may start the thread). False when no thread could be
    /// started: the client then rebuilds on the caller's thread.
    bool enrol(RebuildClient* client);
    /// Not on the audio thread: waits while the worker serves this client, and joins
    /// the thread when this was the last client.
    void leave(RebuildClient* client);
    /// Any thread, the audio thread included: neither allocates nor blocks.
    void wake() noexcept;
    /// Any thread, also while the module's statics are destroyed: whether any client
    /// is enrolled.
    bool has_clients() noexcept;
  }
}

#endif
