// clipowner: a CLIPBOARD owner whose behaviour the X11 tests script from the
// command line, from well-behaved (formats in a given order, INCR for large data)
// to hostile (never answering, answering garbage).
//
// clipowner [--offer TARGET=@FILE | --offer TARGET=TEXT]... [--never-answer] [--garbage]
//           [--secret] [--exit-on-loss] [--timeout SEC]
//           [--class INSTANCE,CLASS | --leader-class INSTANCE,CLASS]
//
// --class puts the window class (WM_CLASS) on the owner window itself;
// --leader-class on a client leader window that the owner names in
// WM_CLIENT_LEADER, as toolkits do with their hidden selection windows.
//
// Prints "ready" once it owns the selection. Exits 0 on timeout or, with
// --exit-on-loss, when another client takes the selection; 2 on bad usage or
// when the selection cannot be taken.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Offer {
    std::string target;
    std::string bytes;
    xcb_atom_t atom = XCB_NONE;
};

struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    const std::string* bytes;
    size_t pos;
};

struct Options {
    std::vector<Offer> offers;
    bool neverAnswer = false;
    bool garbage = false;
    bool exitOnLoss = false;
    int timeoutSec = 30;
    std::string windowClass;
    bool onLeader = false;
};

int usage(const char* why) {
    std::fprintf(stderr,
                 "clipowner: %s\nusage: clipowner [--offer TARGET=@FILE | --offer TARGET=TEXT]... "
                 "[--never-answer] [--garbage] [--secret] [--exit-on-loss] [--timeout SEC] "
                 "[--class I,C | --leader-class I,C]\n",
                 why);
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--offer" && i + 1 < argc) {
            const std::string arg = argv[++i];
            const size_t eq = arg.find('=');
            if (eq == std::string::npos || eq == 0)
                return false;
            Offer offer{arg.substr(0, eq), arg.substr(eq + 1)};
            if (!offer.bytes.empty() && offer.bytes[0] == '@') {
                std::ifstream in(offer.bytes.substr(1), std::ios::binary);
                if (!in)
                    return false;
                offer.bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            o.offers.push_back(std::move(offer));
        } else if (a == "--never-answer") {
            o.neverAnswer = true;
        } else if (a == "--garbage") {
            o.garbage = true;
        } else if (a == "--secret") {
            o.offers.push_back({"x-kde-passwordManagerHint", "secret"});
        } else if (a == "--exit-on-loss") {
            o.exitOnLoss = true;
        } else if ((a == "--class" || a == "--leader-class") && i + 1 < argc) {
            o.windowClass = argv[++i];
            o.onLeader = a == "--leader-class";
            // Two names, each ended by a zero, as WM_CLASS holds them.
            std::replace(o.windowClass.begin(), o.windowClass.end(), ',', '\0');
            o.windowClass.push_back('\0');
        } else if (a == "--timeout" && i + 1 < argc) {
            o.timeoutSec = std::atoi(argv[++i]);
            if (o.timeoutSec <= 0)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

class Owner {
public:
    Owner(xcb_connection_t* c, Options& o) : m_c(c), m_o(o) {}

    bool start() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        if (!m_o.windowClass.empty()) {
            xcb_window_t named = m_window;
            if (m_o.onLeader) {
                named = xcb_generate_id(m_c);
                xcb_create_window(m_c, XCB_COPY_FROM_PARENT, named, screen->root, 0, 0, 1, 1, 0,
                                  XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window,
                                    intern("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32, 1, &named);
            }
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, named, XCB_ATOM_WM_CLASS,
                                XCB_ATOM_STRING, 8, uint32_t(m_o.windowClass.size()),
                                m_o.windowClass.data());
        }
        m_clipboard = intern("CLIPBOARD");
        m_targets = intern("TARGETS");
        m_timestamp = intern("TIMESTAMP");
        m_incr = intern("INCR");
        for (Offer& offer : m_o.offers)
            offer.atom = intern(offer.target);
        const uint32_t maxRequest = xcb_get_maximum_request_length(m_c) * 4 - 64;
        m_chunk = std::min<uint32_t>(256 * 1024, maxRequest);

        // Ownership needs a real server time; an empty append to our own property
        // hands one back.
        const xcb_atom_t stamp = intern("CLIPOWNER_TIME");
        xcb_change_property(m_c, XCB_PROP_MODE_APPEND, m_window, stamp, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(m_c);
        while (xcb_generic_event_t* e = xcb_wait_for_event(m_c)) {
            const bool found = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (found)
                m_time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
            std::free(e);
            if (found)
                break;
        }
        xcb_set_selection_owner(m_c, m_window, m_clipboard, m_time);
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr);
        const bool owned = r && r->owner == m_window;
        std::free(r);
        return owned;
    }

    // Returns false when the program should end.
    bool handle(xcb_generic_event_t* e) {
        switch (e->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(reinterpret_cast<xcb_selection_request_event_t*>(e));
            break;
        case XCB_SELECTION_CLEAR:
            if (m_o.exitOnLoss)
                return false;
            break;
        case XCB_PROPERTY_NOTIFY:
            progress(reinterpret_cast<xcb_property_notify_event_t*>(e));
            break;
        default: // errors, e.g. a requestor that went away mid-transfer
            break;
        }
        return true;
    }

private:
    xcb_atom_t intern(const std::string& name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.c_str()), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        return a;
    }

    void answer(const xcb_selection_request_event_t* req) {
        if (m_o.neverAnswer)
            return;
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.requestor = req->requestor;
        n.selection = req->selection;
        n.target = req->target;
        n.time = req->time;
        const xcb_atom_t prop = req->property != XCB_NONE ? req->property : req->target;
        n.property = m_o.garbage ? answerGarbage(req, prop) : answerProperly(req, prop);
        xcb_send_event(m_c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&n));
        xcb_flush(m_c);
    }

    xcb_atom_t answerProperly(const xcb_selection_request_event_t* req, xcb_atom_t prop) {
        if (req->selection != m_clipboard)
            return XCB_NONE;
        if (req->target == m_targets) {
            std::vector<xcb_atom_t> atoms;
            for (const Offer& offer : m_o.offers)
                atoms.push_back(offer.atom);
            atoms.push_back(m_targets);
            atoms.push_back(m_timestamp);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, XCB_ATOM_ATOM, 32,
                                uint32_t(atoms.size()), atoms.data());
            return prop;
        }
        if (req->target == m_timestamp) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, XCB_ATOM_INTEGER,
                                32, 1, &m_time);
            return prop;
        }
        for (const Offer& offer : m_o.offers) {
            if (offer.atom != req->target)
                continue;
            if (offer.bytes.size() > m_chunk) {
                const uint32_t size = uint32_t(offer.bytes.size());
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_c, req->requestor, XCB_CW_EVENT_MASK, &mask);
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, m_incr, 32, 1,
                                    &size);
                m_transfers.push_back({req->requestor, prop, offer.atom, &offer.bytes, 0});
            } else {
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, offer.atom, 8,
                                    uint32_t(offer.bytes.size()), offer.bytes.data());
            }
            return prop;
        }
        return XCB_NONE; // MULTIPLE and everything not offered
    }

    // Wrong type and format for the target list; for data, in turn: 32-bit
    // integers, a property announced but never written, a refusal.
    xcb_atom_t answerGarbage(const xcb_selection_request_event_t* req, xcb_atom_t prop) {
        if (req->target == m_targets) {
            static const char junk[] = "garbage";
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, XCB_ATOM_STRING,
                                8, sizeof junk - 1, junk);
            return prop;
        }
        switch (m_garbageTurn++ % 3) {
        case 0: {
            const uint32_t values[2] = {0xdeadbeef, 42};
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, prop, XCB_ATOM_INTEGER,
                                32, 2, values);
            return prop;
        }
        case 1:
            xcb_delete_property(m_c, req->requestor, prop);
            return prop;
        default:
            return XCB_NONE;
        }
    }

    void progress(const xcb_property_notify_event_t* e) {
        if (e->state != XCB_PROPERTY_DELETE)
            return;
        for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
            if (it->requestor != e->window || it->property != e->atom)
                continue;
            const size_t n = std::min<size_t>(m_chunk, it->bytes->size() - it->pos);
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type,
                                8, uint32_t(n), it->bytes->data() + it->pos);
            it->pos += n;
            if (n == 0) // the empty chunk that ends the transfer has gone out
                m_transfers.erase(it);
            xcb_flush(m_c);
            return;
        }
    }

    xcb_connection_t* m_c;
    Options& m_o;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE, m_targets = XCB_NONE, m_timestamp = XCB_NONE,
               m_incr = XCB_NONE;
    xcb_timestamp_t m_time = XCB_CURRENT_TIME;
    uint32_t m_chunk = 0;
    unsigned m_garbageTurn = 0;
    std::vector<Transfer> m_transfers;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o))
        return usage("bad arguments");
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return usage("cannot connect to the display");
    Owner owner(c, o);
    if (!owner.start()) {
        std::fprintf(stderr, "clipowner: cannot take the CLIPBOARD selection\n");
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(o.timeoutSec);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool go = owner.handle(e);
            std::free(e);
            if (!go) {
                xcb_disconnect(c);
                return 0;
            }
        }
        if (xcb_connection_has_error(c))
            return 1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&p, 1, int(left));
    }
    xcb_disconnect(c);
    return 0;
}
