// frame_wm: the smallest reparenting window manager the tests need on a virtual
// X server, so that top-level windows get a frame as on a desktop: a title bar
// kTitle pixels high and kBorder-pixel edges. A window is framed when it asks
// to be mapped; its frame goes where ICCCM's gravity says: with NorthWest
// gravity the frame's corner at the position the client asked for, with Static
// gravity the client stays where it asked and the frame around it (its title
// bar above that). It prints "ready" on standard output once it manages the
// screen, then "frame <client window> <x> <y> <width> <height>" (decimal: the
// frame's corner on the screen and its outer size) each time it places a frame,
// and runs until the X server goes.
//
// Usage: frame_wm (the display from DISPLAY)

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <map>

namespace {

constexpr int kTitle = 24;
constexpr int kBorder = 4;

bool otherManager = false;

int OnError(Display*, XErrorEvent* error) {
  if (error->request_code == 2 /* X_ChangeWindowAttributes */ && error->error_code == BadAccess) otherManager = true;
  return 0;  // windows that went meanwhile are no fault
}

struct TFramed {
  Window frame = 0;
};

class TFrameManager {
public:
  explicit TFrameManager(Display* display) : d_(display), root_(DefaultRootWindow(display)) {}

  bool Start() {
    XSetErrorHandler(OnError);
    XSelectInput(d_, root_, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d_, False);
    return !otherManager;
  }

  void Run() {
    for (;;) {
      XEvent e;
      XNextEvent(d_, &e);
      switch (e.type) {
        case MapRequest: Map(e.xmaprequest.window); break;
        case ConfigureRequest: Configure(e.xconfigurerequest); break;
        case UnmapNotify: Unmapped(e.xunmap); break;
        case DestroyNotify: Destroyed(e.xdestroywindow.window); break;
        default: break;
      }
    }
  }

private:
  // Where the frame of a client that asks for (x, y) goes.
  void FrameCorner(Window client, int x, int y, int& fx, int& fy) const {
    XSizeHints hints{};
    long supplied = 0;
    const bool staticGravity = XGetWMNormalHints(d_, client, &hints, &supplied) && (hints.flags & PWinGravity) &&
                               hints.win_gravity == StaticGravity;
    fx = staticGravity ? x - kBorder : x;
    fy = staticGravity ? y - kTitle : y;
  }

  // The client hears where it is on the screen (ICCCM 4.1.5); the test hears
  // where its frame went.
  void TellPosition(Window client, const TFramed& framed) {
    XWindowAttributes frame{}, inside{};
    if (!XGetWindowAttributes(d_, framed.frame, &frame) || !XGetWindowAttributes(d_, client, &inside)) return;
    std::printf("frame %lu %d %d %d %d\n", static_cast<unsigned long>(client), frame.x, frame.y, frame.width,
                frame.height);
    std::fflush(stdout);
    XEvent notice{};
    notice.xconfigure.type = ConfigureNotify;
    notice.xconfigure.event = client;
    notice.xconfigure.window = client;
    notice.xconfigure.x = frame.x + kBorder;
    notice.xconfigure.y = frame.y + kTitle;
    notice.xconfigure.width = inside.width;
    notice.xconfigure.height = inside.height;
    notice.xconfigure.border_width = 0;
    notice.xconfigure.above = None;
    notice.xconfigure.override_redirect = False;
    XSendEvent(d_, client, False, StructureNotifyMask, &notice);
  }

  void Map(Window client) {
    auto it = framed_.find(client);
    if (it == framed_.end()) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(d_, client, &a)) return;
      if (a.override_redirect) {
        XMapWindow(d_, client);
        return;
      }
      int fx = 0, fy = 0;
      FrameCorner(client, a.x, a.y, fx, fy);
      TFramed framed;
      framed.frame = XCreateSimpleWindow(d_, root_, fx, fy, static_cast<unsigned>(a.width + 2 * kBorder),
                                         static_cast<unsigned>(a.height + kTitle + kBorder), 0, 0, 0x3060A0);
      XSelectInput(d_, framed.frame, SubstructureRedirectMask | SubstructureNotifyMask);
      XAddToSaveSet(d_, client);
      XReparentWindow(d_, client, framed.frame, kBorder, kTitle);
      it = framed_.emplace(client, framed).first;
    }
    XMapWindow(d_, client);
    XMapRaised(d_, it->second.frame);
    XSync(d_, False);
    TellPosition(client, it->second);
  }

  void Configure(const XConfigureRequestEvent& r) {
    auto it = framed_.find(r.window);
    if (it == framed_.end()) {
      XWindowChanges c{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
      XConfigureWindow(d_, r.window, static_cast<unsigned>(r.value_mask), &c);
      return;
    }
    XWindowAttributes inside{}, frame{};
    XGetWindowAttributes(d_, r.window, &inside);
    XGetWindowAttributes(d_, it->second.frame, &frame);
    const int width = (r.value_mask & CWWidth) ? r.width : inside.width;
    const int height = (r.value_mask & CWHeight) ? r.height : inside.height;
    int fx = frame.x, fy = frame.y;
    if (r.value_mask & (CWX | CWY))
      FrameCorner(r.window, (r.value_mask & CWX) ? r.x : frame.x + kBorder, (r.value_mask & CWY) ? r.y : frame.y + kTitle,
                  fx, fy);
    XMoveResizeWindow(d_, it->second.frame, fx, fy, static_cast<unsigned>(width + 2 * kBorder),
                      static_cast<unsigned>(height + kTitle + kBorder));
    XMoveResizeWindow(d_, r.window, kBorder, kTitle, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(d_, False);
    TellPosition(r.window, it->second);
  }

  void Unmapped(const XUnmapEvent& e) {
    auto it = framed_.find(e.window);
    if (it != framed_.end() && e.event == it->second.frame) XUnmapWindow(d_, it->second.frame);
  }

  void Destroyed(Window client) {
    auto it = framed_.find(client);
    if (it == framed_.end()) return;
    XDestroyWindow(d_, it->second.frame);
    framed_.erase(it);
  }

  Display* d_;
  Window root_;
  std::map<Window, TFramed> framed_;
};

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "frame_wm: cannot open the display\n");
    return 1;
  }
  TFrameManager manager(display);
  if (!manager.Start()) {
    std::fprintf(stderr, "frame_wm: another window manager runs\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  manager.Run();
}
