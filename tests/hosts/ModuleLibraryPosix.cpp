// The module loader on Linux: dlopen.
#include <dlfcn.h>
#include <sys/utsname.h>

#include "tests/hosts/ModuleLibrary.h"

namespace testhosts {

ModuleLibrary::ModuleLibrary(const std::string& path) {
  // RTLD_NOW resolves the module's functions here, so a missing one fails the load and not a later
  // call.
  handle_ = dlopen(path.c_str(), RTLD_LOCAL | RTLD_NOW);
  if (handle_ == nullptr) {
    // dlerror may answer null, and a std::string must not be built from null.
    const char* error = dlerror();
    error_ = error != nullptr ? error : "dlopen failed";
  }
}

ModuleLibrary::~ModuleLibrary() {
  if (handle_ != nullptr && !keep_loaded_) dlclose(handle_);
}

void* ModuleLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

std::string BundleBinaryFolder() {
  utsname machine{};
  uname(&machine);
  // A machine name of x86_64 gives x86_64-linux.
  return std::string(machine.machine) + "-linux";
}

std::string BundleBinarySuffix(const std::string& /*bundle_suffix*/) { return ".so"; }

}  // namespace testhosts
