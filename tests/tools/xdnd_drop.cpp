// xdnd-drop WINDOW PATH: drops the file at PATH on the X window WINDOW (a decimal
// id, as xdotool prints it), as a file manager does, through the XDND protocol
// (version 5): enter, position, the target's status, drop, the file's URI handed
// over as the selection's text/uri-list, and the target's finish. For the
// end-to-end tests; status 0 once the target has taken the drop, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Connection, windows and atoms shared by main and sendMessage. main fills them in before the
// first message goes out, and nextEvent reads from the same connection.
Display* display;
Window source, target;
Atom aware, selection, enter, position, status, drop, finished, actionCopy, uriList;

// Sends one XDND client message to the target. The first data word is the source window, which
// tells the target where its status and finish go; a to d fill the other four words, whose meaning
// depends on the message type.
void sendMessage(Atom type, long a, long b, long c, long d)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(source);
    event.xclient.data.l[1] = a;
    event.xclient.data.l[2] = b;
    event.xclient.data.l[3] = c;
    event.xclient.data.l[4] = d;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// The next event within the time left, false when there is none.
bool nextEvent(XEvent& event, std::chrono::steady_clock::time_point deadline)
{
    // Events Xlib has already read no longer make the socket readable, so the queue is checked
    // before each poll. The deadline is absolute: unrelated traffic can wake the poll but does not
    // lengthen the wait.
    while (!XPending(display)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}

// The file's URI, its bytes outside the unreserved set written as %XX.
std::string uriOf(const char* path)
{
    std::string uri = "file://";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        if (std::isalnum(*p) || std::strchr("/-._~", *p)) {
            uri += static_cast<char>(*p);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", *p);
            uri += escaped;
        }
    }
    // Lines of text/uri-list end in CR LF, even a single one.
    return uri + "\r\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: xdnd-drop WINDOW PATH\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xdnd-drop: no display\n");
        return 1;
    }
    target = static_cast<Window>(std::strtoul(argv[1], nullptr, 10));
    const std::string uri = uriOf(argv[2]);
    aware = XInternAtom(display, "XdndAware", False);
    selection = XInternAtom(display, "XdndSelection", False);
    enter = XInternAtom(display, "XdndEnter", False);
    position = XInternAtom(display, "XdndPosition", False);
    status = XInternAtom(display, "XdndStatus", False);
    drop = XInternAtom(display, "XdndDrop", False);
    finished = XInternAtom(display, "XdndFinished", False);
    actionCopy = XInternAtom(display, "XdndActionCopy", False);
    uriList = XInternAtom(display, "text/uri-list", False);

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* version = nullptr;
    // A window without the property still yields Success, with a count of 0, so both are tested.
    if (XGetWindowProperty(display, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &version) != Success ||
        count == 0) {
        std::fprintf(stderr, "xdnd-drop: window %lu takes no drops\n", target);
        return 1;
    }
    XFree(version);

    // Never mapped: it exists to own the selection and to receive the target's replies.
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    // Ownership comes before the enter message, since a target may ask for the data as soon as the
    // drag is announced.
    XSetSelectionOwner(display, selection, source, CurrentTime);
    int x = 0, y = 0;
    Window child;
    // XDND positions are in root coordinates, so the point (20, 20) inside the target is
    // translated first.
    XTranslateCoordinates(display, target, DefaultRootWindow(display), 20, 20, &x, &y, &child);
    // The top byte carries version 5. Bit 0 stays clear, meaning the types offered are in the
    // message itself: one here, then two empty slots.
    sendMessage(enter, 5L << 24, static_cast<long>(uriList), 0, 0);
    // x sits in the high 16 bits and y in the low: (300, 200) is sent as 0x012C00C8.
    sendMessage(position, 0, (static_cast<long>(x) << 16) | y, CurrentTime, static_cast<long>(actionCopy));

    // One limit of ten seconds covers the whole exchange, not each step.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool accepted = false, dropped = false;
    XEvent event;
    while (nextEvent(event, deadline)) {
        // A target may send several statuses; the dropped flag keeps the drop from being sent
        // twice.
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            // Bit 0 of this word says whether the target would take the drop.
            accepted = event.xclient.data.l[1] & 1;
            if (!accepted) break;
            sendMessage(drop, 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply = {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // None tells the requestor that the conversion failed; it stands unless the URI list
            // is stored below.
            reply.xselection.property = None;
            if (request.target == uriList && request.property != None) {
                // The data must be on the requestor's window before the notify announces it.
                // Format 8 makes the length a count of bytes.
                XChangeProperty(display, request.requestor, request.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            // The connection stays open until here because closing it destroys the source window
            // and gives up the selection, and the target could no longer fetch the URI.
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fprintf(stderr, "xdnd-drop: the window %s\n", accepted ? "never finished the drop" : "refused the drop");
    XCloseDisplay(display);
    return 1;
}
