// launchwait: starts a program and reports how long it took, from exec until
// its main window was viewable, and its resident memory once it has settled.
//
//   launchwait TITLE SETTLE_MS -- PROGRAM [ARGS...]
//
// The program's window is recognised by its _NET_WM_PID and its _NET_WM_NAME
// (TITLE, UTF-8). Nothing is polled on a timer while the program starts: the
// launcher follows the creation, reparenting and mapping of top-level windows
// as X events and checks the candidates after each batch, so that the cost
// of watching is the same small amount for every program measured.
// After the window is viewable, the program is settled once its CPU time has
// not moved for SETTLE_MS; then VmRSS is read and the program is killed.
//
// Prints one line: "startup_ms=<ms> rss_kib=<KiB> rss_anon_kib=<KiB>".
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

struct Atoms {
    xcb_atom_t pid, name, utf8;
};

// The first of `windows` that belongs to `pid`, is titled `title` and is
// viewable, or XCB_WINDOW_NONE. Every request goes out before any reply is
// read, so the check costs one round trip however many windows there are.
xcb_window_t theViewableWindow(xcb_connection_t *c, const Atoms &atoms, const std::set<xcb_window_t> &windows,
                               pid_t pid, const std::string &title)
{
    struct Cookies {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attr;
        xcb_get_property_cookie_t pid, name;
    };
    std::vector<Cookies> cookies;
    for (xcb_window_t window : windows)
        cookies.push_back({window, xcb_get_window_attributes(c, window),
                           xcb_get_property(c, 0, window, atoms.pid, XCB_ATOM_CARDINAL, 0, 1),
                           xcb_get_property(c, 0, window, atoms.name, atoms.utf8, 0, 1024)});
    xcb_window_t found = XCB_WINDOW_NONE;
    for (const Cookies &cookie : cookies) {
        xcb_get_window_attributes_reply_t *attr = xcb_get_window_attributes_reply(c, cookie.attr, nullptr);
        xcb_get_property_reply_t *pidReply = xcb_get_property_reply(c, cookie.pid, nullptr);
        xcb_get_property_reply_t *nameReply = xcb_get_property_reply(c, cookie.name, nullptr);
        const bool match = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE && pidReply && nameReply
            && xcb_get_property_value_length(pidReply) == 4
            && *static_cast<uint32_t *>(xcb_get_property_value(pidReply)) == uint32_t(pid)
            && std::string(static_cast<const char *>(xcb_get_property_value(nameReply)),
                           size_t(xcb_get_property_value_length(nameReply)))
                == title;
        if (match && found == XCB_WINDOW_NONE)
            found = cookie.window;
        free(attr);
        free(pidReply);
        free(nameReply);
    }
    return found;
}

// User plus system CPU time of `pid`, in clock ticks; -1 once it is gone.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content))
        return -1;
    // The fields after the command name, which may itself hold spaces.
    const size_t close = content.rfind(')');
    if (close == std::string::npos)
        return -1;
    const char *p = content.c_str() + close + 2;
    long long utime = 0, stime = 0;
    // Fields 3..13 are skipped; 14 and 15 are utime and stime.
    for (int field = 3; field < 14; ++field) {
        p = strchr(p, ' ');
        if (!p)
            return -1;
        ++p;
    }
    if (sscanf(p, "%lld %lld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

long long statusKib(pid_t pid, const char *key)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t keyLength = strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
            return atoll(line.c_str() + keyLength + 1);
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5 || strcmp(argv[3], "--") != 0) {
        fprintf(stderr, "usage: launchwait TITLE SETTLE_MS -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    const int settleMs = atoi(argv[2]);
    char **command = argv + 4;

    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "launchwait: cannot connect to the X server\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const Atoms atoms{atom(c, "_NET_WM_PID"), atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING")};

    // New top-level windows are reported on the root; each one is then
    // watched for its own mapping, reparenting and property changes.
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    // A round trip, so that the selection is in force before the program starts.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    pid_t pid;
    const double start = nowMs();
    if (posix_spawnp(&pid, command[0], nullptr, nullptr, command, environ) != 0) {
        fprintf(stderr, "launchwait: cannot start %s: %s\n", command[0], strerror(errno));
        return 2;
    }

    std::set<xcb_window_t> candidates;
    double viewableAt = -1;
    const double deadline = start + 30000;
    const int fd = xcb_get_file_descriptor(c);
    while (viewableAt < 0) {
        bool anyEvent = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            anyEvent = true;
            if ((event->response_type & 0x7F) == XCB_CREATE_NOTIFY) {
                const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, created->window, XCB_CW_EVENT_MASK, &mask);
                candidates.insert(created->window);
            } else if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
                candidates.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
            }
            free(event);
        }
        if (xcb_connection_has_error(c)) {
            fprintf(stderr, "launchwait: lost the X server\n");
            kill(pid, SIGKILL);
            return 2;
        }
        // The first check of a window comes after its events were selected,
        // so a window that became viewable before that is still seen.
        if (anyEvent) {
            if (theViewableWindow(c, atoms, candidates, pid, title) != XCB_WINDOW_NONE)
                viewableAt = nowMs();
            continue;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "launchwait: %s ended before its window appeared\n", command[0]);
            return 3;
        }
        if (nowMs() > deadline) {
            fprintf(stderr, "launchwait: no viewable window titled \"%s\" within 30 s\n", title.c_str());
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return 3;
        }
        pollfd waitFor{fd, POLLIN, 0};
        poll(&waitFor, 1, 100);
    }

    // Settled: no CPU time used for settleMs on end, within ten seconds.
    const int step = 20;
    long long last = cpuTicks(pid);
    int still = 0;
    for (double until = nowMs() + 10000; still * step < settleMs && nowMs() < until;) {
        usleep(step * 1000);
        const long long ticks = cpuTicks(pid);
        still = ticks == last ? still + 1 : 0;
        last = ticks;
    }
    const long long rss = statusKib(pid, "VmRSS");
    const long long anon = statusKib(pid, "RssAnon");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    printf("startup_ms=%.3f rss_kib=%lld rss_anon_kib=%lld\n", viewableAt - start, rss, anon);
    return 0;
}
