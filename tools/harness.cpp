#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace harness {

bool keep_scratch = false;

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does; no error is
// reported.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A steady clock, so that deadlines do not move when the system time is set. The value has no
// meaning but as a difference between two calls.
double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The children and the scratch directory of this process, kept where a
// signal handler can reach them without allocating: process groups to kill,
// X servers to end, and the directory to empty.
constexpr int kMaxChildren = 64;
// In both tables a slot of 0 is free. The slots are atomic because ordinary code and the signal
// handler both change them.
std::atomic<pid_t> child_groups[kMaxChildren];
std::atomic<pid_t> servers[kMaxChildren];
// An empty string means that there is no directory to remove. ScratchDir fills it and
// RemoveScratch clears it.
char scratch_path[4096];

// Claims the first free slot. When all 64 are taken the pid is not recorded, and OnSignal will not
// end that process.
void Track(std::atomic<pid_t>* slots, pid_t pid) {
  for (int i = 0; i < kMaxChildren; ++i) {
    // A failed exchange writes the slot's value into this variable, so it has to start at 0 again
    // for each slot.
    pid_t empty = 0;
    if (slots[i].compare_exchange_strong(empty, pid)) return;
  }
}

// Clears the slot just if it still holds pid. When OnSignal has already taken the pid, no slot
// matches and nothing changes.
void Untrack(std::atomic<pid_t>* slots, pid_t pid) {
  for (int i = 0; i < kMaxChildren; ++i) {
    pid_t expected = pid;
    if (slots[i].compare_exchange_strong(expected, 0)) return;
  }
}

// Ends an X server politely, so that it removes its lock file and socket,
// and kills it when it has not ended within two seconds.
void EndServer(pid_t pid) {
  kill(pid, SIGTERM);
  // 200 looks, 10 ms apart, make the two seconds.
  for (int i = 0; i < 200; ++i) {
    // 0 means that the server still runs. Its pid (reaped now) or -1 (no such child any more) both
    // end the wait.
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Only async-signal-safe calls: the children first, so that none writes
// into the scratch directory while it is emptied.
void OnSignal(int signal_number) {
  for (std::atomic<pid_t>& group : child_groups) {
    // Taking the pid out in one step means it is handled once, even when a second, different
    // signal interrupts this handler.
    const pid_t pid = group.exchange(0);
    if (pid > 0) {
      // The negative pid addresses the whole process group, whose id is the child's pid because
      // Spawn made it the leader.
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  for (std::atomic<pid_t>& server : servers) {
    const pid_t pid = server.exchange(0);
    if (pid > 0) EndServer(pid);
  }
  if (scratch_path[0] != '\0') {
    const int dir = open(scratch_path, O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      // The kernel fills this buffer with records that are read in place as dirent64, whose 64-bit
      // fields need the alignment.
      alignas(8) char entries[4096];
      long size = 0;
      // The raw system call stands in for opendir and readdir, which may allocate and so must not
      // run in a signal handler.
      while ((size = syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0) {
        for (long at = 0; at < size;) {
          const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
          const char* name = entry->d_name;
          const bool dots =
              name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
          // With flag 0 this removes files but no subdirectories; rmdir below succeeds if nothing
          // is left.
          if (!dots) unlinkat(dir, name, 0);
          // Records vary in length, so each one gives the distance to the next.
          at += entry->d_reclen;
        }
      }
      close(dir);
      rmdir(scratch_path);
    }
  }
  // The signal is blocked while its handler runs, so the raised one takes effect on return. The
  // default action then ends the process, and its parent sees the true cause of death.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Traces, logs and screenshots of one process. They are removed at exit
// unless keep_scratch is set (a test binary sets it when a test failed).
std::string ScratchDir() {
  static const std::string dir = [] {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
    pattern += "/viewer-XXXXXX";
    // A stop between making the directory and naming it for the signal
    // handler would leave it behind: the stop waits until it is named.
    sigset_t stops;
    sigset_t before;
    sigemptyset(&stops);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal_number);
    sigprocmask(SIG_BLOCK, &stops, &before);
    const bool made = mkdtemp(pattern.data()) != nullptr;
    const int error = errno;
    if (made && pattern.size() < sizeof scratch_path) {
      std::memcpy(scratch_path, pattern.c_str(), pattern.size() + 1);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!made) {
      throw Failure("cannot make a scratch directory in " + pattern.substr(0, pattern.size() - 14) +
                    ": " + std::strerror(error));
    }
    return pattern;
  }();
  static const bool cleanup_registered = [] {
    return std::atexit([] {
             if (keep_scratch) {
               std::fprintf(stderr, "test files kept in %s\n", dir.c_str());
             } else {
               RemoveScratch();
             }
           }) == 0;
  }();
  (void)cleanup_registered;
  return dir;
}

// fork + exec with stdin from /dev/null and stdout/stderr into files. The
// child leads a process group of its own, so that a timeout can end it with
// everything it started (apitrace starts the viewer as a child).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
            const std::string& out_path, const std::string& err_path) {
  // The pointers borrow argv's strings, which outlive the exec, and execvp needs the null pointer
  // at the end.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Both child and parent set the group, so that it exists whichever runs first. Otherwise an
    // early kill(-pid) could find no such group.
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& assignment : extra_env) {
      if (assignment.find('=') == std::string::npos) {
        unsetenv(assignment.c_str());
      } else {
        // putenv keeps the pointer rather than a copy, which is fine here: the strings live until
        // execvp replaces the child.
        putenv(const_cast<char*>(assignment.c_str()));
      }
    }
    execvp(args[0], args.data());
    // Reached when the exec failed; 127 is the shell's status for a command not found. _exit skips
    // the exit handlers copied from the parent, which would remove the parent's scratch directory.
    _exit(127);
  }
  if (pid < 0) throw Failure(std::string("fork failed: ") + std::strerror(errno));
  setpgid(pid, pid);
  Track(child_groups, pid);
  return pid;
}

// A child that calls exit(3) gives 3; one killed by SIGKILL (9) gives 137.
int DecodeStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

// The counter keeps equal names apart: if nothing asked for a path before, the first Process gets
// 1-stdout and 2-stderr.
std::string TempPath(const std::string& name) {
  static int counter = 0;
  return ScratchDir() + "/" + std::to_string(++counter) + "-" + name;
}

// ScratchDir goes on returning the old path afterwards and does not make the directory again, so
// call this after the last use of TempPath.
void RemoveScratch() {
  if (scratch_path[0] == '\0') return;
  std::error_code ignored;
  std::filesystem::remove_all(scratch_path, ignored);
  scratch_path[0] = '\0';
}

void CleanUpOnSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // A second stop (a TERM after a Ctrl-C) waits until the first has ended
  // what it started: cut short, it would leave an X server unreaped.
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

void RequireProgram(const std::string& program, const std::string& package) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current directory, as in the shell.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return;
  }
  throw Failure(program + " not found: install the Debian package " + package);
}

void SleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env)
    : out_path_(TempPath("stdout")), err_path_(TempPath("stderr")) {
  pid_ = Spawn(argv, extra_env, out_path_, err_path_);
}

// A reaped pid may already belong to another process, so the kill is limited to a child not yet
// reaped. Wait then reaps it and takes it out of the table.
Process::~Process() {
  if (!reaped_) {
    kill(-pid_, SIGKILL);
    Wait(5);
  }
  RemoveOutput();
}

// What a process printed lives in the result once read; its files go, so
// that a long test (thousands of runs) keeps no more than it needs.
void Process::RemoveOutput() {
  std::remove(out_path_.c_str());
  std::remove(err_path_.c_str());
}

// More than a query: the call that finds the child ended also reaps it and stores its status.
// reaped_ keeps later calls from waiting on a pid that is gone.
bool Process::Running() {
  if (reaped_) return false;
  int wait_status = 0;
  if (waitpid(pid_, &wait_status, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = DecodeStatus(wait_status);
    Untrack(child_groups, pid_);
    return false;
  }
  return true;
}

// Polls every 5 ms. With a timeout of 5 the SIGTERM goes out after 5 s and the SIGKILL after 7 s.
RunResult Process::Wait(double timeout_s) {
  const double deadline = Now() + timeout_s;
  int signals_sent = 0;
  while (Running()) {
    // First a SIGTERM, so that a tool can clean up after itself; then,
    // two seconds later, a SIGKILL.
    if (signals_sent == 0 && Now() > deadline) {
      kill(-pid_, SIGTERM);
      signals_sent = 1;
    } else if (signals_sent == 1 && Now() > deadline + 2) {
      kill(-pid_, SIGKILL);
      signals_sent = 2;
    }
    SleepSeconds(0.005);
  }
  RunResult result;
  // Once a signal was sent the status is -1, even if the process then exited with 0, so a time-out
  // cannot pass for success.
  result.status = signals_sent > 0 ? -1 : status_;
  // The files are gone after the first read; a second Wait returns the stored text.
  if (!output_read_) {
    out_ = ReadFile(out_path_);
    err_ = ReadFile(err_path_);
    output_read_ = true;
    RemoveOutput();
  }
  result.out = out_;
  result.err = err_;
  return result;
}

RunResult Run(const std::vector<std::string>& argv, double timeout_s,
              const std::vector<std::string>& extra_env) {
  Process process(argv, extra_env);
  return process.Wait(timeout_s);
}

XServer::XServer(const std::vector<std::string>& extra_args) {
  RequireProgram("Xvfb", "xvfb");
  int fds[2];
  if (pipe(fds) != 0) throw Failure(std::string("pipe failed: ") + std::strerror(errno));
  const std::string fd = std::to_string(fds[1]);
  // With -displayfd Xvfb picks a free display number itself and writes it, with a newline, to the
  // given descriptor once it is ready for clients.
  std::vector<std::string> argv = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                   "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // The server ends with its owner, even when the owner is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its own write end, or a server that dies early would not close the pipe,
  // and the read below would wait out its 15 s.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    throw Failure(std::string("fork failed: ") + std::strerror(errno));
  }
  Track(servers, pid_);
  std::string number;
  pollfd reader{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&reader, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Empty after a time-out or when the pipe closed without a number. The destructor does not run
  // for a constructor that throws, so the server is ended here.
  if (number.empty()) {
    Untrack(servers, pid_);
    EndServer(pid_);
    throw Failure("Xvfb did not start within 15 s");
  }
  display_ = ":" + number;
  // An unset and an empty DISPLAY are stored alike; the destructor unsets the variable for both.
  const char* previous = std::getenv("DISPLAY");
  previous_display_ = previous != nullptr ? previous : "";
  setenv("DISPLAY", display_.c_str(), 1);
}

// Puts back the DISPLAY found at construction, so nested servers must be destroyed in reverse
// order. After Kill pid_ is -1 and restoring is all that is left to do.
XServer::~XServer() {
  if (pid_ > 0) {
    Untrack(servers, pid_);
    EndServer(pid_);
    pid_ = -1;
  }
  if (previous_display_.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", previous_display_.c_str(), 1);
  }
}

// DISPLAY keeps naming the dead server until the destructor runs, so new clients fail to connect.
void XServer::Kill() {
  if (pid_ > 0) {
    Untrack(servers, pid_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    // A killed server leaves its lock file and socket behind.
    const std::string number = display_.substr(1);
    // For display ":7" the files are /tmp/.X7-lock and /tmp/.X11-unix/X7.
    std::remove(("/tmp/.X" + number + "-lock").c_str());
    std::remove(("/tmp/.X11-unix/X" + number).c_str());
  }
}

// In a picture 100 pixels wide, (2, 1) starts at byte (1 * 100 + 2) * 3 = 306. An index past the
// buffer throws std::out_of_range, but an x beyond the width reads from the next row.
Rgb Image::At(int x, int y) const {
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
}

bool Image::operator==(const Image& other) const {
  return width == other.width && height == other.height && rgb == other.rgb;
}

void SavePpm(const Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
}

// A dump line "12 glClear(mask = GL_COLOR_BUFFER_BIT)" becomes the name "glClear" and the
// arguments "mask = GL_COLOR_BUFFER_BIT". Lines that do not start with a call number are skipped.
std::vector<GlCall> ReadTrace(const std::string& trace_path) {
  const RunResult dump = Run({"apitrace", "dump", "--color=never", trace_path}, 60);
  std::vector<GlCall> calls;
  std::istringstream lines(dump.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    const size_t name_start = line.find(' ') + 1;
    const size_t open = line.find('(', name_start);
    if (open == std::string::npos) continue;
    // The argument text ends at the parenthesis that closes the first one.
    size_t close = open;
    // Arguments can hold parentheses of their own, so the depth is counted. If none closes the
    // first, close stays at open, the length below wraps to the largest size_t, and the rest of
    // the line is taken.
    int depth = 0;
    for (size_t i = open; i < line.size(); ++i) {
      if (line[i] == '(') ++depth;
      if (line[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    GlCall call{line.substr(name_start, open - name_start),
                line.substr(open + 1, close - open - 1)};
    // Searching from the closing parenthesis on keeps the same text inside an argument from
    // counting.
    if (line.find("// fake", close) != std::string::npos) continue;
    if (call.name.rfind("glX", 0) == 0) {
      if (call.name != "glXSwapBuffers") continue;
      call.args.clear();
    }
    calls.push_back(call);
  }
  return calls;
}

// "light = GL_LIGHT0, x = -0.5" gives the skeleton "light = GL_LIGHT0, x = #" and the number -0.5.
// Calls can thus be compared exactly in form and with a tolerance in value.
ArgParts SplitArgs(const std::string& args) {
  ArgParts parts;
  const char* p = args.c_str();
  while (*p != '\0') {
    if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
      // A name such as GL_LIGHT0: its digits are no number.
      while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') parts.skeleton += *p++;
    } else if (std::isdigit(static_cast<unsigned char>(*p)) ||
               (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1])))) {
      char* end = nullptr;
      // A digit, or a minus and a digit, stands here, so strtod moves on by at least one character
      // and the loop ends.
      parts.numbers.push_back(std::strtod(p, &end));
      parts.skeleton += '#';
      p = end;
    } else {
      parts.skeleton += *p++;
    }
  }
  return parts;
}

// Init's own glClear comes before any swap and is followed by no matrix
// call; a frame's glClear is followed by glMatrixMode.
bool StartsFrame(const std::vector<GlCall>& calls, size_t i) {
  return calls[i].name == "glClear" && i + 1 < calls.size() && calls[i + 1].name == "glMatrixMode";
}

// Calls outside a frame are dropped, and so is a last frame that has no glXSwapBuffers yet.
std::vector<std::vector<GlCall>> Frames(const std::vector<GlCall>& calls) {
  std::vector<std::vector<GlCall>> frames;
  std::vector<GlCall> frame;
  bool in_frame = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (StartsFrame(calls, i)) in_frame = true;
    if (in_frame) frame.push_back(calls[i]);
    if (in_frame && calls[i].name == "glXSwapBuffers") {
      frames.push_back(frame);
      frame.clear();
      in_frame = false;
    }
  }
  return frames;
}

long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon keeps a field from matching a longer name. For "VmRSS:  1234 kB" stol skips the
    // blanks and stops at the unit, giving 1234.
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

long ResidentKb(pid_t pid) { return StatusKb(pid, "VmRSS"); }

// VIEWER_BINARY in the environment, else a viewer beside this program (an
// installed tool finds the installed viewer), else the viewer on PATH.
std::string ViewerPath() {
  const char* chosen = std::getenv("VIEWER_BINARY");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = self.parent_path() / "viewer";
    // The comparison keeps a program that is itself called viewer from starting itself.
    if (beside != self && std::filesystem::exists(beside, error)) return beside.string();
  }
  return "viewer";
}

namespace {
std::vector<std::string> ViewerCommand(const std::vector<std::string>& args,
                                       const std::string& trace_path,
                                       const std::vector<std::string>& wrapper) {
  // The wrapper comes first and the viewer last: valgrind with a trace file t gives "valgrind
  // apitrace trace --output t viewer ...".
  std::vector<std::string> argv = wrapper;
  if (!trace_path.empty()) argv.insert(argv.end(), {"apitrace", "trace", "--output", trace_path});
  argv.push_back(ViewerPath());
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}
}  // namespace

ViewerRun::ViewerRun(const std::vector<std::string>& args, const std::string& trace_path,
                     const std::vector<std::string>& extra_env,
                     const std::vector<std::string>& wrapper)
    : process_(ViewerCommand(args, trace_path, wrapper), extra_env) {}

// Once found, the id is kept and returned without another look, even if the window has closed
// since. The search goes by name, not by process.
const std::string& ViewerRun::Window() {
  const double deadline = Now() + startup_timeout_s;
  while (window_.empty() && Now() < deadline && process_.Running()) {
    window_ = ShownWindow("test");
    if (window_.empty()) SleepSeconds(0.02);
  }
  return window_;
}

bool ShowsAFrame(const Image& picture) {
  // Must come first: At would throw on an empty picture.
  if (picture.width == 0) return false;
  const Rgb corner = picture.At(0, 0);
  return corner.r == 255 && corner.g == 255 && corner.b == 255;
}

Image ViewerRun::WaitForFrame(double timeout_s, double settled_s) {
  Image last;
  if (Window().empty()) return last;
  // Counted from here, so the time spent waiting for the window comes on top of timeout_s.
  const double deadline = Now() + timeout_s;
  double same_since = Now();
  while (Now() < deadline && process_.Running()) {
    Image shot = Screenshot(Window());
    if (shot.width > 0 && shot == last) {
      // A finished frame needs two equal looks in a row. Any other picture needs settled_s without
      // a change: with 3, it is returned at the first equal look 3 s or more after same_since.
      if (ShowsAFrame(shot) || (settled_s > 0 && Now() - same_since >= settled_s)) return shot;
    } else {
      same_since = Now();
    }
    last = std::move(shot);
    // Each look copies the whole window: often enough to catch a frame
    // within a tenth of a second, rarely enough to leave the cores to the
    // viewer.
    SleepSeconds(0.05);
  }
  // Reached on a time-out or when the viewer ended; the picture may be unfinished or empty, so
  // callers must check it.
  return last;
}

// The first call may wait for the window to appear. The result of xdotool is dropped, so a key
// that did not arrive shows just in what the viewer does next.
void ViewerRun::Key(const std::string& keysym) {
  RequireProgram("xdotool", "xdotool");
  Run({"xdotool", "key", "--window", Window(), keysym}, 10);
}

void ViewerRun::Resize(int width, int height) {
  RequireProgram("xdotool", "xdotool");
  Run({"xdotool", "windowsize", Window(), std::to_string(width), std::to_string(height)}, 10);
}

// A viewer that ignores the key is ended by Wait after 15 s, and the status is then -1.
RunResult ViewerRun::Quit() {
  Key("q");
  return process_.Wait(15);
}

}  // namespace harness
