#include "host/crash/Crash.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "host/crash/SafeWrite.h"

namespace host::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kAltStackSize = 64 * 1024;

Handler g_handler = nullptr;
ReportHook g_reportHook = nullptr;
bool g_installed = false;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
// The thread handling a crash; 0 while none is.
uint32_t g_crashingThread = 0;

// A thread's alternate signal stack, made by PrepareThread and released when the thread ends
// (for the main thread: when the process exits) or by Uninstall, so that none is left behind;
// the stack the thread had before (a sanitizer's, or none) comes back.
class AltStack {
 public:
  AltStack() = default;
  AltStack(const AltStack&) = delete;
  AltStack& operator=(const AltStack&) = delete;
  ~AltStack() { Release(); }

  void Make() {
    if (memory_) return;
    void* memory = std::malloc(kAltStackSize);
    if (!memory) return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, &previous_) != 0) {
      std::free(memory);
      return;
    }
    memory_ = memory;
  }
  // Takes the stack out of use first; one still in use (a handler running on it) is kept.
  void Release() {
    if (!memory_) return;
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory_ && !(current.ss_flags & SS_DISABLE)) {
      stack_t restore = previous_;
      if (restore.ss_flags & SS_DISABLE) restore = stack_t{nullptr, SS_DISABLE, 0};
      if (sigaltstack(&restore, nullptr) != 0) return;
    }
    std::free(memory_);
    memory_ = nullptr;
  }

 private:
  void* memory_ = nullptr;
  stack_t previous_{};
};
thread_local AltStack t_altStack;

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

uint32_t ThreadId() { return uint32_t(syscall(SYS_gettid)); }

void OnFatalSignal(int sig, siginfo_t* si, void* context) {
  uint32_t self = ThreadId();
  uint32_t expected = 0;
  if (!__atomic_compare_exchange_n(&g_crashingThread, &expected, self, false, __ATOMIC_ACQ_REL,
                                   __ATOMIC_ACQUIRE)) {
    // A fault inside the handler ends at once; another thread's crash is already reporting.
    if (expected == self) _exit(1);
    for (;;) pause();
  }
  CrashInfo info;
  info.signal = sig;
  info.code = si ? si->si_code : 0;
  info.address = si ? si->si_addr : nullptr;
  info.context = context;
  info.threadId = self;
  if (g_handler) g_handler(info);
  _exit(1);
}

void CopyFile(SafeWriter& w, const char* path) {
  w.Flush();
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    w.Text("(unreadable)\n");
    return;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) w.Char(buffer[i]);
  }
  close(fd);
  w.Flush();
}

void WriteRegisters(SafeWriter& w, const void* context) {
  if (!context) {
    w.Text("(no context)\n");
    return;
  }
#if defined(__x86_64__)
  const mcontext_t& m = static_cast<const ucontext_t*>(context)->uc_mcontext;
  static const struct {
    const char* name;
    int index;
  } kRegs[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
               {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
               {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
               {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO}};
  int column = 0;
  for (const auto& r : kRegs) {
    w.Text(r.name).Text(" = ").Pointer(reinterpret_cast<const void*>(m.gregs[r.index]));
    w.Text(++column % 4 == 0 ? "\n" : "  ");
  }
  if (column % 4) w.Char('\n');
#elif defined(__aarch64__)
  const mcontext_t& m = static_cast<const ucontext_t*>(context)->uc_mcontext;
  w.Text("pc = ").Pointer(reinterpret_cast<const void*>(m.pc)).Text("  sp = ");
  w.Pointer(reinterpret_cast<const void*>(m.sp)).Char('\n');
  for (int i = 0; i < 31; ++i) {
    w.Char('x').Dec(i).Text(" = ").Pointer(reinterpret_cast<const void*>(m.regs[i]));
    w.Text(i % 4 == 3 ? "\n" : "  ");
  }
  w.Char('\n');
#else
  w.Text("(registers not decoded on this machine)\n");
#endif
}

void MakeFolders(const char* folder) {
  char path[4096];
  int n = SafeLength(folder);
  if (n == 0 || n >= int(sizeof path)) return;
  for (int i = 0; i <= n; ++i) {
    path[i] = folder[i];
    if ((folder[i] == '/' || folder[i] == '\0') && i > 0) {
      path[i] = '\0';
      mkdir(path, 0755);  // an existing folder is fine
      path[i] = folder[i];
    }
  }
}

}  // namespace

bool Install(Handler handler, bool fullMemory) {
  g_handler = handler;
  // backtrace() loads its unwinder on first use; do that now, outside any handler.
  void* warm[2];
  backtrace(warm, 2);
  if (fullMemory) {
    rlimit limit;
    if (getrlimit(RLIMIT_CORE, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_CORE, &limit);
    }
  }
  PrepareThread();
  bool ok = true;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (sigaction(kSignals[i], &action, g_installed ? nullptr : &g_previous[i]) != 0) {
      std::fprintf(stderr, "crash: unable to hook %s (error %d)\n", SignalName(kSignals[i]), errno);
      ok = false;
    }
  }
  g_installed = true;
  return ok;
}

void Uninstall() {
  if (!g_installed) return;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  g_installed = false;
  g_handler = nullptr;
  t_altStack.Release();
}

void PrepareThread() {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
    return;
  t_altStack.Make();
}

void SetReportHook(ReportHook hook) { g_reportHook = hook; }

void MakeUuid(char out[37]) {
  unsigned char bytes[16] = {};
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += size_t(n);
    else if (errno != EINTR) break;
  }
  if (got < sizeof bytes) {
    // No entropy source: time and ids still make clashes unlikely.
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    uint64_t mix = uint64_t(t.tv_nsec) ^ (uint64_t(t.tv_sec) << 20) ^ (uint64_t(getpid()) << 44);
    for (int i = 0; i < 16; ++i) bytes[i] ^= uint8_t(mix >> ((i % 8) * 8)) ^ uint8_t(i * 37);
  }
  bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
  int o = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[o++] = '-';
    out[o++] = "0123456789abcdef"[bytes[i] >> 4];
    out[o++] = "0123456789abcdef"[bytes[i] & 15];
  }
  out[o] = '\0';
}

bool ReportPath(const char* folder, const char* uuid, char* out, int size) {
  int used = 0;
  if (size <= 0) return false;
  out[0] = '\0';
  int n = SafeLength(folder);
  bool ok = true;
  if (n > 0) {
    ok = SafeAppend(out, size, &used, folder);
    if (folder[n - 1] != '/' && folder[n - 1] != '\\') ok = ok && SafeAppend(out, size, &used, "/");
  }
  ok = ok && SafeAppend(out, size, &used, uuid);
  ok = ok && SafeAppend(out, size, &used, ".dmp");
  return ok;
}

int WriteReport(const char* folder, const char* uuid, const CrashInfo& info, bool fullMemory, char* pathOut,
                int pathSize) {
  char path[4096];
  if (!ReportPath(folder, uuid, path, sizeof path)) return ENAMETOOLONG;
  if (pathOut && pathSize > 0) {
    int used = 0;
    SafeAppend(pathOut, pathSize, &used, path);
  }
  MakeFolders(folder);
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;

  SafeWriter w(fd);
  w.Text("Kilnworks crash report\nid: ").Text(uuid).Char('\n');
  w.Text("signal: ").Dec(info.signal).Text(" (").Text(SignalName(info.signal)).Text(") code ").Dec(info.code);
  w.Char('\n').Text("address: ").Pointer(info.address).Char('\n');
  w.Text("process: ").Dec(getpid()).Text("  thread: ").Dec(info.threadId).Char('\n');
  w.Text("memory: ").Text(fullMemory ? "full (core-file limit raised)" : "data segments").Text("\n\n");

  w.Text("registers:\n");
  WriteRegisters(w, info.context);

  w.Text("\nnative backtrace:\n");
  w.Flush();
  void* frames[64];
  int count = backtrace(frames, 64);
  backtrace_symbols_fd(frames, count, fd);

  w.Text("\nscript stack:\n");
  w.Flush();
  if (g_reportHook) g_reportHook(fd);
  else w.Text("(none)\n");

  if (fullMemory) {
    w.Text("\nprocess status:\n");
    CopyFile(w, "/proc/self/status");
  }
  w.Text("\nmaps:\n");
  CopyFile(w, "/proc/self/maps");
  w.Flush();
  close(fd);
  return 0;
}

}  // namespace host::crash
