#include "WindowManagerDisplay.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

pid_t Spawn(std::vector<std::string> args, const std::string& display) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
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
  wm_ = Spawn({"/usr/bin/openbox"}, display_);
  // Managing windows once it has named itself on the root window; a busy
  // machine may take seconds for that.
  if (access("/usr/bin/xprop", X_OK) != 0) {
    usleep(1500000);
    return;
  }
  const std::string check =
      "/usr/bin/xprop -display " + display_ + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
  for (int i = 0; i < 300 && std::system(check.c_str()) != 0; ++i) usleep(100000);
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
