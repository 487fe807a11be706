// A module that carries its own copy of the C++ runtime (libstdc++ linked
// statically: the LV2 binaries, every Windows module) also carries that
// runtime's emergency pool for exceptions, about 72 KB taken from the host's
// heap when the module is loaded. Nothing in the runtime gives it back, so
// every load and unload of the module would leak it: hosts that rescan or
// reload plug-ins grow without end. This unit gives the pool back when the
// module is unloaded (or the process ends).
//
// Only linked into modules whose runtime is private (brindle_add_module's
// PRIVATE_RUNTIME, and every Windows module): in a module that shares the
// process's libstdc++ it would free the host's pool.

namespace __gnu_cxx {
// libstdc++'s own release of its pool (made for leak checkers); declared in no
// header.
void __freeres() noexcept;
}  // namespace __gnu_cxx

namespace {

// Constructed before every other static object of the module, so destroyed
// after all of them: a destructor that still throws finds the pool in place.
// Called on the thread that unloads the module (dlclose, FreeLibrary) or ends
// the process.
struct PrivateRuntimeRelease {
  // Not constexpr: an object that is initialized at load time, in priority order.
  PrivateRuntimeRelease() {}
  ~PrivateRuntimeRelease() { __gnu_cxx::__freeres(); }
};

__attribute__((init_priority(101))) PrivateRuntimeRelease release;

}  // namespace
