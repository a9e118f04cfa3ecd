#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double Now() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Traces, logs and screenshots of one process. They are removed at exit
// unless keep_scratch is set (a test binary sets it when a test failed).
std::string ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/viewer-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    return std::string(pattern);
  }();
  static const bool cleanup_registered = [] {
    return std::atexit([] {
             if (keep_scratch) {
               std::fprintf(stderr, "test files kept in %s\n", dir.c_str());
             } else {
               std::filesystem::remove_all(dir);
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
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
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
        putenv(const_cast<char*>(assignment.c_str()));
      }
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  setpgid(pid, pid);
  return pid;
}

int DecodeStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

uint32_t BigEndian32(const std::string& data, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(data.at(offset + i));
  return value;
}

int MaskShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1U) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

std::string TempPath(const std::string& name) {
  static int counter = 0;
  return ScratchDir() + "/" + std::to_string(++counter) + "-" + name;
}

void SleepSeconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env)
    : out_path_(TempPath("stdout")), err_path_(TempPath("stderr")) {
  pid_ = Spawn(argv, extra_env, out_path_, err_path_);
}

Process::~Process() {
  if (!reaped_) {
    kill(-pid_, SIGKILL);
    Wait(5);
  }
}

bool Process::Running() {
  if (reaped_) return false;
  int wait_status = 0;
  if (waitpid(pid_, &wait_status, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = DecodeStatus(wait_status);
    return false;
  }
  return true;
}

RunResult Process::Wait(double timeout_s) {
  const double deadline = Now() + timeout_s;
  bool killed = false;
  while (Running()) {
    if (!killed && Now() > deadline) {
      kill(-pid_, SIGKILL);
      killed = true;
    }
    SleepSeconds(0.005);
  }
  RunResult result;
  result.status = killed ? -1 : status_;
  result.out = ReadFile(out_path_);
  result.err = ReadFile(err_path_);
  return result;
}

RunResult Run(const std::vector<std::string>& argv, double timeout_s,
              const std::vector<std::string>& extra_env) {
  Process process(argv, extra_env);
  return process.Wait(timeout_s);
}

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    // The server ends with its owner, even when the owner is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd reader{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&reader, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
  const char* previous = std::getenv("DISPLAY");
  previous_display_ = previous != nullptr ? previous : "";
  setenv("DISPLAY", display_.c_str(), 1);
}

XServer::~XServer() {
  Kill();
  if (previous_display_.empty()) {
    unsetenv("DISPLAY");
  } else {
    setenv("DISPLAY", previous_display_.c_str(), 1);
  }
}

void XServer::Kill() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

Rgb Image::At(int x, int y) const {
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  return {rgb.at(i), rgb.at(i + 1), rgb.at(i + 2)};
}

bool Image::operator==(const Image& other) const {
  return width == other.width && height == other.height && rgb == other.rgb;
}

// Reads the XWD dump of a TrueColor window of 24 or 32 bits a pixel.
Image Screenshot(const std::string& window) {
  const RunResult shot = Run({"xwd", "-silent", "-id", window}, 10);
  Image image;
  const std::string& data = shot.out;
  if (shot.status != 0 || data.size() < 100) return image;
  const uint32_t header_size = BigEndian32(data, 0);
  const uint32_t byte_order = BigEndian32(data, 28);
  const uint32_t bits_per_pixel = BigEndian32(data, 44);
  const uint32_t bytes_per_line = BigEndian32(data, 48);
  const uint32_t masks[3] = {BigEndian32(data, 56), BigEndian32(data, 60), BigEndian32(data, 64)};
  const uint32_t colors = BigEndian32(data, 76);
  const int width = static_cast<int>(BigEndian32(data, 16));
  const int height = static_cast<int>(BigEndian32(data, 20));
  const size_t pixels = header_size + colors * 12;
  const size_t bytes = bits_per_pixel / 8;
  if ((bytes != 3 && bytes != 4) ||
      data.size() < pixels + bytes_per_line * static_cast<size_t>(height))
    return image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at =
          pixels + static_cast<size_t>(y) * bytes_per_line + static_cast<size_t>(x) * bytes;
      uint32_t value = 0;
      for (size_t i = 0; i < bytes; ++i) {
        const uint32_t byte = static_cast<uint8_t>(data[at + i]);
        value |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
      }
      for (int c = 0; c < 3; ++c) {
        const size_t out =
            (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3 +
            static_cast<size_t>(c);
        image.rgb[out] = static_cast<uint8_t>((value & masks[c]) >> MaskShift(masks[c]));
      }
    }
  }
  return image;
}

void SavePpm(const Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
}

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
    if (line.find("// fake", close) != std::string::npos) continue;
    if (call.name.rfind("glX", 0) == 0) {
      if (call.name != "glXSwapBuffers") continue;
      call.args.clear();
    }
    calls.push_back(call);
  }
  return calls;
}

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
      parts.numbers.push_back(std::strtod(p, &end));
      parts.skeleton += '#';
      p = end;
    } else {
      parts.skeleton += *p++;
    }
  }
  return parts;
}

std::vector<std::vector<GlCall>> Frames(const std::vector<GlCall>& calls) {
  std::vector<std::vector<GlCall>> frames;
  std::vector<GlCall> frame;
  bool in_frame = false;
  for (size_t i = 0; i < calls.size(); ++i) {
    // Init's own glClear comes before any swap and is followed by no matrix
    // call; a frame's glClear is followed by glMatrixMode.
    const bool starts =
        calls[i].name == "glClear" && i + 1 < calls.size() && calls[i + 1].name == "glMatrixMode";
    if (starts) in_frame = true;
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
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

long ResidentKb(pid_t pid) { return StatusKb(pid, "VmRSS"); }

// VIEWER_BINARY in the environment, else a viewer beside this program (an
// installed worldview finds the installed viewer), else the one of the build.
std::string ViewerPath() {
  const char* chosen = std::getenv("VIEWER_BINARY");
  if (chosen != nullptr && *chosen != '\0') return chosen;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside = self.parent_path() / "viewer";
    if (beside != self && std::filesystem::exists(beside, error)) return beside.string();
  }
  return VIEWER_BINARY;
}

namespace {
std::vector<std::string> ViewerCommand(const std::vector<std::string>& args,
                                       const std::string& trace_path,
                                       const std::vector<std::string>& wrapper) {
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

const std::string& ViewerRun::Window() {
  const double deadline = Now() + 120;
  while (window_.empty() && Now() < deadline && process_.Running()) {
    const RunResult found = Run({"xdotool", "search", "--onlyvisible", "--name", "^test$"}, 10);
    window_ = found.out.substr(0, found.out.find('\n'));
    if (window_.empty()) SleepSeconds(0.02);
  }
  return window_;
}

Image ViewerRun::WaitForFrame(double timeout_s) {
  Image last;
  if (Window().empty()) return last;
  const double deadline = Now() + timeout_s;
  while (Now() < deadline && process_.Running()) {
    Image shot = Screenshot(Window());
    const bool white_corner = shot.width > 0 && shot.At(0, 0).r == 255 && shot.At(0, 0).g == 255 &&
                              shot.At(0, 0).b == 255;
    if (white_corner && shot == last) return shot;
    last = std::move(shot);
    SleepSeconds(0.02);
  }
  return last;
}

void ViewerRun::Key(const std::string& keysym) {
  Run({"xdotool", "key", "--window", Window(), keysym}, 10);
}

void ViewerRun::Resize(int width, int height) {
  Run({"xdotool", "windowsize", Window(), std::to_string(width), std::to_string(height)}, 10);
}

RunResult ViewerRun::Quit() {
  Key("q");
  return process_.Wait(15);
}

}  // namespace harness
