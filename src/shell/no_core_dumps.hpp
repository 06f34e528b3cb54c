#pragma once
// A desk holds typed passwords, verifiers and a database's password in its memory: it is
// never dumped, whatever limit or setting it was started with (ulimit -c unlimited, a core
// pattern that pipes to a collector). Taken first thing, before any secret is read.
namespace railway {

// A core limit of zero, soft and hard, and the process not dumpable (which also keeps other
// processes of the same user from reading its memory through /proc or ptrace). False when
// either could not be set.
[[nodiscard]] bool forbid_core_dumps();

}  // namespace railway
