#ifndef VIEWER_TOOLS_HARNESS_H
#define VIEWER_TOOLS_HARNESS_H

// Helpers for programs that drive the real viewer binary in a private X
// server: the tests, the benchmarks and the learners' tools.

#include <sys/types.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace harness {

// A step that cannot succeed (a missing program, a viewer that failed, a
// time-out), with one line that names the cause.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws a Failure naming the Debian package when program is not on PATH.
void RequireProgram(const std::string& program, const std::string& package);

// Whether this build runs under AddressSanitizer and UndefinedBehaviorSanitizer.
#ifdef VIEWER_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Exit code of a process, or 128 + signal number when a signal ended it,
// or -1 when it had to be ended after its time ran out.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs argv to completion (killing it after timeout_s) and captures its
// output. extra_env holds NAME=VALUE entries to set in the child, or a bare
// NAME to remove that variable from it; Process takes the same.
RunResult Run(const std::vector<std::string>& argv, double timeout_s = 30,
              const std::vector<std::string>& extra_env = {});

// A child process started in the background, with its output captured.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Running();
  // Waits for the process to end. When timeout_s passes first, its whole
  // process group is asked to end (SIGTERM), then killed two seconds later.
  RunResult Wait(double timeout_s);
  pid_t pid() const { return pid_; }

 private:
  void RemoveOutput();
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::string out_path_;
  std::string err_path_;
  bool output_read_ = false;
  std::string out_, err_;
};

// Xvfb on a display number of its own, made the DISPLAY of this process (and
// so of every child) for as long as it lives. extra_args go to Xvfb (such as
// "-extension", "GLX" for a server without GLX). Throws a Failure when Xvfb
// is missing or does not start within 15 s.
class XServer {
 public:
  explicit XServer(const std::vector<std::string>& extra_args = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }
  // Ends the server at once, as a crash or a lost connection would (its
  // lock file and socket are removed afterwards).
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string previous_display_;
};

struct Rgb {
  int r, g, b;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // top row first, three bytes a pixel
  Rgb At(int x, int y) const;
  bool operator==(const Image& other) const;
};

// The id of a shown (mapped and viewable) window with exactly this name, in
// decimal as xdotool gives it, or "" when there is none.
std::string ShownWindow(const std::string& name);
// The contents of a window, read in-process (XGetImage); empty when the
// window is not shown or no longer exists.
Image Screenshot(const std::string& window);
// Whether a picture shows a finished frame of a drawing view: every one of
// them clears to white, so its top-left pixel is white.
bool ShowsAFrame(const Image& picture);
// Writes an image as binary PPM, for looking at a failure.
void SavePpm(const Image& image, const std::string& path);

// One call of a GL call stream as apitrace dump prints it: the name and the
// text between the outer parentheses.
struct GlCall {
  std::string name;
  std::string args;
  std::string Text() const { return name + "(" + args + ")"; }
};

// The calls of a trace that the program and GLUT make through GL, in order:
// GLX calls and apitrace's own "fake" lines are left out, except that every
// glXSwapBuffers is kept as a plain "glXSwapBuffers" with no arguments.
std::vector<GlCall> ReadTrace(const std::string& trace_path);

// A call's argument text split into its numbers, in order, and the rest of
// the text with each number replaced by '#'.
struct ArgParts {
  std::string skeleton;
  std::vector<double> numbers;
};
ArgParts SplitArgs(const std::string& args);

// Path of the viewer binary to run: $VIEWER_BINARY, else a viewer beside the
// running program, else "viewer" from PATH.
std::string ViewerPath();

// A run of the viewer in the current X server, optionally under apitrace or
// another wrapper command (such as valgrind).
class ViewerRun {
 public:
  explicit ViewerRun(const std::vector<std::string>& args, const std::string& trace_path = "",
                     const std::vector<std::string>& extra_env = {},
                     const std::vector<std::string>& wrapper = {});
  // The id of the viewer's window, once it is mapped ("" if the viewer ends
  // first or no window shows within startup_timeout_s).
  const std::string& Window();
  // Waits until the window shows a finished frame: its top-left pixel is
  // white and two screenshots in a row agree, for at most timeout_s. With
  // settled_s, a picture that has not changed for that long counts too (a
  // view that never draws). Returns the last screenshot.
  Image WaitForFrame(double timeout_s = 15, double settled_s = 0);
  // How long Window() waits; longer under valgrind, whose start-up is slow.
  double startup_timeout_s = 15;
  // Sends a key (an X keysym name such as "q", "Escape", "F1") to the window.
  void Key(const std::string& keysym);
  void Resize(int width, int height);
  // Sends q and waits for the process to end.
  RunResult Quit();
  RunResult Wait(double timeout_s) { return process_.Wait(timeout_s); }
  bool Running() { return process_.Running(); }
  pid_t pid() const { return process_.pid(); }

 private:
  Process process_;
  std::string window_;
};

// Asks the window to close the way a window manager does: a WM_PROTOCOLS
// client message carrying WM_DELETE_WINDOW.
void SendCloseRequest(const std::string& window);

// A kB field of /proc/PID/status (such as "VmHWM", the peak resident
// memory), or -1.
long StatusKb(pid_t pid, const std::string& field);
// Resident memory of a process in kB (VmRSS), or -1.
long ResidentKb(pid_t pid);

// The call stream split into frames: each from a glClear that follows a
// finished frame (or Init) up to and including its glXSwapBuffers.
std::vector<std::vector<GlCall>> Frames(const std::vector<GlCall>& calls);
// Whether calls[i] is the glClear that starts a frame.
bool StartsFrame(const std::vector<GlCall>& calls, size_t i);

// A fresh path in this process's scratch directory (under $TMPDIR, else
// /tmp), which is removed at exit unless keep_scratch is true by then.
extern bool keep_scratch;
std::string TempPath(const std::string& name);
// Removes the scratch directory now, for a program that leaves through
// std::_Exit (which runs no exit handlers).
void RemoveScratch();
// For the learners' tools: on SIGINT, SIGTERM or SIGHUP, end the children,
// remove the scratch directory and die of the same signal.
void CleanUpOnSignals();

void SleepSeconds(double seconds);

}  // namespace harness

#endif  // VIEWER_TOOLS_HARNESS_H
