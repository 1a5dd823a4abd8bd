// Start-up to the first camera picture, against what the two libraries it is
// made of need on their own, in the same run:
//
//   orlune     exec -> the boot mark "first camera frame shown" (the viewfinder
//              painting its first camera frame), with the test camera
//              "videotestsrc is-live=true pattern=ball" at 1920 x 1080, 30 a second;
//   Qt window  exec -> a minimal Qt Widgets window's first paint
//              (bench_startup_window, the same size as the application's);
//   gst-launch exec -> "gst-launch-1.0 videotestsrc is-live=true pattern=ball !
//              video/x-raw,width=1920,height=1080,framerate=30/1 ! ximagesink"
//              putting its first picture into its window: the same pictures.
//
// Every process runs on an X server (Xvfb) and a session bus of the bench's
// own, in one fresh home folder where onboarding is done. One launch of each
// is made first and not counted: it fills the caches (GStreamer's registry,
// fontconfig) so that every counted launch is a warm one. Then the three take
// turns, --runs times, so that a change in the machine's load weighs on all
// alike; the figures are medians.
//
// How each moment is seen: the bench takes the monotonic clock just before
// it spawns the process and again when the line that marks the moment arrives
// on the process's output pipe. Both paint marks are written from inside the
// paint, before Qt hands the painted window to the X server; gst-launch's is
// ximagesink's own log line (GST_DEBUG=ximagesink:6) written just before it
// puts the picture into its window. So all three stop at the same point: the
// picture is drawn and about to be shown. Logging only that one category
// costs gst-launch a handful of lines.
//
// The ratios are printed with their targets; a missed target ends the bench
// with 1.
//
//   bench_startup [--runs=N] [--orlune=PATH] [--baseline=PATH]
// --baseline: a second build of the application (the one before a change)
// takes its turn in every run too, so that the two are compared under the
// same load; its medians and ratio are printed after ours.
// Run pinned: flock /tmp/cores-A-B.lock taskset -c A,B bench_startup
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The same pictures for both: the test camera's and gst-launch's.
constexpr const char* kCameraCaps = "video/x-raw,width=1920,height=1080,framerate=30/1";
// A bin description cannot end in bare caps, so the camera names its filter.
constexpr const char* kCamera =
    "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=1920,height=1080,framerate=30/1";
constexpr double kTargetToReferences = 1.25;
constexpr double kTargetToGst = 1.5;

using Clock = std::chrono::steady_clock;
constexpr auto kRunTimeout = std::chrono::seconds(30);

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The environment every launched process gets: ours, with the bench's display,
// bus and home, and nothing that would change what they log or where they write.
class Environment {
public:
    Environment() {
        for (char** entry = environ; *entry; ++entry) {
            const std::string text(*entry);
            const auto equals = text.find('=');
            if (equals != std::string::npos) values_[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                 "QT_QPA_PLATFORM", "QT_LOGGING_RULES", "CAMERA_VERBOSE", "GST_DEBUG",
                                 "GST_REGISTRY", "GST_REGISTRY_UPDATE", "ORLUNE_TEST_CAMERA",
                                 "ORLUNE_TEST_MICROPHONE", "WAYLAND_DISPLAY"})
            values_.erase(name);
    }

    void set(const std::string& name, const std::string& value) { values_[name] = value; }

    std::vector<std::string> entries(const std::map<std::string, std::string>& extra = {}) const {
        std::map<std::string, std::string> all = values_;
        for (const auto& [name, value] : extra) all[name] = value;
        std::vector<std::string> result;
        for (const auto& [name, value] : all) result.push_back(name + '=' + value);
        return result;
    }

private:
    std::map<std::string, std::string> values_;
};

// A child process whose standard output and error come to us through one pipe.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // its own group, ended as one
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        started_ = Clock::now();
        if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(fds[1]);
        output_ = fds[0];
    }

    ~Child() {
        end();
        if (output_ >= 0) ::close(output_);
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool isRunning() const { return pid_ > 0; }
    Clock::time_point started() const { return started_; }

    // Reads lines until one holds any of `needles`; the moment it arrived.
    std::optional<Clock::time_point> waitForLine(const std::vector<std::string>& needles,
                                                 std::string* matched = nullptr) {
        const auto deadline = Clock::now() + kRunTimeout;
        while (Clock::now() < deadline) {
            std::string line;
            if (!readLine(line, deadline)) return std::nullopt;
            const auto arrived = Clock::now();
            for (const std::string& needle : needles) {
                if (line.find(needle) == std::string::npos) continue;
                if (matched) *matched = line;
                return arrived;
            }
            lines_.push_back(line);
        }
        return std::nullopt;
    }

    // The lines read so far that matched nothing.
    const std::vector<std::string>& lines() const { return lines_; }

    // Ends the process group and waits for it.
    void end() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        for (int attempt = 0; attempt < 500; ++attempt) {
            drain();
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            ::usleep(10'000);
        }
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // The first line the child writes that passes `wanted` (a server's
    // display or address among its warnings).
    template <typename Wanted>
    std::string firstLine(Wanted wanted) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (std::string line; readLine(line, deadline);)
            if (wanted(line)) return line;
        return {};
    }

private:
    bool readLine(std::string& line, Clock::time_point deadline) {
        while (true) {
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd watched{output_, POLLIN, 0};
            if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[8192];
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    void drain() {
        char chunk[8192];
        pollfd watched{output_, POLLIN, 0};
        while (::poll(&watched, 1, 0) > 0 && ::read(output_, chunk, sizeof chunk) > 0) {
        }
    }

    pid_t pid_ = -1;
    int output_ = -1;
    Clock::time_point started_;
    std::string buffer_;
    std::vector<std::string> lines_;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string processorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string loadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Sample {
    double qtWindow = 0;
    double gstLaunch = 0;
    double orlune = 0;
    std::map<std::string, double> orluneMarks;  // exec -> mark, for the steps on the way
    double baseline = 0;
    std::map<std::string, double> baselineMarks;
};

// One launch that waits for a line; the milliseconds from exec to it, or nothing.
std::optional<double> timeToLine(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                                 const std::vector<std::string>& needles, const char* what) {
    Child child(arguments, environment);
    if (!child.isRunning()) {
        std::cerr << what << ": could not start " << arguments.front() << "\n";
        return std::nullopt;
    }
    const auto at = child.waitForLine(needles);
    if (!at) {
        std::cerr << what << ": never got there; its last lines:\n";
        const auto& lines = child.lines();
        for (std::size_t index = lines.size() > 15 ? lines.size() - 15 : 0; index < lines.size(); ++index)
            std::cerr << "  " << lines[index] << "\n";
        return std::nullopt;
    }
    return millisecondsBetween(child.started(), *at);
}

}  // namespace

int main(int argc, char* argv[]) {
    int runs = 9;
    std::string orlune = ORLUNE_EXECUTABLE;
    std::string baseline;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(argument.c_str() + 7));
        else if (argument.rfind("--orlune=", 0) == 0) orlune = argument.substr(9);
        else if (argument.rfind("--baseline=", 0) == 0) baseline = argument.substr(11);
        else {
            std::cerr << "usage: bench_startup [--runs=N] [--orlune=PATH] [--baseline=PATH]\n";
            return 2;
        }
    }

    // A home of our own, onboarding done, and no look for releases: the
    // benchmark reaches nothing beyond this computer.
    std::string homeTemplate = (std::filesystem::temp_directory_path() / "bench-startup-XXXXXX").string();
    if (!::mkdtemp(homeTemplate.data())) return 1;
    const std::filesystem::path home = homeTemplate;
    std::filesystem::create_directories(home / ".config/renholt");
    std::ofstream(home / ".config/renholt/tamsel.json") << "{\"hasOnboarded\": true, \"checkForUpdates\": false, "
                                                             "\"releaseFeed\": \"http://127.0.0.1:1\"}\n";
    std::filesystem::create_directories(home / "run");
    ::chmod((home / "run").c_str(), 0700);

    Environment environment;
    environment.set("HOME", home.string());
    environment.set("XDG_RUNTIME_DIR", (home / "run").string());

    // The X server and the session bus, ours alone.
    Child xServer({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                  environment.entries());
    const std::string display = xServer.firstLine([](const std::string& line) {
        return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
    if (display.empty()) {
        std::cerr << "Xvfb did not start\n";
        return 1;
    }
    environment.set("DISPLAY", ":" + display);
    Child bus({"dbus-daemon", "--session", "--nofork", "--nosyslog", "--print-address=1"}, environment.entries());
    const std::string busAddress =
        bus.firstLine([](const std::string& line) { return line.find("unix:") != std::string::npos; });
    if (busAddress.empty()) {
        std::cerr << "dbus-daemon did not start\n";
        return 1;
    }
    environment.set("DBUS_SESSION_BUS_ADDRESS", busAddress);

    const auto orluneEnvironment = environment.entries(
        {{"CAMERA_VERBOSE", "1"}, {"ORLUNE_TEST_CAMERA", kCamera}});
    const auto gstEnvironment = environment.entries({{"GST_DEBUG", "ximagesink:6"}, {"GST_DEBUG_NO_COLOR", "1"}});
    const std::vector<std::string> gstLaunch{"gst-launch-1.0", "videotestsrc", "is-live=true", "pattern=ball", "!",
                                             kCameraCaps,      "!",            "ximagesink"};
    const std::vector<std::string> gstPut{"XShmPutImage on", "XPutImage on"};
    // In the order they come: the first is the boot trace's first line (the
    // executable loaded, QApplication made and the single-instance claim on
    // the bus answered), then the steps of App.init and of the first picture.
    const std::vector<std::string> marks{"=== Orlune launch ===",         "creating CaptureCore",
                                         "creating PhotoLibrary",         "recovering interrupted captures",
                                         "App.init finished",             "window shown",
                                         "OrluneScreen: starting capture", "first camera frame shown"};

    const auto launchOrlune = [&](const std::string& executable) -> std::optional<Sample> {
        Child child({executable}, orluneEnvironment);
        if (!child.isRunning()) return std::nullopt;
        Sample sample;
        for (const std::string& mark : marks) {
            const auto at = child.waitForLine({"] " + mark});
            if (!at) {
                std::cerr << "orlune: never reached \"" << mark << "\"; its last lines:\n";
                const auto& lines = child.lines();
                for (std::size_t index = lines.size() > 15 ? lines.size() - 15 : 0; index < lines.size(); ++index)
                    std::cerr << "  " << lines[index] << "\n";
                return std::nullopt;
            }
            sample.orluneMarks[mark] = millisecondsBetween(child.started(), *at);
        }
        sample.orlune = sample.orluneMarks.at("first camera frame shown");
        return sample;
    };

    std::cout << "processor: " << processorName() << "\nload before: " << loadAverage() << "\nruns: " << runs
              << " (after one warm-up launch of each)\n";

    // Warm-up: the registry, the font cache and the disk's cache of the binaries.
    bool warm = timeToLine({REFERENCE_WINDOW_EXECUTABLE}, environment.entries(), {"first paint"}, "Qt window") &&
                timeToLine(gstLaunch, gstEnvironment, gstPut, "gst-launch") && launchOrlune(orlune) &&
                (baseline.empty() || launchOrlune(baseline));
    if (!warm) return 1;

    std::vector<Sample> samples;
    for (int run = 0; run < runs; ++run) {
        const auto qt = timeToLine({REFERENCE_WINDOW_EXECUTABLE}, environment.entries(), {"first paint"}, "Qt window");
        const auto gst = timeToLine(gstLaunch, gstEnvironment, gstPut, "gst-launch");
        // Which of the two builds goes first alternates from run to run.
        std::optional<Sample> before;
        if (!baseline.empty() && run % 2 == 0 && !(before = launchOrlune(baseline))) return 1;
        auto sample = launchOrlune(orlune);
        if (!baseline.empty() && run % 2 == 1 && !(before = launchOrlune(baseline))) return 1;
        if (!qt || !gst || !sample) return 1;
        sample->qtWindow = *qt;
        sample->gstLaunch = *gst;
        if (before) {
            sample->baseline = before->orlune;
            sample->baselineMarks = before->orluneMarks;
        }
        std::printf("run %d: Qt window %.0f ms, gst-launch %.0f ms, orlune %.0f ms", run + 1, *qt, *gst,
                    sample->orlune);
        if (before) std::printf(", baseline %.0f ms", sample->baseline);
        std::printf("\n");
        samples.push_back(*sample);
    }

    const auto medianOf = [&samples](auto field) {
        std::vector<double> values;
        for (const Sample& sample : samples) values.push_back(field(sample));
        return median(values);
    };
    const double qtWindow = medianOf([](const Sample& sample) { return sample.qtWindow; });
    const double gstFirst = medianOf([](const Sample& sample) { return sample.gstLaunch; });
    const double firstFrame = medianOf([](const Sample& sample) { return sample.orlune; });
    const double references = qtWindow + gstFirst;

    std::printf("\nmedians, exec -> moment (ms)\n");
    std::printf("  Qt window first paint          %7.1f\n", qtWindow);
    std::printf("  gst-launch first frame         %7.1f\n", gstFirst);
    std::printf("  sum of the references          %7.1f\n", references);
    for (const std::string& mark : marks)
        std::printf("  orlune \"%s\"%*s%7.1f\n", mark.c_str(), std::max(0, static_cast<int>(30 - mark.size() - 9)), "",
                    medianOf([&mark](const Sample& sample) { return sample.orluneMarks.at(mark); }));
    const double toReferences = firstFrame / references;
    const double toGst = firstFrame / gstFirst;
    const bool met = toReferences <= kTargetToReferences && toGst <= kTargetToGst;
    std::printf("\nfirst camera frame / (Qt window + gst-launch) = %.2f (target <= %.2f)%s\n", toReferences,
                kTargetToReferences, toReferences <= kTargetToReferences ? "" : "  ABOVE TARGET");
    std::printf("first camera frame / gst-launch first frame = %.2f (target <= %.2f)%s\n", toGst, kTargetToGst,
                toGst <= kTargetToGst ? "" : "  ABOVE TARGET");
    std::printf("first camera frame / Qt window first paint = %.2f\n", firstFrame / qtWindow);
    if (!baseline.empty()) {
        std::printf("\nbaseline %s\n", baseline.c_str());
        for (const std::string& mark : marks)
            std::printf("  baseline \"%s\"%*s%7.1f\n", mark.c_str(), std::max(0, static_cast<int>(30 - mark.size() - 11)), "",
                        medianOf([&mark](const Sample& sample) { return sample.baselineMarks.at(mark); }));
        std::printf("baseline first camera frame / references = %.2f\n",
                    medianOf([](const Sample& sample) { return sample.baseline; }) / references);
    }
    std::cout << "load after: " << loadAverage() << "\n";

    bus.end();
    xServer.end();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return met ? 0 : 1;
}
