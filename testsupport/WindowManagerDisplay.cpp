#include "WindowManagerDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

namespace {

extern "C" char** environ;

// Starts a program with its output sent to `log` (or dropped), DISPLAY set
// to `display` when given. posix_spawn: the test process may have threads
// by now, and a forked child that allocates can hang on a lock that another
// thread held, which leaves the display without its window manager.
pid_t Spawn(std::vector<std::string> args, const std::string& display, const std::string& log = "/dev/null") {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("DISPLAY=")) env.emplace_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// False once the program has ended (then it is reaped and pid is cleared).
bool Running(pid_t& pid) {
  if (pid <= 0) return false;
  if (waitpid(pid, nullptr, WNOHANG) == 0) return true;
  pid = -1;
  return false;
}

void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// The standard output of a shell command.
std::string Output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
  return text;
}

}  // namespace

TWindowManagerDisplay::TWindowManagerDisplay() {
  if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/openbox", X_OK) != 0) return;
  // Xvfb picks a free display itself and names it on the pipe, so that tests
  // running side by side never share one.
  int names[2];
  if (pipe(names) != 0) return;
  xvfb_ = Spawn(
      {"/usr/bin/Xvfb", "-displayfd", std::to_string(names[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
      "");
  close(names[1]);
  std::string number;
  char c;
  while (read(names[0], &c, 1) == 1 && c != '\n') number += c;
  close(names[0]);
  if (number.empty()) {
    Stop(xvfb_);
    return;
  }
  display_ = ":" + number;
  // Managing windows once it has named itself on the root window; a busy
  // machine may take seconds for that. One that has not done so in time is
  // started again; without one the display is given up, and the tests that
  // need it skip themselves.
  if (access("/usr/bin/xprop", X_OK) != 0) {
    wm_ = Spawn({"/usr/bin/openbox"}, display_);
    usleep(1500000);
    return;
  }
  const std::string check =
      "/usr/bin/xprop -display " + display_ + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
  char logName[] = "/tmp/quelmor-openbox-XXXXXX";
  const int logFd = mkstemp(logName);
  if (logFd >= 0) close(logFd);
  const std::string log = logFd >= 0 ? logName : "/dev/null";
  bool managing = false;
  for (int attempt = 0; attempt < 3 && !managing; ++attempt) {
    Stop(wm_);
    wm_ = Spawn({"/usr/bin/openbox"}, display_, log);
    for (int i = 0; i < 150 && Running(wm_); ++i) {
      if (std::system(check.c_str()) == 0) {
        managing = true;
        break;
      }
      usleep(100000);
    }
  }
  if (!managing) {
    std::fprintf(stderr, "openbox did not start on %s; what it said:\n%s\n", display_.c_str(),
                 Output("cat " + log).c_str());
    Stop(wm_);
    Stop(xvfb_);
    display_.clear();
  }
  if (logFd >= 0) unlink(logName);
  usleep(200000);
}

TWindowManagerDisplay::~TWindowManagerDisplay() {
  Stop(wm_);
  Stop(xvfb_);
}

bool XpropAvailable() { return access("/usr/bin/xprop", X_OK) == 0; }

std::optional<std::vector<unsigned long>> ReadWindowProperty(const std::string& display, unsigned long window,
                                                             const std::string& property) {
  if (!XpropAvailable()) return std::nullopt;
  // "NAME(TYPE) = 0x3, 0x4, 0xa, 0x0, 0x0", or "NAME:  not found."
  const std::string line =
      Output("/usr/bin/xprop -display " + display + " -id " + std::to_string(window) + " " + property + " 2>/dev/null");
  const auto equals = line.find(" = ");
  if (equals == std::string::npos) return std::nullopt;
  std::vector<unsigned long> values;
  std::istringstream items(line.substr(equals + 3));
  std::string item;
  while (std::getline(items, item, ',')) values.push_back(std::stoul(item, nullptr, 0));
  return values;
}

bool XwininfoAvailable() { return access("/usr/bin/xwininfo", X_OK) == 0; }

std::optional<std::pair<int, int>> ReadWindowPlace(const std::string& display, unsigned long window) {
  if (!XwininfoAvailable()) return std::nullopt;
  // "  Absolute upper-left X:  251" and "  Absolute upper-left Y:  150".
  const std::string text =
      Output("/usr/bin/xwininfo -display " + display + " -id " + std::to_string(window) + " 2>/dev/null");
  auto value = [&text](const std::string& label) -> std::optional<int> {
    const auto at = text.find(label);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(text.c_str() + at + label.size());
  };
  const auto x = value("Absolute upper-left X:");
  const auto y = value("Absolute upper-left Y:");
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

std::unique_ptr<TWindowManagerDisplay> DisplayForQt(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::string(argv[i]).starts_with("--gtest_list_tests");
  std::unique_ptr<TWindowManagerDisplay> display;
  if (!listing) display = std::make_unique<TWindowManagerDisplay>();
  if (display && !display->Display().empty()) {
    setenv("DISPLAY", display->Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
  } else {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  return display;
}
