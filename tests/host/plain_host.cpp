// A host program written without Qt, as host business applications are: it loads libarap with
// dlopen, finds the entry points with dlsym, lays out its texts by hand, passes its own X window
// when there is a display, and calls each of the six exports. Then it returns from main, so the
// process ends through its normal exit handlers with whatever the library left behind.
//
//   plain_host LIBRARY SERVER once|reload [UNREACHABLE]
//
//   once    the library is loaded once, every export is called, and the library stays loaded
//           until the process exits;
//   reload  the library is loaded before and unloaded after every call.
//
// With UNREACHABLE (an address nobody listens on), a first call of openysd goes there: the call
// must raise, show no window and release every text, and the calls after it must work.
//
// Windows are closed through the library's test export arap_test_runUnattended, which reports
// each dialog (object name, native window) once it is on the screen. Prints one line per event
// and exits 0 only when every call showed its voucher window, every text was held by the library
// during the call and back to one reference after it, and (with a display) every voucher window
// was transient for the host's window.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#if defined(ARAP_PLAINHOST_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

// The entry points' signature, written out as a host written in another language declares it.
typedef void (*EntryPoint)(std::int32_t, const char*, const char*, const char*, const char*, const char*, const char*,
                           const char*, const char*, const char*, const char*, const char*, const char*, std::int32_t,
                           std::int32_t, std::int32_t, std::int32_t, const char*, const char*, const char*, const char*,
                           std::int32_t, const char*);
typedef int (*DialogShown)(void* context, const char* objectName, unsigned long long nativeWindow);
typedef void (*MessageShown)(void* context, const char* caption, const char* text);
typedef void (*RunUnattended)(DialogShown, MessageShown, void*);

// A host text: [reference count][length][bytes][0], all counts 32-bit little-endian; the host
// passes the address of the first byte.
char* newText(const std::string& bytes) {
    char* block = static_cast<char*>(std::malloc(8 + bytes.size() + 1));
    const std::int32_t head[2] = {1, std::int32_t(bytes.size())};
    std::memcpy(block, head, 8);
    std::memcpy(block + 8, bytes.data(), bytes.size());
    block[8 + bytes.size()] = 0;
    return block + 8;
}
std::int32_t refCount(const char* p) {
    std::int32_t n;
    std::memcpy(&n, p - 8, 4);
    return n;
}
void freeText(char* p) { std::free(p - 8); }

struct Export {
    const char* name;
    const char* window;  // the object name of its voucher window
};
const Export kExports[] = {{"openysd", "frm_ysd_jb"}, {"openskd", "frm_skd_jb"}, {"openyfd", "frm_yfd_jb"},
                           {"openfkd", "frm_fkd_jb"}, {"opencon", "frm_consign"}, {"openlqd", "frm_lqd"}};

// What one call saw, filled in by the callbacks.
struct Call {
    const Export* expected = nullptr;
    std::vector<char*> texts;
    int shown = 0;
    bool textsHeld = false;
    bool transientForHost = false;
    unsigned long transientFor = 0;
    unsigned long hostWindow = 0;
#if defined(ARAP_PLAINHOST_X11)
    Display* display = nullptr;
#endif
};

int onDialog(void* context, const char* objectName, unsigned long long nativeWindow) {
    Call& c = *static_cast<Call*>(context);
    std::printf("dialog %s window 0x%llx\n", objectName, nativeWindow);
    if (std::strcmp(objectName, c.expected->window) != 0) return 0;
    ++c.shown;
    c.textsHeld = true;
    for (char* p : c.texts) c.textsHeld = c.textsHeld && refCount(p) == 2;  // ours and the library's
#if defined(ARAP_PLAINHOST_X11)
    if (c.display) {
        Window owner = 0;
        if (XGetTransientForHint(c.display, Window(nativeWindow), &owner)) c.transientFor = owner;
        c.transientForHost = c.transientFor == c.hostWindow;
    }
#endif
    return 1;
}

void onMessage(void*, const char* caption, const char* text) { std::printf("message %s: %s\n", caption, text); }

struct Host {
    std::string library, server;
    unsigned long window = 0;
#if defined(ARAP_PLAINHOST_X11)
    Display* display = nullptr;
#endif
    int failures = 0;

    void fail(const char* exportName, const char* what) {
        std::printf("FAIL %s: %s\n", exportName, what);
        ++failures;
    }

    void* load() {
        void* lib = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::printf("FAIL dlopen: %s\n", dlerror());
            ++failures;
            return nullptr;
        }
        return lib;
    }

    void callOne(void* lib, const Export& e, Call& c, const std::string& address, bool unreachable = false) {
        auto run = reinterpret_cast<RunUnattended>(dlsym(lib, "arap_test_runUnattended"));
        auto fn = reinterpret_cast<EntryPoint>(dlsym(lib, e.name));
        if (!run || !fn) return fail(e.name, "export not found");
        run(&onDialog, &onMessage, &c);

        c.expected = &e;
        c.hostWindow = window;
#if defined(ARAP_PLAINHOST_X11)
        c.display = display;
#endif
        auto text = [&c](const std::string& bytes) {
            c.texts.push_back(newText(bytes));
            return c.texts.back();
        };
        const std::string userName = "\xd1\xdd\xca\xbe\xd3\xc3\xbb\xa7";  // 演示用户 in GBK
        bool raised = false;
        try {
            fn(std::int32_t(window), text(address), text("0001"), text("01"), nullptr, text(" demo "), text(userName),
               text("PC-01"), nullptr, text("P1"), nullptr, text("0000"), text("WQMH"), 0x00F0E0D0, 0, 1, 0,
               text("ARAP"), nullptr, nullptr, text("F-101"), 0, text("help/arap.chm"));
        } catch (const std::exception& ex) {
            raised = true;
            if (unreachable) std::printf("%s raised: %s\n", e.name, ex.what());
            else fail(e.name, ex.what());
        } catch (...) {
            raised = true;
            fail(e.name, "an exception of unknown type escaped the call");
        }
        run(nullptr, nullptr, nullptr);
        if (unreachable) {
            bool back = true;
            for (char* p : c.texts) back = back && refCount(p) == 1;
            std::printf("%s unreachable raised=%d shown=%d refs-back-to-1=%d\n", e.name, int(raised), c.shown, int(back));
            if (!raised) fail(e.name, "a call to an unreachable server did not raise");
            if (c.shown) fail(e.name, "a window was shown although the server cannot be reached");
            if (!back) fail(e.name, "a reference count is not back to 1 after the failed call");
            for (char* p : c.texts) freeText(p);
            c.texts.clear();
            return;
        }

        bool back = true;
        for (char* p : c.texts) back = back && refCount(p) == 1;
        std::printf("%s shown=%d held=%d refs-back-to-1=%d", e.name, c.shown, int(c.textsHeld), int(back));
        if (window) std::printf(" transient-for=0x%lx host=0x%lx", c.transientFor, window);
        std::printf("\n");
        if (c.shown != 1) fail(e.name, "the voucher window was not shown once");
        if (!c.textsHeld) fail(e.name, "the library did not hold a reference on every text during the call");
        if (!back) fail(e.name, "a reference count is not back to 1 after the call");
        if (window && !c.transientForHost) fail(e.name, "the voucher window is not transient for the host's window");
        for (char* p : c.texts) freeText(p);
        c.texts.clear();
    }

    void openWindow() {
#if defined(ARAP_PLAINHOST_X11)
        if (!std::getenv("DISPLAY") || !(display = XOpenDisplay(nullptr))) {
            std::printf("no display: the host has no window\n");
            return;
        }
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 640, 480, 0,
                                     BlackPixel(display, screen), WhitePixel(display, screen));
        XStoreName(display, Window(window), "plain host");
        XMapWindow(display, Window(window));
        XSync(display, False);
        std::printf("host window 0x%lx\n", window);
#else
        std::printf("built without X11: the host has no window\n");
#endif
    }

    void closeWindow() {
#if defined(ARAP_PLAINHOST_X11)
        if (!display) return;
        XDestroyWindow(display, Window(window));
        XCloseDisplay(display);
        display = nullptr;
        window = 0;
#endif
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5 || (std::strcmp(argv[3], "once") != 0 && std::strcmp(argv[3], "reload") != 0)) {
        std::fprintf(stderr, "usage: plain_host LIBRARY SERVER once|reload [UNREACHABLE]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Host host;
    host.library = argv[1];
    host.server = argv[2];
    const bool reload = std::strcmp(argv[3], "reload") == 0;
    host.openWindow();

    void* lib = reload ? nullptr : host.load();
    if (argc == 5) {
        if (reload) lib = host.load();
        if (lib) {
            Call c;
            host.callOne(lib, kExports[0], c, argv[4], true);
        }
        if (reload && lib) {
            dlclose(lib);
            lib = nullptr;
        }
    }
    for (const Export& e : kExports) {
        if (reload && !(lib = host.load())) break;
        if (!lib) break;
        Call c;
        host.callOne(lib, e, c, host.server);
        if (reload) {
            if (dlclose(lib) != 0) host.fail(e.name, dlerror());
            lib = nullptr;
            if (void* still = dlopen(host.library.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                std::printf("%s: the library stays mapped after dlclose\n", e.name);
                dlclose(still);
            }
            if (void* qt = dlopen("libQt6Core.so.6", RTLD_NOW | RTLD_NOLOAD)) {
                std::printf("%s: Qt stays mapped after dlclose\n", e.name);
                dlclose(qt);
            }
        }
    }

    host.closeWindow();
    std::printf(host.failures ? "%d failures\n" : "done\n", host.failures);
    return host.failures ? 1 : 0;  // the library, if loaded, goes with the process's exit handlers
}
