// Drops a file on an X window the way a file manager does, over the XDND protocol (version 3..5):
// Enter, Position, then Drop once the window accepts, and the file's URI as text/uri-list when the
// window asks for the selection.
//
//   velmora_xdnd_drop <window id> <root x> <root y> <absolute path | text/uri-list>
//
// An absolute path is sent as its file:// URI; anything else is sent as the text/uri-list itself,
// byte for byte, so that a test can send the list's other forms (comments, file:/ and
// file://localhost/ URIs, broken escapes).
//
// Exits with 0 once the window has said Finished after accepting the drop, 1 if it refused it or
// did not answer within ten seconds, 2 on wrong arguments or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace
{
struct Atoms
{
    explicit Atoms (Display* display)
    {
        auto atom = [display] (const char* name) { return XInternAtom (display, name, False); };
        aware = atom ("XdndAware");
        enter = atom ("XdndEnter");
        position = atom ("XdndPosition");
        status = atom ("XdndStatus");
        drop = atom ("XdndDrop");
        finished = atom ("XdndFinished");
        selection = atom ("XdndSelection");
        actionCopy = atom ("XdndActionCopy");
        uriList = atom ("text/uri-list");
    }

    Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList;
};

// file:// and the path, every byte outside the unreserved set percent-encoded.
std::string fileUri (const std::string& path)
{
    std::string uri = "file://";

    for (const unsigned char c : path)
    {
        if (std::isalnum (c) || std::strchr ("/-._~", c) != nullptr)
        {
            uri += (char) c;
        }
        else
        {
            char escaped[4];
            std::snprintf (escaped, sizeof (escaped), "%%%02X", c);
            uri += escaped;
        }
    }

    return uri + "\r\n";
}

void sendClientMessage (Display* display, Window target, Atom type, const long (&data)[5])
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;

    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];

    XSendEvent (display, target, False, NoEventMask, &event);
    XFlush (display);
}

// The version the target speaks, or -1 if it takes no drops.
long targetVersion (Display* display, Window target, const Atoms& atoms)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long version = -1;

    if (XGetWindowProperty (display, target, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count,
                            &remaining, &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        version = *reinterpret_cast<long*> (data);

    if (data != nullptr)
        XFree (data);

    return version;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5 || argv[4][0] == 0)
    {
        std::fprintf (stderr,
                      "usage: velmora_xdnd_drop <window id> <root x> <root y> <absolute path | uri list>\n");
        return 2;
    }

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "velmora_xdnd_drop: no X display\n");
        return 2;
    }

    const Atoms atoms (display);
    const auto target = (Window) std::strtoul (argv[1], nullptr, 0);
    const long x = std::atol (argv[2]), y = std::atol (argv[3]);
    const std::string uri = argv[4][0] == '/' ? fileUri (argv[4]) : std::string (argv[4]);

    const long version = std::min (targetVersion (display, target, atoms), 5L);

    if (version < 3)
    {
        std::printf ("velmora_xdnd_drop: window %s takes no drops\n", argv[1]);
        return 1;
    }

    const Window source = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, atoms.selection, source, CurrentTime);

    sendClientMessage (display, target, atoms.enter,
                       { (long) source, version << 24, (long) atoms.uriList, None, None });
    sendClientMessage (display, target, atoms.position,
                       { (long) source, 0, (x << 16) | y, CurrentTime, (long) atoms.actionCopy });

    bool accepted = false, dropped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (XPending (display) == 0)
        {
            struct timespec pause
            {
                0, 10'000'000
            };
            nanosleep (&pause, nullptr);
            continue;
        }

        XEvent event;
        XNextEvent (display, &event);

        if (event.type == ClientMessage && event.xclient.message_type == atoms.status && ! dropped)
        {
            accepted = (event.xclient.data.l[1] & 1) != 0;

            if (! accepted)
                break;

            sendClientMessage (display, target, atoms.drop, { (long) source, 0, CurrentTime, 0, 0 });
            dropped = true;
        }
        else if (event.type == SelectionRequest)
        {
            const auto& request = event.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;

            if (request.target == atoms.uriList && request.property != None)
            {
                XChangeProperty (display, request.requestor, request.property, atoms.uriList, 8,
                                 PropModeReplace, reinterpret_cast<const unsigned char*> (uri.data()),
                                 (int) uri.size());
                reply.xselection.property = request.property;
            }

            XSendEvent (display, request.requestor, False, NoEventMask, &reply);
            XFlush (display);
        }
        else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished)
        {
            XCloseDisplay (display);
            return dropped ? 0 : 1;
        }
    }

    std::printf ("velmora_xdnd_drop: the window %s\n",
                 accepted ? "never finished the drop" : "refused the drop");
    XCloseDisplay (display);
    return 1;
}
