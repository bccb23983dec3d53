// A database file mapped into memory instead of read into a buffer: a large
// file then costs neither a copy nor the fresh memory to copy it into. The
// model refers to the image for as long as it lives, so the mapping must not
// change under it, nor vanish when another program truncates the file (that
// would end the program on its next look at the texts).
//
// So the file is mapped only under a read lease: no other program can open
// it for writing or truncate it without the system first telling us (with
// SIGIO) and waiting until we give the lease up. On that notice the mapping
// is replaced, in place and at the same address, by a private copy of its
// bytes, and the lease is given up; the other program then goes on. Where
// no lease can be had (a file of another owner, a file system without
// leases, a file open for writing somewhere), the caller reads the file as
// before.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "model/arena.h"

namespace {

enum State : int {
  kFree,      // unused
  kOpening,   // lease taken or being taken, not yet mapped
  kBroken,    // notice came while opening: the lease is given up, no mapping
  kLeased,    // mapped under the lease
  kCopying,   // the notice handler is replacing the mapping
  kCopied,    // a private copy in place of the mapping, lease given up
};

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> fd{-1};
  std::atomic<char*> address{nullptr};
  std::atomic<std::size_t> length{0};  // mapped bytes (whole pages)
  std::atomic<std::size_t> bytes{0};   // the file's bytes
};

constexpr int kSlots = 32;
Slot slots[kSlots];
struct sigaction previousAction;

// Replaces the mapping of a slot by a private copy of its bytes, at the
// same address (only calls that are safe in a signal handler).
void copyOut(Slot& slot) {
  char* at = slot.address.load();
  const std::size_t length = slot.length.load();
  void* copy = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (copy != MAP_FAILED) {
    std::memcpy(copy, at, slot.bytes.load());
    if (::mremap(copy, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED) ::munmap(copy, length);
  }
}

void onLeaseNotice(int signal, siginfo_t* info, void* context) {
  const int saved = errno;
  bool ours = false;
  for (Slot& slot : slots) {
    if (info == nullptr || slot.fd.load() != info->si_fd) continue;
    int state = kOpening;
    if (slot.state.compare_exchange_strong(state, kBroken)) {
      ours = true;
    } else if (state == kLeased && slot.state.compare_exchange_strong(state, kCopying)) {
      copyOut(slot);
      slot.state.store(kCopied);
      ours = true;
    } else if (state == kBroken || state == kCopied) {
      ours = true;
    } else {
      continue;
    }
    ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
  }
  errno = saved;
  if (ours) return;
  // Somebody else's signal: pass it on.
  if (previousAction.sa_flags & SA_SIGINFO) {
    if (previousAction.sa_sigaction) previousAction.sa_sigaction(signal, info, context);
  } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN && previousAction.sa_handler) {
    previousAction.sa_handler(signal);
  }
}

bool installHandler() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = onLeaseNotice;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    installed = ::sigaction(SIGIO, &action, &previousAction) == 0;
  });
  return installed;
}

int takeSlot() {
  for (int i = 0; i < kSlots; ++i) {
    int state = kFree;
    if (slots[i].state.compare_exchange_strong(state, kOpening)) return i;
  }
  return -1;
}

void freeSlot(Slot& slot) {
  slot.fd.store(-1);
  slot.address.store(nullptr);
  slot.state.store(kFree);
}

}  // namespace

namespace modelarena {

ImageBuffer mapFileImage(int fd, std::size_t bytes) {
  if (fd < 0 || bytes == 0 || !installHandler()) return ImageBuffer(nullptr, ImageDeleter{});
  const int index = takeSlot();
  if (index < 0) return ImageBuffer(nullptr, ImageDeleter{});
  Slot& slot = slots[index];
  slot.fd.store(fd);
  const auto fail = [&] {
    if (slot.state.load() != kBroken) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    freeSlot(slot);
    return ImageBuffer(nullptr, ImageDeleter{});
  };
  // The notice names the descriptor only when a signal is chosen for it,
  // and it goes to the thread that took the lease unless the process is
  // named as the one to tell: a load on a thread of its own would miss it
  // once that thread has ended.
  const f_owner_ex process{F_OWNER_PID, ::getpid()};
  if (::fcntl(fd, F_SETSIG, SIGIO) != 0 || ::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    slot.state.store(kBroken);
    return fail();
  }
  if (::fcntl(fd, F_SETOWN_EX, &process) != 0) return fail();
  // Under the lease the size can only change after a notice.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != bytes) return fail();
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = (bytes + page - 1) & ~(page - 1);
  // Mapped for reading with every page in place at once, then made
  // writable: being private, a stray write copies its page and never
  // reaches the file. (Populated writable, every page would be copied.)
  void* at = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (at == MAP_FAILED) return fail();
  if (::mprotect(at, length, PROT_READ | PROT_WRITE) != 0) {
    ::munmap(at, length);
    return fail();
  }
  slot.address.store(static_cast<char*>(at));
  slot.length.store(length);
  slot.bytes.store(bytes);
  int state = kOpening;
  if (!slot.state.compare_exchange_strong(state, kLeased)) {
    // A notice came before the mapping was complete: read the file instead.
    ::munmap(at, length);
    return fail();
  }
  return ImageBuffer(static_cast<char*>(at), ImageDeleter{false, index});
}

void releaseMappedImage(char* p, int index) noexcept {
  if (index < 0 || index >= kSlots) return;
  Slot& slot = slots[index];
  // Wait for a notice handler that is copying on another thread.
  for (;;) {
    int state = slot.state.load();
    if (state == kCopying) {
      ::sched_yield();
      continue;
    }
    if (slot.state.compare_exchange_strong(state, kOpening)) break;
  }
  const int fd = slot.fd.load();
  ::munmap(p, slot.length.load());
  freeSlot(slot);
  // Closing gives the lease up.
  if (fd >= 0) ::close(fd);
}

}  // namespace modelarena
