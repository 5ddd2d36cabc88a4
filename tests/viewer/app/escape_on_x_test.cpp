// The real ENOB program on a virtual X server, as a user has it: Escape
// pressed in its window during a run leaves it open and on the link (a
// click in the plot after it still reaches the producer), and the window's
// close button still ends it. Skipped where there is no Xvfb or Xlib.
#include "tests/viewer/link/producer_process.h"
#include "tests/viewer/link/wait_for.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if QM_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace qm::viewer {
namespace {

using namespace std::chrono_literals;

#if QM_HAVE_X11

// A virtual X server on a display number of its own choosing.
class VirtualDisplay {
public:
    VirtualDisplay() : server_({QM_XVFB, "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"})
    {
        if (!server_.WaitOutput("\n", 20s))
            return;
        const std::string& said = server_.output();
        const auto end = said.find('\n');
        if (end != std::string::npos && end > 0 && said.find_first_not_of("0123456789") == end)
            name_ = ":" + said.substr(0, end);
        if (!name_.empty())
            display_ = XOpenDisplay(name_.c_str());
        // A request on a window that has just gone fails; Xlib's default
        // answer would end the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~VirtualDisplay()
    {
        if (display_)
            XCloseDisplay(display_);
        // Ended as asked, it removes its lock file.
        server_.Signal(SIGTERM);
        server_.WaitExit(10s);
    }

    const std::string& name() const { return name_; }
    Display* display() const { return display_; }

    // The top-level window with this title once it is on the screen, or 0.
    Window FindWindow(const char* title) const
    {
        const Window w = Find(DefaultRootWindow(display_), title);
        XWindowAttributes a {};
        return w && XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable ? w : 0;
    }

    void SendKey(Window w, KeySym key) const
    {
        XSetInputFocus(display_, w, RevertToParent, CurrentTime);
        XKeyEvent e {};
        e.display = display_;
        e.window = w;
        e.root = DefaultRootWindow(display_);
        e.same_screen = True;
        e.keycode = XKeysymToKeycode(display_, key);
        for (const int type : {KeyPress, KeyRelease}) {
            e.type = type;
            XSendEvent(display_, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                reinterpret_cast<XEvent*>(&e));
        }
        XFlush(display_);
    }

    // A left click at (x, y) of the window, to the program that made it.
    void SendClick(Window w, int x, int y) const
    {
        XButtonEvent e {};
        e.display = display_;
        e.window = w;
        e.root = DefaultRootWindow(display_);
        e.same_screen = True;
        e.x = x;
        e.y = y;
        e.button = Button1;
        for (const int type : {ButtonPress, ButtonRelease}) {
            e.type = type;
            e.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent(display_, w, False, 0, reinterpret_cast<XEvent*>(&e));
        }
        XFlush(display_);
    }

    // What the window's close button sends.
    void SendClose(Window w) const
    {
        XClientMessageEvent e {};
        e.type = ClientMessage;
        e.window = w;
        e.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.format = 32;
        e.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, reinterpret_cast<XEvent*>(&e));
        XFlush(display_);
    }

private:
    Window Find(Window w, const char* title) const
    {
        char* name = nullptr;
        if (XFetchName(display_, w, &name) && name) {
            const bool hit = std::strcmp(name, title) == 0;
            XFree(name);
            if (hit)
                return w;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i)
            found = Find(children[i], title);
        if (children)
            XFree(children);
        return found;
    }

    test::ChildProcess server_;
    std::string name_;
    Display* display_ = nullptr;
};

TEST(EscapeOnX, EscapeLeavesEnobOpenInARunAndTheCloseButtonEndsIt)
{
    VirtualDisplay x;
    if (!x.display())
        GTEST_SKIP() << "no virtual X server";
    test::ProducerProcess producer(QM_ENOB_PRODUCER, {"--channels", "2", "--speed", "7", "--seconds", "1000"});
    ASSERT_TRUE(producer.WaitReady());
    // The X keyboard library hands strndup a name it did not end, which the
    // sanitizer's strict string checks would report as the program's fault.
    test::ChildProcess enob({QM_ENOB}, {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"},
        {"ENOB_LINK_PREFIX", producer.prefix()}, test::SanitizerOptionsWith("strict_string_checks=0")});
    // In the run, with its window up.
    ASSERT_TRUE(producer.WaitOutput("viewer: window handle")) << producer.output() << enob.output();
    Window window = 0;
    ASSERT_TRUE(test::WaitFor([&] { return (window = x.FindWindow("ENOB View")) != 0; })) << enob.output();

    x.SendKey(window, XK_Escape);
    // Events are taken in order: a click in the plot after the Escape reaches
    // the producer only from a window that is still open and linked.
    x.SendClick(window, 300, 150);
    ASSERT_TRUE(producer.WaitOutput("viewer: click", 20s)) << "Escape closed ENOB: " << enob.output();

    x.SendClose(window);
    const auto status = enob.WaitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << enob.output();
}

#else

TEST(EscapeOnX, EscapeLeavesEnobOpenInARunAndTheCloseButtonEndsIt)
{
    GTEST_SKIP() << "built without Xlib";
}

#endif

} // namespace
} // namespace qm::viewer
