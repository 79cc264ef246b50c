// clipflood: a foreign client that changes the CLIPBOARD selection as fast as
// asked, for the flood test. Change number N (counting from 0) offers, in turn:
//   N % 3 == 0  text: UTF8_STRING and text/plain;charset=utf-8, "flood text N"
//   N % 3 == 1  image/bmp: a 16 x 8 picture of one colour whose 24 bits are N
//   N % 3 == 2  text/rtf: "{\rtf1\ansi flood rich N\par}"
// A request is answered from the content current when it arrives; a target of
// an earlier content is refused, as a real owner that moved on would.
//
// clipflood [--rate PER_SECOND] [--seconds S] [--hold S]
//
// Prints "ready", then after the last change "last N changes C", and keeps
// serving the last content for --hold seconds (default 5) so that a reader
// can catch up. Exits 0; 2 on bad usage or when the selection cannot be taken.

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int rate = 1000;
    int seconds = 60;
    int hold = 5;
};

int usage(const char* why) {
    std::fprintf(stderr,
                 "clipflood: %s\nusage: clipflood [--rate PER_SECOND] [--seconds S] [--hold S]\n",
                 why);
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (a == "--rate" && v > 0)
            o.rate = v;
        else if (a == "--seconds" && v > 0)
            o.seconds = v;
        else if (a == "--hold" && v >= 0)
            o.hold = v;
        else
            return false;
    }
    return argc % 2 == 1;
}

void put16(std::string& s, unsigned v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
void put32(std::string& s, unsigned v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A bottom-up 24-bit BMP of one colour: blue, green, red = the low 24 bits of n.
std::string bitmap(unsigned n) {
    const unsigned w = 16, h = 8, row = w * 3, size = row * h;
    std::string s = "BM";
    put32(s, 14 + 40 + size);
    put32(s, 0);
    put32(s, 14 + 40);
    put32(s, 40);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, 24);
    put32(s, 0);
    put32(s, size);
    put32(s, 2835);
    put32(s, 2835);
    put32(s, 0);
    put32(s, 0);
    for (unsigned i = 0; i < w * h; ++i) {
        s += char(n & 0xff);
        s += char((n >> 8) & 0xff);
        s += char((n >> 16) & 0xff);
    }
    return s;
}

class Flood {
public:
    explicit Flood(xcb_connection_t* c) : m_c(c) {}

    bool start() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = intern("CLIPBOARD");
        m_targets = intern("TARGETS");
        m_utf8 = intern("UTF8_STRING");
        m_textPlain = intern("text/plain;charset=utf-8");
        m_bmp = intern("image/bmp");
        m_rtf = intern("text/rtf");
        return change(0);
    }

    // Makes content n current and takes the selection anew; false when the
    // server refused the ownership.
    bool change(unsigned n) {
        m_n = n;
        switch (n % 3) {
        case 0:
            m_bytes = "flood text " + std::to_string(n);
            break;
        case 1:
            m_bytes = bitmap(n);
            break;
        default:
            m_bytes = "{\\rtf1\\ansi flood rich " + std::to_string(n) + "\\par}";
            break;
        }
        // The server stamps the ownership with its own current time.
        xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        return !xcb_connection_has_error(m_c);
    }

    void handle(xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST)
            answer(reinterpret_cast<xcb_selection_request_event_t*>(e));
    }

private:
    xcb_atom_t intern(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    std::vector<xcb_atom_t> offered() const {
        switch (m_n % 3) {
        case 0:
            return {m_utf8, m_textPlain};
        case 1:
            return {m_bmp};
        default:
            return {m_rtf};
        }
    }

    void answer(const xcb_selection_request_event_t* req) {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.requestor = req->requestor;
        n.selection = req->selection;
        n.target = req->target;
        n.time = req->time;
        const xcb_atom_t prop = req->property != XCB_NONE ? req->property : req->target;
        n.property = XCB_NONE;
        const std::vector<xcb_atom_t> atoms = offered();
        if (req->selection == m_clipboard && req->target == m_targets) {
            std::vector<xcb_atom_t> list = atoms;
            list.push_back(m_targets);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, XCB_ATOM_ATOM, 32,
                                uint32_t(list.size()), list.data());
            n.property = prop;
        } else if (req->selection == m_clipboard) {
            for (const xcb_atom_t a : atoms)
                if (a == req->target) {
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, a, 8,
                                        uint32_t(m_bytes.size()), m_bytes.data());
                    n.property = prop;
                }
        }
        xcb_send_event(m_c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&n));
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE, m_targets = XCB_NONE, m_utf8 = XCB_NONE,
               m_textPlain = XCB_NONE, m_bmp = XCB_NONE, m_rtf = XCB_NONE;
    unsigned m_n = 0;
    std::string m_bytes;
};

// Serves requests until `until`; false when the connection broke.
bool serve(xcb_connection_t* c, Flood& flood, Clock::time_point until) {
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            flood.handle(e);
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            return false;
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now()).count();
        if (left <= 0)
            return true;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        // poll counts whole milliseconds; below one, just look again.
        ::poll(&p, 1, int(left / 1000));
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o))
        return usage("bad arguments");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return usage("cannot connect to the display");
    Flood flood(c);
    if (!flood.start()) {
        std::fprintf(stderr, "clipflood: cannot take the CLIPBOARD selection\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Changes go out on a fixed schedule; a late one does not shift those after it.
    const auto begin = Clock::now();
    const auto period = std::chrono::nanoseconds(1000000000LL / o.rate);
    const unsigned total = unsigned(o.rate) * unsigned(o.seconds);
    unsigned n = 0;
    for (unsigned next = 1; next < total; ++next) {
        if (!serve(c, flood, begin + period * next) || !flood.change(next))
            return 1;
        n = next;
    }
    std::printf("last %u changes %u\n", n, n + 1);
    std::fflush(stdout);
    serve(c, flood, Clock::now() + std::chrono::seconds(o.hold));
    xcb_disconnect(c);
    return 0;
}
