// The one way a test replaces a process-wide service (the message boxes,
// the file layer's faults) for a while: a guard installs its service and
// puts back the one before when it goes, also when the test fails half-way.
// Guards nest; the service installed last is in force.
//
//   struct FileFault { virtual int At(...) = 0; };     // the service's interface
//   FileFault* f = rtl::Seam<FileFault>::Installed();  // null: none installed
//
//   MyFault fault;                                     // in a test
//   rtl::Seam<FileFault>::Scoped use(fault);
//
// For tests and the programs' start only: not thread-safe.
#pragma once

namespace rtl {

template <class Service>
class Seam {
 public:
  // The service installed last, or null when none is.
  static Service* Installed() { return Slot(); }

  class Scoped {
   public:
    explicit Scoped(Service& service) : previous_(Slot()) { Slot() = &service; }
    ~Scoped() { Slot() = previous_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    Service* previous_;
  };

 private:
  static Service*& Slot() {
    static Service* installed = nullptr;
    return installed;
  }
};

}  // namespace rtl
