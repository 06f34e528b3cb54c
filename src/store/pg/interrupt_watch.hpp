#pragma once
// While an export writes its partial directory, Ctrl-C, SIGTERM and SIGHUP are only noted, so
// that the export stops at the next file, takes its partial directory away and only then ends
// as the signal would have ended it. A signal that was ignored stays ignored.
namespace railway::pg {

class interrupt_watch {
  public:
    interrupt_watch();
    // Puts the earlier handling back and, when a signal came meanwhile, raises it again.
    ~interrupt_watch();
    interrupt_watch(const interrupt_watch&) = delete;
    interrupt_watch& operator=(const interrupt_watch&) = delete;

    [[nodiscard]] bool interrupted() const;
};

}  // namespace railway::pg
